/*
 * Shows the bell button with its unread count and words notifications for display. Each change
 * signalled by Push runs refresh, which turns the unread count into the badge text; a press starts
 * _open, which puts the list in an overlay, waits for it to close and then marks everything read.
 * The static functions give the icon, title, body and age of a notification, and the rows of the
 * list are built from them. Title and body are worded here when the kind has a sentence and the
 * data holds what it needs; otherwise the notification's own text is returned.
 */
#include "features/shell/notification_bell.h"

#include "app/push.h"
#include "core/clock.h"
#include "core/v_theme_x.h"
#include "core/v_text.h"
#include "features/catalog/role_labels.h"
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

// Also the least width of the badge, so a narrow text sits in a circle.
constexpr int kBadgeHeight = 16;
constexpr int kBadgePadding = 4;

// Used for the button's first label and again on a language change, so the two cannot differ.
QString title(const S &s) {
    return s.t(QStringLiteral("Njoftimet"), QStringLiteral("Notifications"), QStringLiteral("Obaveštenja"));
}

// The count over the bell's upper right, a pill in the accent colour; a child above the button
// so that the button's hover fill stays under it.
class Badge : public QWidget {
public:
    explicit Badge(QWidget *parent) : QWidget(parent) {
        // Clicks on the count go through to the button beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("notification-bell-badge"));
    }

    void setText(const QString &text) {
        _text = text;
        // A text 7.3 px wide gives 8 + 2 * 4 = 16, a circle; one of 14.2 px gives 15 + 8 = 23, a
        // pill. Rounding up keeps the box from being narrower than its text.
        const int width = std::max(kBadgeHeight, int(std::ceil(VPaint::textWidth(kStyle, text))) + 2 * kBadgePadding);
        setFixedSize(width, kBadgeHeight);
        // The right edge stays at the button's right edge, so a wider text makes the badge grow to
        // the left, over the bell.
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
    // setText measures with this style and paintEvent draws with it; with two different styles the
    // pill would no longer fit its text.
    static constexpr VTextStyle kStyle = VText::weight(VText::label, 600);
    QString _text;
};

} // namespace

NotificationBell::NotificationBell(QWidget *parent) : QWidget(parent) {
    // _open is static and gets a guarded pointer instead of `this`, because the bell can be
    // destroyed while the list is still open.
    _button = new VIconButton(
        bellIcon(), [this] { _open(QPointer<QWidget>(this)); }, title(StringsX::s(this)), this);
    _button->setObjectName(QStringLiteral("notification-bell-button"));
    // Created after the button: Qt stacks later siblings on top, which is what keeps the count
    // over the bell.
    _badge = new Badge(this);
    setFixedSize(sizeHint());
    connect(&Push::instance(), &Push::changed, this, &NotificationBell::refresh);
    // Push may already hold unread items; without this first call the badge would miss them until
    // the next change.
    refresh();
}

QSize NotificationBell::sizeHint() const { return {VIconButton::kSize, VIconButton::kSize}; }

QString NotificationBell::badgeText(int unread) {
    // The empty text also hides the badge, through setVisible in setText.
    if (unread <= 0) return {};
    if (unread < 10) return QString::number(unread);
    return QStringLiteral("9+");
}

VIcon NotificationBell::bellIcon() {
    return VIcon(QStringLiteral(R"(<path d="M6 8.5a6 6 0 0 1 12 0c0 6.5 2.5 8.5 2.5 8.5h-17S6 15 6 8.5z"/>)"
                                R"(<path d="M10.2 20.5a2 2 0 0 0 3.6 0"/>)"));
}

VToast::Mark NotificationBell::toastMarkOf(const QString &kind) {
    const bool declined = kind == QLatin1String(kQuoteDeclined);
    return {.icon = iconOf(kind), .color = declined ? VColorRef(&VColors::warning) : VColorRef(&VColors::accent)};
}

VIcon NotificationBell::iconOf(const QString &kind) {
    if (kind == QLatin1String(kMeasurementSent)) {
        // A ruler laid diagonally, with its ticks.
        return VIcon(QStringLiteral(R"(<path d="M3 15.5 15.5 3 21 8.5 8.5 21z"/>)"
                                    R"(<path d="M6 12.5l2 2"/><path d="M9 9.5l3 3"/><path d="M12 6.5l2 2"/>)"));
    }
    if (kind == QLatin1String(kQuoteAccepted)) {
        // A check mark in a seal of eight points.
        return VIcon(QStringLiteral(R"(<path d="M12 2 15.14 4.42 19.07 4.93 19.58 8.86 22 12 19.58 15.14 19.07 )"
                                    R"(19.07 15.14 19.58 12 22 8.86 19.58 4.93 19.07 4.42 15.14 2 12 4.42 8.86 )"
                                    R"(4.93 4.93 8.86 4.42z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)"));
    }
    if (kind == QLatin1String(kQuoteDeclined)) {
        return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M5.64 5.64l12.72 12.72"/>)"));
    }
    // This kind has an icon of its own but no sentence in titleOf or bodyOf, so its texts are
    // shown as they came.
    if (kind == QLatin1String("member_joined")) {
        return VIcon(QStringLiteral(R"(<circle cx="9" cy="8" r="4"/><path d="M2 21a7 7 0 0 1 14 0"/>)"
                                    R"(<path d="M19 8v6"/><path d="M16 11h6"/>)"));
    }
    if (kind == QLatin1String(kAddedToCompany)) {
        // A building with its windows, and a check mark: one is in.
        return VIcon(QStringLiteral(R"(<path d="M3 21V4h10v17"/><path d="M13 9h6v5"/><path d="M2 21h11"/>)"
                                    R"(<path d="M6.5 8h3M6.5 12h3M6.5 16h3"/><path d="M15 19l2 2 4-4.5"/>)"));
    }
    return bellIcon();
}

namespace {

// A text of the notification's data; empty when it has none.
QString dataText(const AppNotification &notification, const char *key) {
    const Json &data = notification.data();
    const auto found = data.find(key);
    // The type is checked before get, which throws on a value that is not a string. A number or a
    // null therefore reads as empty, the same as a missing key.
    return found != data.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The role's name in the interface language; an unknown role as it came.
QString roleNameOf(const S &s, const QString &role) {
    for (const auto &[key, label] : roleLabels(s)) {
        if (key == role) return label;
    }
    return role;
}

} // namespace

QString NotificationBell::titleOf(const S &s, const AppNotification &notification) {
    const QString number = dataText(notification, "number");
    // A row from before the backend gave the quote's number keeps its own words.
    if (notification.kind() == QLatin1String(kQuoteAccepted) && !number.isEmpty()) {
        return s.t(QStringLiteral("Oferta %1 u pranua"), QStringLiteral("Quote %1 accepted"), QStringLiteral("Ponuda %1 prihvaćena"),
                   QStringLiteral("Angebot %1 angenommen"), QStringLiteral("Preventivo %1 accettato"), QStringLiteral("Devis %1 accepté"))
            .arg(number);
    }
    if (notification.kind() == QLatin1String(kQuoteDeclined) && !number.isEmpty()) {
        return s.t(QStringLiteral("Oferta %1 u refuzua"), QStringLiteral("Quote %1 declined"), QStringLiteral("Ponuda %1 odbijena"),
                   QStringLiteral("Angebot %1 abgelehnt"), QStringLiteral("Preventivo %1 rifiutato"), QStringLiteral("Devis %1 refusé"))
            .arg(number);
    }
    if (notification.kind() == QLatin1String(kMeasurementSent)) {
        return s.t(QStringLiteral("Matja u dërgua"), QStringLiteral("Measurement sent"), QStringLiteral("Merenje poslato"),
                   QStringLiteral("Aufmaß gesendet"), QStringLiteral("Misure inviate"), QStringLiteral("Mesures envoyées"));
    }
    const QString company = dataText(notification, "company_name");
    // Only an added_to_company notification that names its company goes on from here; the kinds
    // and rows not worded above end with their stored title.
    if (notification.kind() != QLatin1String(kAddedToCompany) || company.isEmpty()) return notification.title();
    return s.t(QStringLiteral("U shtuat në %1"), QStringLiteral("You were added to %1"), QStringLiteral("Dodati ste u %1"),
               QStringLiteral("Sie wurden zu %1 hinzugefügt"), QStringLiteral("Sei stato aggiunto a %1"),
               QStringLiteral("Vous avez été ajouté à %1"))
        .arg(company);
}

QString NotificationBell::bodyOf(const S &s, const AppNotification &notification) {
    // The number decides, as in titleOf, although the sentences below do not contain it. That way
    // the title and the body of a quote change to the program's wording together.
    const bool worded = !dataText(notification, "number").isEmpty();
    if (notification.kind() == QLatin1String(kQuoteAccepted) && worded) {
        return s.t(QStringLiteral("%1 e pranoi dhe e nënshkroi ofertën."), QStringLiteral("%1 accepted and signed the quote."),
                   QStringLiteral("Ponudu je prihvatio i potpisao: %1."), QStringLiteral("%1 hat das Angebot angenommen und unterschrieben."),
                   QStringLiteral("%1 ha accettato e firmato il preventivo."), QStringLiteral("%1 a accepté et signé le devis."))
            .arg(dataText(notification, "name"));
    }
    if (notification.kind() == QLatin1String(kQuoteDeclined) && worded) {
        const QString customer = dataText(notification, "name");
        const QString reason = dataText(notification, "reason");
        // Kept without its full stop, since the ending depends on the reason: "The customer
        // declined the quote." without one, "The customer declined the quote: too late" with one.
        const QString declined =
            customer.isEmpty()
                ? s.t(QStringLiteral("Klienti e refuzoi ofertën"), QStringLiteral("The customer declined the quote"),
                      QStringLiteral("Kupac je odbio ponudu"), QStringLiteral("Der Kunde hat das Angebot abgelehnt"),
                      QStringLiteral("Il cliente ha rifiutato il preventivo"), QStringLiteral("Le client a refusé le devis"))
                : s.t(QStringLiteral("%1 e refuzoi ofertën"), QStringLiteral("%1 declined the quote"),
                      QStringLiteral("Kupac %1 je odbio ponudu"), QStringLiteral("%1 hat das Angebot abgelehnt"),
                      QStringLiteral("%1 ha rifiutato il preventivo"), QStringLiteral("%1 a refusé le devis"))
                      .arg(customer);
        // The customer's own words follow as they wrote them.
        if (reason.isEmpty()) return declined + u'.';
        // French sets a space before the colon, so the separator is translated too.
        const QString colon = s.t(QStringLiteral(": "), QStringLiteral(": "), QStringLiteral(": "), QStringLiteral(": "),
                                  QStringLiteral(": "), QStringLiteral(" : "));
        // Joined with + and not through arg, so a "%1" inside the reason stays as typed.
        return declined + colon + reason;
    }
    if (notification.kind() == QLatin1String(kMeasurementSent)) {
        const Json &data = notification.data();
        // Three cases follow. Without a contact key the stored body is kept; a contact that is
        // null, empty or not a string gives the sentence without a name; a non-empty string gives
        // the sentence with it. dataText would not do here, as it returns empty for a missing key
        // and for a null alike.
        const auto contact = data.is_object() ? data.find("contact") : data.end();
        // A row from before the backend named whom it measured keeps its own words.
        if (!data.is_object() || contact == data.end()) return notification.body();
        if (!contact->is_string() || contact->get_ref<const std::string &>().empty()) {
            return s.t(QStringLiteral("Një matje u dërgua në zyrë."), QStringLiteral("A measurement was sent to the office."),
                       QStringLiteral("Merenje je poslato u kancelariju."), QStringLiteral("Ein Aufmaß wurde ans Büro gesendet."),
                       QStringLiteral("Delle misure sono state inviate all'ufficio."),
                       QStringLiteral("Des mesures ont été envoyées au bureau."));
        }
        return s.t(QStringLiteral("Matja e %1 u dërgua në zyrë."), QStringLiteral("The measurement of %1 was sent to the office."),
                   QStringLiteral("Merenje za %1 je poslato u kancelariju."), QStringLiteral("Das Aufmaß von %1 wurde ans Büro gesendet."),
                   QStringLiteral("Le misure di %1 sono state inviate all'ufficio."),
                   QStringLiteral("Les mesures de %1 ont été envoyées au bureau."))
            .arg(QString::fromStdString(contact->get<std::string>()));
    }
    const QString company = dataText(notification, "company_name");
    const QString role = dataText(notification, "role");
    // The body needs the role as well as the company, while titleOf needs only the company. A
    // notification without a role thus gets a worded title above its stored body.
    if (notification.kind() != QLatin1String(kAddedToCompany) || company.isEmpty() || role.isEmpty()) return notification.body();
    // Both filled in one pass: a company name that holds "%2" stays as it is.
    return s.t(QStringLiteral("Ekipi i %1 ju shtoi si: %2."), QStringLiteral("The team of %1 added you as: %2."),
               QStringLiteral("Tim firme %1 vas je dodao kao: %2."), QStringLiteral("Das Team von %1 hat Sie hinzugefügt als: %2."),
               QStringLiteral("Il team di %1 ti ha aggiunto come: %2."), QStringLiteral("L'équipe de %1 vous a ajouté comme : %2."))
        .arg(company, roleNameOf(s, role));
}

QString NotificationBell::_ago(const S &s, const QDateTime &createdAt) {
    // In microseconds, the unit of the constants below. A creation time ahead of the clock gives a
    // negative value and so reads as "now".
    const qint64 d = createdAt.msecsTo(Clock::current().now()) * 1000;
    constexpr qint64 second = 1000000;
    constexpr qint64 minute = 60 * second;
    constexpr qint64 hour = 60 * minute;
    if (d < minute) return s.t(QStringLiteral("tani"), QStringLiteral("now"), QStringLiteral("sada"));
    // Integer division drops the remainder: 59 min 59 s shows as "59 min", and in the hours below
    // 90 min shows as "1 h".
    if (d < hour) return QStringLiteral("%1 min").arg(d / minute);
    if (d >= 24 * hour) {
        // From 24 hours on the local calendar date is shown, day first and without a year: 5 March
        // gives "5.3.".
        const QDate day = createdAt.toLocalTime().date();
        return QStringLiteral("%1.%2.").arg(day.day()).arg(day.month());
    }
    const QString hours = QString::number(d / hour);
    return s.t(hours + QStringLiteral(" orë"), hours + QStringLiteral(" h"), hours + QStringLiteral(" h"));
}

// A coroutine that can outlast the widget it was started from. Being static it has no bell to
// touch after the wait, and what follows the wait uses only the Push singleton.
QCoro::Task<> NotificationBell::_open(QPointer<QWidget> context) {
    if (Navigator *navigator = Navigator::of(context.data())) {
        OverlayLayer::Options options;
        options.placement = [](const QRect &area, QWidget *) { return NotificationList::placeIn(area); };
        // The same radius that the list paints its box with, so the shadow follows the rounded
        // corners.
        options.shadowRadius = NotificationList::kRadius;
        // The list reads the language of the screen it opened from.
        auto *scope = new StringsScope(StringsX::s(context.data()));
        // The list builds its content in its constructor and looks up the language there, so it
        // must have the scope as parent from the start; setChild alone would come too late.
        scope->setChild(new NotificationList(scope));
        co_await navigator->open(new OverlayLayer(scope, options));
    }
    // However the list closed, what it showed counts as seen.
    co_await Push::instance().markAllRead();
}

void NotificationBell::refresh() {
    _badgeText = badgeText(Push::instance().unread());
    // _badge is declared as a plain QWidget because Badge is local to this source file. The cast
    // holds as long as the constructor assigns nothing but a Badge to it.
    static_cast<Badge *>(_badge)->setText(_badgeText);
}

void NotificationBell::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The badge shows only digits and "+", so the button's tooltip and accessible name are all
        // that depends on the language.
        const QString text = title(StringsX::s(this));
        _button->setToolTip(text);
        _button->setAccessibleName(text);
    }
    QWidget::changeEvent(event);
}


} // namespace tesmaro
