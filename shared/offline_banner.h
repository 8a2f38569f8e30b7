#pragma once

#include "core/animation.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>

namespace tesmaro {

class VTextButton;

// Wraps a screen with the strip that tells the user edits are kept on this device: a warning
// strip with "Try now" while offline, an information strip while queued edits are still being
// sent, nothing otherwise. It mirrors the process-wide Offline and redraws on its every change.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    enum class Strip { none, sending, offline };

    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 6;
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 10;
    static constexpr int kColourMs = 200;

    explicit OfflineBanner(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] Strip strip() const { return _strip; }
    // The strip's sentence as shown; empty without a strip.
    [[nodiscard]] const QString &stripText() const { return _text; }
    [[nodiscard]] QRect stripRect() const;
    // "Try now" of the offline strip; hidden with the other strips.
    [[nodiscard]] VTextButton *tryNowButton() const { return _tryNow; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void layoutContent();
    [[nodiscard]] int stripHeight(int width) const;
    [[nodiscard]] double textWidth(int width) const;
    [[nodiscard]] QColor foreground() const;
    [[nodiscard]] QColor background() const;

    QPointer<QWidget> _child;
    VTextButton *_tryNow = nullptr;
    Strip _strip = Strip::none;
    QString _text;
    Animation _tone; // 0 the information colours .. 1 the warning colours
};

} // namespace tesmaro
