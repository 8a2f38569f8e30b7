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
// sent, nothing otherwise. Above both it tells, in the colours of an error and with "OK", that
// this computer cannot store changes (until "OK" for this run) and that edits were refused by
// the server and kept aside (until "OK" acknowledges them). It mirrors the process-wide Offline
// and redraws on its every change.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    enum class Strip { none, sending, offline, unsaved, store };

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
    // "OK" of the store and unsaved strips; hidden with the other strips.
    [[nodiscard]] VTextButton *okButton() const { return _ok; }
    // "Show" of the unsaved strip: the list of what could not be saved, to send again or discard.
    [[nodiscard]] VTextButton *showButton() const { return _show; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void acknowledge();
    void showUnsaved();
    [[nodiscard]] VTextButton *button() const;
    [[nodiscard]] bool isError() const { return _strip == Strip::unsaved || _strip == Strip::store; }
    void layoutContent();
    [[nodiscard]] int stripHeight(int width) const;
    [[nodiscard]] double textWidth(int width) const;
    [[nodiscard]] QColor foreground() const;
    [[nodiscard]] QColor background() const;

    QPointer<QWidget> _child;
    VTextButton *_tryNow = nullptr;
    VTextButton *_ok = nullptr;
    VTextButton *_show = nullptr;
    Strip _strip = Strip::none;
    // The store's trouble was acknowledged for this run.
    bool _storeSeen = false;
    QString _text;
    Animation _tone; // 0 the information colours .. 1 the warning colours
};

} // namespace tesmaro
