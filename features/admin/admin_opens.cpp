/*
 * Lists sign-ins, one line per row: an icon, the e-mail, the company, the device and the time. The
 * constructor reads each row and leaves the wording to three functions that depend only on their
 * arguments: stamp for the time, device for the text and icon for the picture. The last two work
 * from the same platform and user agent, but each has its own rules, so a new platform has to be
 * added to both.
 */
#include "features/admin/admin_opens.h"

#include "core/v_text.h"
#include "features/admin/admin_icons.h"
#include "features/admin/admin_readers.h"
#include "core/v_theme_x.h"
#include "shared/v_label.h"

#include <QHBoxLayout>
#include <QTimeZone>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace tesmaro {
namespace {

// The order of the table decides, not the position in the text, and letter case counts. Callers
// therefore pass a lower-case agent and put the more specific needles first. An empty result means
// that none was found.
QString firstFound(const QString &agent, std::initializer_list<std::pair<const char *, const char *>> table) {
    for (const auto &[needle, label] : table) {
        if (agent.contains(QLatin1String(needle))) return QString::fromUtf8(label);
    }
    return {};
}

// A muted line of the list that paints its own icon.
class IconBox : public QWidget {
public:
    explicit IconBox(VIcon icon, QWidget *parent) : QWidget(parent), _icon(std::move(icon)) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _icon.paint(painter, QRectF(rect()), 18, VThemeX::v().textMuted);
    }

private:
    VIcon _icon;
};

} // namespace

AdminOpens::AdminOpens(const std::vector<Json> &rows, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (rows.empty()) {
        column->addWidget(new VLabel(QStringLiteral("Ende asnjë kyçje e regjistruar (fillon nga ky version)."), VText::bodyS,
                                     &VColors::textMuted, this));
        return;
    }
    // One moment for all lines, so a list built around midnight does not mix two meanings of
    // "sot".
    const QDateTime now = QDateTime::currentDateTime();
    for (const Json &row : rows) {
        const QString platform = AdminReaders::text(AdminReaders::at(row, "platform"));
        const QString agent = AdminReaders::text(AdminReaders::at(row, "user_agent"));
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 7, 0, 7);
        line->setSpacing(12);
        line->addWidget(new IconBox(icon(platform, agent), this));
        auto *email = new VLabel(AdminReaders::text(AdminReaders::at(row, "email")), VText::body, &VColors::text, this);
        auto *company = new VLabel(AdminReaders::text(AdminReaders::at(row, "company")), VText::bodyS, &VColors::textSecondary, this);
        auto *what = new VLabel(device(platform, agent), VText::bodyS, &VColors::textMuted, this);
        auto *when = new VLabel(stamp(AdminReaders::ts(AdminReaders::at(row, "created_at")), now), VText::numS,
                                &VColors::textSecondary, this);
        // With the size hint ignored, a long text cannot widen the line, and the three cells share
        // the free width 3:2:2. In a list 886 wide, the icon (18), the time (120) and four gaps of
        // 12 leave 700, which gives 300, 200 and 200.
        for (QWidget *cell : {static_cast<QWidget *>(email), static_cast<QWidget *>(company), static_cast<QWidget *>(what)}) {
            cell->setMinimumWidth(10);
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        // A fixed width keeps the times in one column down the list, whatever their length.
        when->setFixedWidth(120);
        when->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(email, 3);
        line->addWidget(company, 2);
        line->addWidget(what, 2);
        line->addWidget(when);
        column->addLayout(line);
    }
}

// Compares calendar days, not hours passed: ten minutes after midnight, an entry twenty minutes
// old already reads "dje". A time on a later day than `now` gets the full date, and a missing one
// a dash.
QString AdminOpens::stamp(const std::optional<QDateTime> &time, const QDateTime &now) {
    if (!time) return QStringLiteral("–");
    // In the zone of `now` (local time on screen).
    const QDateTime at = time->toTimeZone(now.timeZone());
    // The day is taken after the conversion, as the same instant can fall on different days in two
    // zones.
    const QDate day = at.date();
    const QDate today = now.date();
    const QString clock = AdminReaders::clock(at);
    if (day == today) return QStringLiteral("sot ") + clock;
    // The calendar day before, also across a change of the clocks (a day of 23 or 25 hours).
    if (day == today.addDays(-1)) return QStringLiteral("dje ") + clock;
    return day.toString(QStringLiteral("dd.MM.yy")) + QLatin1Char(' ') + clock;
}

QString AdminOpens::device(const QString &platform, const QString &userAgent) {
    const QString agent = userAgent.toLower();
    // Android agents also contain "linux", and those of iPhones and iPads can contain "mac os", so
    // the specific names come before the general ones.
    const QString system = firstFound(agent, {{"iphone", "iPhone"},
                                              {"ipad", "iPad"},
                                              {"android", "Android"},
                                              {"windows", "Windows"},
                                              {"mac os", "Mac"},
                                              {"linux", "Linux"}});
    // Edge also names Chrome and Safari, and Chrome also names Safari, so Safari is tried last.
    QString browser = firstFound(agent, {{"edg/", "Edge"}, {"chrome/", "Chrome"}, {"firefox/", "Firefox"}, {"safari/", "Safari"}});
    // The app's mark counts only when no browser was found. It is searched for in the lower-cased
    // agent.
    if (browser.isEmpty() && agent.contains(QLatin1String(kAppMark))) browser = QStringLiteral("App");
    // The keys are compared exactly: "iOS" gives a label, "ios" does not.
    static const std::vector<std::pair<QString, QString>> platforms{
        {QStringLiteral("web"), QStringLiteral("Web")},           {QStringLiteral("iOS"), QStringLiteral("App iOS")},
        {QStringLiteral("android"), QStringLiteral("App Android")}, {QStringLiteral("windows"), QStringLiteral("App Windows")},
        {QStringLiteral("macOS"), QStringLiteral("App Mac")},     {QStringLiteral("Linux"), QStringLiteral("App Linux")}};
    QString platformLabel;
    for (const auto &[key, label] : platforms) {
        if (platform == key) platformLabel = label;
    }
    QStringList parts;
    // Empty parts are left out. Platform "android" with a Chrome agent on Android gives "App
    // Android · Android · Chrome"; if nothing is recognised, a dash is returned.
    for (const QString &part : {platformLabel, system, browser}) {
        if (!part.isEmpty() && !parts.contains(part)) parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("–") : parts.join(QStringLiteral(" · "));
}

// For phones and tablets either the platform or the agent is enough, so a web sign-in from an
// iPhone gets the phone. The desktop test looks at the platform alone: a web sign-in from a
// Windows browser gets the globe, as does anything unknown.
VIcon AdminOpens::icon(const QString &platform, const QString &userAgent) {
    const QString agent = userAgent.toLower();
    if (platform == QLatin1String("iOS") || agent.contains(QLatin1String("iphone")) || agent.contains(QLatin1String("ipad"))) {
        return AdminIcons::phone();
    }
    if (platform == QLatin1String("android") || agent.contains(QLatin1String("android"))) return AdminIcons::android();
    if (platform == QLatin1String("windows") || platform == QLatin1String("macOS") || platform == QLatin1String("Linux")) {
        return AdminIcons::monitor();
    }
    return AdminIcons::globe();
}

} // namespace tesmaro
