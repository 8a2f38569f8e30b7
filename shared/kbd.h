#pragma once

#include "core/v_colors.h"

#include <QString>
#include <QWidget>

class QPainter;

namespace tesmaro {

// A key cap: a short text in a thin rounded outline, as in "⌘K" or "Ctrl+K". The inverted cap is light,
// for use on primary and accent buttons.
class Kbd : public QWidget {
    Q_OBJECT
public:
    explicit Kbd(QString text, bool inverted = false, QWidget *parent = nullptr);

    // Whose keyboard the caps speak of: Apple's, where shortcuts hold Command, or the others',
    // where they hold Ctrl.
    enum class Platform { apple, other };
    [[nodiscard]] static Platform hostPlatform();
    // The cap of the application shortcut "modifier + key" on `platform`: "⌘K" on Apple's
    // systems, "Ctrl+K" on the others.
    [[nodiscard]] static QString shortcut(QChar key, Platform platform = hostPlatform());

    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] bool inverted() const { return _inverted; }

    // The size of a cap showing `text`.
    [[nodiscard]] static QSizeF sizeFor(const QString &text);
    // Text and border colours of a cap in `palette`.
    [[nodiscard]] static QColor textColor(const VColors &palette, bool inverted);
    [[nodiscard]] static QColor borderColor(const VColors &palette, bool inverted);
    // Paints a cap with its top left corner at `topLeft`.
    static void paint(QPainter &painter, QPointF topLeft, const QString &text, bool inverted, const VColors &palette);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    bool _inverted;
};

} // namespace tesmaro
