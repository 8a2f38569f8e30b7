#pragma once

#include "core/animation.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace tesmaro {

class VTextButton;

// Wraps a screen with the strip that tells the user edits are kept on this device: a warning
// strip with "Try now" while offline, an information strip while queued edits are still being
// sent, nothing otherwise. Above both it tells, in the colours of an error and with "OK", that
// this computer cannot store changes (until "OK" for this run) and that edits were refused by
// the server and kept aside (until "OK" acknowledges them). It mirrors the process-wide Offline
// and redraws on its every change.
//
// The strip never moves the screen under the pointer by itself: while the pointer is over the
// banner (the strip or the screen below it), a change of the strip's height that no press in the
// strip asked for waits. A strip that would shrink or go keeps its height, shows the new state
// (or a calm "Connected again") and offers nothing to press; a strip that would appear or grow
// keeps what it shows. The change is made when the pointer leaves the banner or rests.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    enum class Strip { none, sending, offline, unsaved, store };

    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 6;
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 10;
    static constexpr int kColourMs = 200;
    // A pointer still this long with no button held is no longer aiming: a waiting change is made.
    static constexpr int kRestMs = 1500;

    explicit OfflineBanner(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] Strip strip() const { return _strip; }
    // The strip's sentence for the current state; empty without a strip.
    [[nodiscard]] const QString &stripText() const { return _text; }
    // The sentence the strip shows: the state's, or while a change waits, what stands in its place.
    [[nodiscard]] const QString &shownText() const { return _look.text; }
    // A change of the strip's height waits for the pointer to leave or rest.
    [[nodiscard]] bool isHolding() const { return _held.has_value(); }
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
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the strip shows: normally the state itself; while a change waits, the earlier look or
    // the new state without anything to press.
    struct Look {
        Strip strip = Strip::none;
        QString text;
        // The state went away while its strip keeps its height: a calm notice in its place.
        bool settled = false;
        // Nothing in the strip may be pressed (its buttons would stand where others stood).
        bool quiet = false;
    };

    // Shows the state of the offline layer; `mayHold` lets a change of height wait (see above).
    void refresh(bool mayHold = true);
    // Makes a waiting change now.
    void release();
    // Starts the work of a press in the strip; the changes it brings move the screen at once.
    void ask(const std::function<QCoro::Task<>()> &start);
    QCoro::Task<> finishAsked(QCoro::Task<> work);
    void acknowledge();
    void showUnsaved();
    [[nodiscard]] VTextButton *button() const;
    [[nodiscard]] bool isError() const { return _look.strip == Strip::unsaved || _look.strip == Strip::store; }
    void layoutContent();
    [[nodiscard]] int stripHeight(int width) const;
    [[nodiscard]] int naturalHeight(const Look &look, int width) const;
    [[nodiscard]] double textWidth(const Look &look, int width) const;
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
    Look _look;
    // The strip a settled look stands in for.
    Strip _settledFrom = Strip::none;
    // The strip's height kept while a change waits.
    std::optional<int> _held;
    // Presses in the strip whose work is still under way.
    int _asked = 0;
    QTimer _rest;
    Animation _tone; // 0 the information colours .. 1 the warning colours
};

} // namespace tesmaro
