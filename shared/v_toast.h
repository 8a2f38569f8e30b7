#pragma once

#include "shared/v_color_ref.h"
#include "shared/v_icon.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace tesmaro {

// One floating message: a check mark (or, for an error, an exclamation in a circle; or the mark
// its raiser gives, such as the icon of a notification's kind) and the text, on a box inverted against the theme. It draws itself at `presence` (0 gone .. 1 fully
// there): fading and rising into place. A message with an action shows its label in the accent
// colour and a close mark at the right; only such a message takes clicks.
class VToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 420;
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 12;
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 12;
    static constexpr double kRise = 12;
    static constexpr int kShadowMargin = 16; // room around the box for its shadow

    static constexpr int kCloseSize = 14;

    // The icon before the text in place of the check mark, in its colour.
    struct Mark {
        VIcon icon;
        VColorRef color;
    };

    VToast(QString text, bool error, QWidget *parent = nullptr);
    VToast(QString text, bool error, QString actionLabel, QWidget *parent = nullptr);

    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] bool error() const { return _error; }
    [[nodiscard]] const std::optional<Mark> &mark() const { return _mark; }
    void setMark(std::optional<Mark> mark);
    [[nodiscard]] const QString &actionLabel() const { return _actionLabel; }
    // Where the action and the close mark sit, in the widget; empty without an action.
    [[nodiscard]] QRect actionRect() const;
    [[nodiscard]] QRect closeRect() const;
    [[nodiscard]] double presence() const { return _presence; }
    void setPresence(double presence);

    // Background and text colour of toasts in the palette in effect.
    [[nodiscard]] static QColor backgroundColor();
    [[nodiscard]] static QColor textColor();

    // The height of the box at `width`, and the box inside the widget when fully there.
    [[nodiscard]] int boxHeight(int width) const;
    [[nodiscard]] QRect box() const;
    // The widget's geometry that puts a box of `width` with its bottom centre at `bottomCentre`.
    [[nodiscard]] QRect geometryFor(QPoint bottomCentre, int width) const;

Q_SIGNALS:
    void actionTapped();
    void closeTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] QStringList lines(int width) const;
    // Room at the right taken by the action and the close mark.
    [[nodiscard]] int trailingWidth() const;

    QString _text;
    bool _error;
    std::optional<Mark> _mark;
    QString _actionLabel;
    double _presence = 1;
};

} // namespace tesmaro
