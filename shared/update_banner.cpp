/*
 * Lays a child widget over the whole area and floats a reload notice above it once a newer build
 * is found. Checks start at construction, when the period runs out and when the application
 * becomes active again; all go through `check`, which starts the coroutine `runCheck`. The first
 * newer stamp sets `_available`, which ends further checks and shows the pill. After that the pill
 * is only laid out again on a resize, or made anew on a show or a language change.
 */
#include "shared/update_banner.h"

#include "core/clock.h"
#include "core/v_text.h"
#include "l10n/strings_scope.h"
#include "shared/latest_build.h"
#include "shared/v_paint.h"
#include "shared/v_text_button.h"

#include <QApplicationStateChangeEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tesmaro {

namespace {

constexpr double kBannerRadius = 10;
constexpr int kShadow = 14; // room around the pill for its shadow
constexpr int kPillPaddingLeft = 16;
constexpr int kPillPaddingRight = 6;
constexpr int kPillPaddingY = 6;
constexpr int kPillGap = 12;

QString newVersionText(const S &s) {
    return s.t(QStringLiteral("Ka version të ri të Tesmarës."), QStringLiteral("A new version of Tesmaro is out."),
               QStringLiteral("Dostupna je nova verzija Tesmare."));
}

QString reloadText(const S &s) {
    return s.t(QStringLiteral("Rifresko"), QStringLiteral("Reload"), QStringLiteral("Osveži"));
}

// The floating notice: the sentence and "Reload" on a dark rounded box with a shadow.
class Pill : public QWidget {
public:
    // Sizes are worked out once from the text and the button, so a change of language needs a new
    // Pill rather than an update.
    Pill(const S &s, std::function<void()> reload, QWidget *parent) : QWidget(parent), _text(newVersionText(s)) {
        setObjectName(QStringLiteral("updatePill"));
        setAccessibleName(_text);
        _reload = new VTextButton({.label = reloadText(s),
                                   .onPressed = std::move(reload),
                                   .foreground = [] { return QColor(Qt::white); },
                                   .background = QColor(255, 255, 255, 36)},
                                  this);
        _reload->setObjectName(QStringLiteral("reload"));
        const QSize button = _reload->sizeHint();
        // Rounded up so that a fraction of a pixel does not cut the sentence short.
        const int textWidth = static_cast<int>(std::ceil(VPaint::textWidth(VText::bodyS, _text)));
        const int boxHeight = std::max<int>(button.height(), static_cast<int>(VText::bodyS.lineHeightPx())) +
                              2 * kPillPaddingY;
        _box = QRect(kShadow, kShadow, kPillPaddingLeft + textWidth + kPillGap + button.width() + kPillPaddingRight,
                     boxHeight);
        // QRect::right() is the last column inside the box, one less than left plus width, hence
        // the + 1.
        _reload->setGeometry(_box.right() + 1 - kPillPaddingRight - button.width(),
                             _box.top() + (_box.height() - button.height()) / 2, button.width(), button.height());
        resize(_box.width() + 2 * kShadow, _box.height() + 2 * kShadow);
    }

    [[nodiscard]] QRect box() const { return _box; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(_box);
        VPaint::shadow(painter, box, kBannerRadius, QColor(0, 0, 0, 90), QPointF(0, 4), 12);
        VPaint::box(painter, box, kBannerRadius, QColor(0x17, 0x18, 0x1A));
        VPaint::text(painter, QRectF(box.left() + kPillPaddingLeft, box.top(), box.width(), box.height()), VText::bodyS,
                     Qt::white, _text, Qt::AlignLeft | Qt::AlignVCenter, false);
    }

private:
    QString _text;
    // The visible box in the widget's own coordinates; the widget is larger by kShadow on every
    // side, so placing the pill must go by this box and not by the widget's edges.
    QRect _box;
    VTextButton *_reload = nullptr;
};

} // namespace

UpdateBanner::UpdateBanner(QWidget *child, QWidget *parent)
    : UpdateBanner(child, Hooks{.latestBuild = latestBuild, .reloadApp = reloadApp}, parent) {}

UpdateBanner::UpdateBanner(QWidget *child, Hooks hooks, QWidget *parent)
    : QWidget(parent), _child(child), _hooks(std::move(hooks)), _appState(QGuiApplication::applicationState()) {
    setObjectName(QStringLiteral("updateBanner"));
    if (_child != nullptr) {
        _child->setParent(this);
    }
    // The application's lifecycle changes reach the application object as events.
    qApp->installEventFilter(this);
    // The timer is re-armed for what is left of the period on the current clock, so a clock
    // moved by hand is honoured as the system's.
    _timer.setParent(this);
    _timer.setObjectName(QStringLiteral("updateCheckTimer"));
    _timer.setSingleShot(true);
    // The timer is single-shot, so `onTimer` has to start it again each time, or the periodic
    // checks end.
    connect(&_timer, &QTimer::timeout, this, &UpdateBanner::onTimer);
    _nextCheckMs = Clock::current().elapsedMs() + kPeriodMs;
    _timer.start(kPeriodMs);
    check();
}

UpdateBanner::~UpdateBanner() {
    _timer.stop();
    qApp->removeEventFilter(this);
}

// A timeout alone does not mean a check is due; the deadline on the clock decides. With 10 seconds
// left by the clock, no check runs and the timer is set for 10000 ms. The floor of 1 ms keeps the
// interval positive.
void UpdateBanner::onTimer() {
    const qint64 now = Clock::current().elapsedMs();
    if (now >= _nextCheckMs) {
        _nextCheckMs = now + kPeriodMs;
        check();
    }
    _timer.start(static_cast<int>(std::max<qint64>(1, _nextCheckMs - now)));
}

bool UpdateBanner::eventFilter(QObject *watched, QEvent *event) {
    // The filter sits on the application object and so sees events of other objects too; only the
    // application's own state change counts.
    if (watched == qApp && event->type() == QEvent::ApplicationStateChange) {
        const auto state = static_cast<QApplicationStateChangeEvent *>(event)->applicationState();
        // Only a change into the active state counts as a return; a repeated active event starts
        // no check.
        const bool resumed = state == Qt::ApplicationActive && _appState != Qt::ApplicationActive;
        _appState = state;
        if (resumed) {
            check();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpdateBanner::check() {
    // Once a newer build is known there is nothing left to ask, and the pill stays.
    if (_available || !_hooks.latestBuild) {
        return;
    }
    ++_checks;
    // The task is not awaited, so `check` returns while the request is still under way. The
    // coroutine gets a guarded pointer and its own copy of the hooks, because the banner may be
    // destroyed before the answer comes.
    runCheck(QPointer<UpdateBanner>(this), _hooks);
}

QCoro::Task<> UpdateBanner::runCheck(QPointer<UpdateBanner> self, Hooks hooks) {
    std::optional<QString> latest;
    try {
        latest = co_await hooks.latestBuild();
    } catch (...) {
        // Not reported: a later check tries again.
        co_return;
    }
    // Everything is tested again after the wait: the banner may be gone, or an overlapping check,
    // say from the timer and a resume, may have shown the pill already. An empty answer counts as
    // no news.
    if (!self || self->_available || !latest) {
        co_return;
    }
    // Both are fourteen-digit stamps, so text order is time order.
    if (*latest > QLatin1String(kBuildStamp)) {
        self->_available = true;
        self->showPill();
    }
}

void UpdateBanner::showPill() {
    if (_pill != nullptr) {
        return;
    }
    _pill = new Pill(StringsX::s(this), _hooks.reloadApp, this);
    // Placed before it is shown, so that it does not appear at the top left corner first.
    layoutContent();
    _pill->show();
    _pill->raise();
}

void UpdateBanner::layoutContent() {
    if (_child != nullptr) {
        _child->setGeometry(rect());
    }
    if (_pill != nullptr) {
        const QRect box = static_cast<Pill *>(_pill)->box();
        // Centres the box, not the widget with its shadow room: in a width of 800, a box 300 wide
        // with its left at 14 moves the widget to 400 - 14 - 150 = 236, so the box spans 250 to
        // 550. Its lower edge ends kPillBottom above the banner's.
        _pill->move(static_cast<int>(std::lround(width() / 2.0 - box.left() - box.width() / 2.0)),
                    height() - kPillBottom - (box.top() + box.height()));
    }
}

QSize UpdateBanner::sizeHint() const { return _child != nullptr ? _child->sizeHint() : QWidget::sizeHint(); }

void UpdateBanner::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void UpdateBanner::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The pill's texts are fixed when it is made, so only a new one speaks the new language.
        rebuildPill();
    }
}

void UpdateBanner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A pill made before the view was placed in the root view takes its language now.
    rebuildPill();
}

void UpdateBanner::rebuildPill() {
    if (_pill == nullptr) {
        return;
    }
    delete _pill;
    // Must be null before the next call, since `showPill` returns at once while a pill is set.
    _pill = nullptr;
    showPill();
}

} // namespace tesmaro
