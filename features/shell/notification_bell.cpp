#include "features/shell/notification_bell.h"

#include "app/push.h"
#include "core/clock.h"
#include "core/v_theme_x.h"
#include "core/v_text.h"
#include "features/shell/notification_list.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_icon_button.h"
#include "shared/v_paint.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kBadgeHeight = 16;
constexpr int kBadgePadding = 4;

QString title(const S &s) {
    return s.t(QStringLiteral("Njoftimet"), QStringLiteral("Notifications"), QStringLiteral("Obaveštenja"));
}

// The count over the bell's upper right, a pill in the accent colour; a child above the button
// so that the button's hover fill stays under it.
class Badge : public QWidget {
public:
    explicit Badge(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("notification-bell-badge"));
    }

    void setText(const QString &text) {
        _text = text;
        const int width = std::max(kBadgeHeight, int(std::ceil(VPaint::textWidth(kStyle, text))) + 2 * kBadgePadding);
        setFixedSize(width, kBadgeHeight);
        move(VIconButton::kSize - width, 0);
        setVisible(!text.isEmpty());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), kBadgeHeight / 2.0, p.accent);
        VPaint::text(painter, QRectF(rect()), kStyle, p.onAccent, _text, Qt::AlignCenter, false);
    }

private:
    static constexpr VTextStyle kStyle = VText::weight(VText::label, 600);
    QString _text;
};

} // namespace

NotificationBell::NotificationBell(QWidget *parent) : QWidget(parent) {
    _button = new VIconButton(
        bellIcon(), [this] { _open(QPointer<QWidget>(this)); }, title(StringsX::s(this)), this);
    _button->setObjectName(QStringLiteral("notification-bell-button"));
    _badge = new Badge(this);
    setFixedSize(sizeHint());
    connect(&Push::instance(), &Push::changed, this, &NotificationBell::refresh);
    refresh();
}

QSize NotificationBell::sizeHint() const { return {VIconButton::kSize, VIconButton::kSize}; }

QString NotificationBell::badgeText(int unread) {
    if (unread <= 0) return {};
    if (unread < 10) return QString::number(unread);
    return QStringLiteral("9+");
}

VIcon NotificationBell::bellIcon() {
    return VIcon(QStringLiteral(R"(<path d="M6 8.5a6 6 0 0 1 12 0c0 6.5 2.5 8.5 2.5 8.5h-17S6 15 6 8.5z"/>)"
                                R"(<path d="M10.2 20.5a2 2 0 0 0 3.6 0"/>)"));
}

VIcon NotificationBell::iconOf(const QString &kind) {
    if (kind == QLatin1String("measurement_sent")) {
        // A ruler laid diagonally, with its ticks.
        return VIcon(QStringLiteral(R"(<path d="M3 15.5 15.5 3 21 8.5 8.5 21z"/>)"
                                    R"(<path d="M6 12.5l2 2"/><path d="M9 9.5l3 3"/><path d="M12 6.5l2 2"/>)"));
    }
    if (kind == QLatin1String("quote_accepted")) {
        // A check mark in a seal of eight points.
        return VIcon(QStringLiteral(R"(<path d="M12 2 15.14 4.42 19.07 4.93 19.58 8.86 22 12 19.58 15.14 19.07 )"
                                    R"(19.07 15.14 19.58 12 22 8.86 19.58 4.93 19.07 4.42 15.14 2 12 4.42 8.86 )"
                                    R"(4.93 4.93 8.86 4.42z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)"));
    }
    if (kind == QLatin1String("quote_declined")) {
        return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M5.64 5.64l12.72 12.72"/>)"));
    }
    if (kind == QLatin1String("member_joined")) {
        return VIcon(QStringLiteral(R"(<circle cx="9" cy="8" r="4"/><path d="M2 21a7 7 0 0 1 14 0"/>)"
                                    R"(<path d="M19 8v6"/><path d="M16 11h6"/>)"));
    }
    return bellIcon();
}

QString NotificationBell::_ago(const S &s, const QDateTime &createdAt) {
    const qint64 d = createdAt.msecsTo(Clock::current().now()) * 1000;
    constexpr qint64 second = 1000000;
    constexpr qint64 minute = 60 * second;
    constexpr qint64 hour = 60 * minute;
    if (d < minute) return s.t(QStringLiteral("tani"), QStringLiteral("now"), QStringLiteral("sada"));
    if (d < hour) return QStringLiteral("%1 min").arg(d / minute);
    if (d >= 24 * hour) {
        const QDate day = createdAt.toLocalTime().date();
        return QStringLiteral("%1.%2.").arg(day.day()).arg(day.month());
    }
    const QString hours = QString::number(d / hour);
    return s.t(hours + QStringLiteral(" orë"), hours + QStringLiteral(" h"), hours + QStringLiteral(" h"));
}

QCoro::Task<> NotificationBell::_open(QPointer<QWidget> context) {
    if (Navigator *navigator = Navigator::of(context.data())) {
        OverlayLayer::Options options;
        options.placement = [](const QRect &area, QWidget *) { return NotificationList::placeIn(area); };
        options.shadowRadius = NotificationList::kRadius;
        // The list reads the language of the screen it opened from.
        auto *scope = new StringsScope(StringsX::s(context.data()));
        scope->setChild(new NotificationList(scope));
        co_await navigator->open(new OverlayLayer(scope, options));
    }
    // However the list closed, what it showed counts as seen.
    co_await Push::instance().markAllRead();
}

void NotificationBell::refresh() {
    _badgeText = badgeText(Push::instance().unread());
    static_cast<Badge *>(_badge)->setText(_badgeText);
}

void NotificationBell::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        const QString text = title(StringsX::s(this));
        _button->setToolTip(text);
        _button->setAccessibleName(text);
    }
    QWidget::changeEvent(event);
}


} // namespace tesmaro
