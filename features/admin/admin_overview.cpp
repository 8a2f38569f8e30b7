/*
 * Builds the console's first section in one go in the constructor: it reads lists and sums out of
 * the loaded JSON, turns them into figure tiles and two charts, and ends with the first eight app
 * opens. Nothing is updated later, so new data or a change between compact and wide needs a new
 * widget. A press on a tile or on the button of the opens panel hands a section index to the
 * callback; activeCount supplies the figure of one tile.
 */
#include "features/admin/admin_overview.h"

#include "core/v_theme_x.h"
#include "features/admin/admin_bars.h"
#include "features/admin/admin_icons.h"
#include "features/admin/admin_kpi.h"
#include "features/admin/admin_opens.h"
#include "features/admin/admin_panel.h"
#include "features/admin/admin_readers.h"
#include "shared/v_text_button.h"
#include "shared/v_wrap_layout.h"

#include <QVBoxLayout>

namespace tesmaro {

int AdminOverview::activeCount(const std::vector<Json> &people, const QDateTime &now) {
    int active = 0;
    for (const Json &person : people) {
        const std::optional<QDateTime> seen = AdminReaders::ts(AdminReaders::at(person, "last_seen"));
        // Whole days by integer division: 6 days 23:59:59 is 604799 s, which gives 6 and counts;
        // exactly 7 days gives 7 and does not. A time ahead of `now` gives zero or less and counts
        // too. A person without a readable time is passed over.
        if (seen && seen->secsTo(now) / 86400 <= 6) ++active;
    }
    return active;
}

AdminOverview::AdminOverview(const Json &data, bool compact, std::function<void(int section)> onSection, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("adminOverview"));
    // Static, so that the reference below still has an object to refer to when `insights` is
    // missing or has another shape; the lists are then looked up in an empty object.
    static const Json empty = Json::object();
    const Json &found = AdminReaders::at(data, "insights");
    const Json &insights = found.is_object() ? found : empty;
    const std::vector<Json> companies = AdminReaders::list(AdminReaders::at(data, "companies"));
    const std::vector<Json> stuck = AdminReaders::list(AdminReaders::at(data, "stuck"));
    const std::vector<Json> people = AdminReaders::list(AdminReaders::at(insights, "people"));
    const std::vector<Json> signups = AdminReaders::list(AdminReaders::at(insights, "signups"));
    const std::vector<Json> opens = AdminReaders::list(AdminReaders::at(insights, "opens"));
    const double aiMonth = AdminReaders::d(AdminReaders::at(insights, "ai_month"));
    const qint64 calls = AdminReaders::i(AdminReaders::at(AdminReaders::at(insights, "ai_total"), "calls"));
    const int tileWidth = compact ? 0 : 230;
    // Returns a handler with its own copies of the callback and the index, since the tiles outlive
    // this constructor. `onSection` must hold a function: an empty one would throw at the press.
    auto go = [onSection](int section) { return [onSection, section] { onSection(section); }; };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    auto *tiles = new QWidget(this);
    // Compact: each tile and chart fills a row of its own.
    const auto flow = [compact](QWidget *holder) -> QLayout * {
        if (!compact) return new VWrapLayout(16, 16, VWrapLayout::Alignment::start, holder);
        auto *rows = new QVBoxLayout(holder);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(16);
        return rows;
    };
    QLayout *tileFlow = flow(tiles);
    const int stuckCount = int(stuck.size());
    std::vector<AdminKpi::Config> configs{
        {tileWidth, AdminIcons::building(), QStringLiteral("Kompani"), QString::number(companies.size()), {}, {}, go(1)},
        {tileWidth, AdminIcons::bolt(), QStringLiteral("Aktivë 7 ditë"),
         QString::number(activeCount(people, QDateTime::currentDateTime())),
         QStringLiteral("nga %1 përdorues").arg(people.size()), {}, go(2)},
        {tileWidth, AdminIcons::sparkles(), QStringLiteral("AI këtë muaj"), AdminReaders::dollars(aiMonth, 2),
         QString::number(calls) + QStringLiteral(" lexime gjithsej"), {}, go(3)},
        {tileWidth, AdminIcons::seeker(), QStringLiteral("Pa kompani"), QString::number(stuckCount),
         QStringLiteral("regjistrime të pambaruara"), stuckCount > 0 ? std::optional<QColor>(VThemeX::v().danger) : std::nullopt,
         go(5)}};
    int n = 0;
    // By non-const reference, so that each config can be moved into its tile; `configs` is spent
    // after the loop.
    for (AdminKpi::Config &config : configs) {
        auto *tile = new AdminKpi(std::move(config), tiles);
        tile->setObjectName(QStringLiteral("adminKpi%1").arg(n++));
        tileFlow->addWidget(tile);
    }
    column->addWidget(tiles);

    auto *charts = new QWidget(this);
    QLayout *chartFlow = flow(charts);
    auto *people30 = new AdminBars(signups, {{"users", QStringLiteral("Regjistrime")}, {"active", QStringLiteral("Aktivë")}}, false);
    people30->setObjectName(QStringLiteral("adminBarsPeople"));
    auto *ai30 = new AdminBars(signups, {{"ai", QStringLiteral("USD")}}, true);
    ai30->setObjectName(QStringLiteral("adminBarsAi"));
    chartFlow->addWidget(new AdminPanel(QStringLiteral("Regjistrime dhe përdorues aktivë · 30 ditë"), people30, compact ? 0 : 560));
    chartFlow->addWidget(new AdminPanel(QStringLiteral("Shpenzimet e AI-së · 30 ditë"), ai30, compact ? 0 : 400));
    column->addWidget(charts);

    // The minimum keeps the end iterator within the list: with 3 opens it copies 3, with 200 the
    // first 8. The order is that of the data; nothing is sorted here.
    const std::vector<Json> latest(opens.begin(), opens.begin() + std::ptrdiff_t(std::min<std::size_t>(8, opens.size())));
    auto *all = new VTextButton({.label = QStringLiteral("Të gjitha"), .onPressed = go(4)});
    all->setObjectName(QStringLiteral("adminAllOpens"));
    column->addWidget(new AdminPanel(QStringLiteral("Kyçjet e fundit"), new AdminOpens(latest), 0, all, this));
}

} // namespace tesmaro
