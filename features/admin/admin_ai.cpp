/*
 * Builds a one-time view of AI spending from a JSON of insights. The constructor reads the overall
 * totals into four tiles, then lays out a panel with a table by company and another by user, each
 * replaced with a muted line of text when there is nothing to list. Values are pulled out of the
 * JSON through AdminReaders, and the static helpers tokens and average turn the totals into tile
 * text. The widget holds on to none of the data, so changed figures need a new AdminAi.
 */
#include "features/admin/admin_ai.h"

#include "core/v_text.h"
#include "features/admin/admin_avatar.h"
#include "features/admin/admin_icons.h"
#include "features/admin/admin_kpi.h"
#include "features/admin/admin_panel.h"
#include "features/admin/admin_readers.h"
#include "l10n/strings_scope.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "shared/v_wrap_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// The colour is named by a pointer to a palette member instead of a colour value. Numeric columns
// pass right = true, to match the right-aligned headings of the tables below.
VLabel *cell(const QString &text, VColorRef colour = &VColors::text, bool right = false) {
    auto *label = new VLabel(text, VText::bodyS, colour);
    if (right) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The user's avatar and e-mail over the name, as the console shows a person.
QWidget *who(const QString &name, const QString &email) {
    // A name of blanks counts as no name, hence the trimming before each test. The e-mail then
    // stands in for it in both the avatar and the first line.
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new AdminAvatar(name.trimmed().isEmpty() ? email : name.trimmed(), 30, box));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(new VLabel(name.trimmed().isEmpty() ? email : name.trimmed(), VText::body.withWeight(500), &VColors::text, box));
    // Without a name the e-mail already fills the first line, so a second one would repeat it.
    if (!name.trimmed().isEmpty()) lines->addWidget(new VLabel(email, VText::bodyS, &VColors::textMuted, box));
    row->addLayout(lines, 1);
    return box;
}

} // namespace

QString AdminAi::tokens(const Json &total) {
    // llround rounds halves away from zero: 1500 tokens give 2, 1499 give 1, and 400 give 0, so a
    // small count shows as "0k".
    const auto k = [&](const char *key) { return QString::number(std::llround(AdminReaders::d(AdminReaders::at(total, key)) / 1000)); };
    return k("input") + QStringLiteral("k / ") + k("output") + QLatin1Char('k');
}

QString AdminAi::average(const Json &total) {
    const qint64 calls = AdminReaders::i(AdminReaders::at(total, "calls"));
    // Leaves before the division below, which would otherwise divide by zero.
    if (calls == 0) return QStringLiteral("—");
    // The cost is in dollars, hence the factor of 100. A cost of 0.5 over 40 calls is 0.0125
    // dollars each, shown as "1.25 ¢".
    return QString::number(AdminReaders::d(AdminReaders::at(total, "cost")) / double(calls) * 100, 'f', 2) + QStringLiteral(" ¢");
}

AdminAi::AdminAi(const Json &insights, bool compact, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("adminAi"));
    Json total = AdminReaders::at(insights, "ai_total");
    // Any other kind of value, such as null, is swapped for an empty object, so that the tile
    // lookups, tokens and average all work on an object.
    if (!total.is_object()) total = Json::object();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *tiles = new QWidget(this);
    auto *flow = new VWrapLayout(16, 16, VWrapLayout::Alignment::start, tiles);
    const std::vector<AdminKpi::Config> configs{
        {230, AdminIcons::sparkles(), QStringLiteral("Këtë muaj"), AdminReaders::dollars(AdminReaders::d(AdminReaders::at(insights, "ai_month")), 2),
         QStringLiteral("Claude Haiku 5.5")},
        {230, VIcons::document(), QStringLiteral("Gjithsej"), AdminReaders::dollars(AdminReaders::d(AdminReaders::at(total, "cost")), 2),
         QString::number(AdminReaders::i(AdminReaders::at(total, "calls"))) + QStringLiteral(" lexime skicash")},
        {230, AdminIcons::bolt(), QStringLiteral("Tokena"), tokens(total), QStringLiteral("hyrje / dalje")},
        {230, AdminIcons::tiles(), QStringLiteral("Mesatarja"), average(total), QStringLiteral("për një foto")}};
    // Numbers the tiles in the order of configs, giving the object names adminAiKpi0 to
    // adminAiKpi3. Reordering the list moves these names to other tiles.
    int n = 0;
    for (const AdminKpi::Config &config : configs) {
        auto *tile = new AdminKpi(config, tiles);
        tile->setObjectName(QStringLiteral("adminAiKpi%1").arg(n++));
        flow->addWidget(tile);
    }
    column->addWidget(tiles);
    column->addSpacing(24);

    // The companies stay in the order in which the data lists them; unlike the users further down,
    // they are not sorted here.
    const std::vector<Json> companies = AdminReaders::list(AdminReaders::at(insights, "ai_by_company"));
    QWidget *byCompany = nullptr;
    if (companies.empty()) {
        byCompany = cell(QStringLiteral("Ende asnjë lexim me AI pas regjistrimit të kostove."), &VColors::textMuted);
    } else {
        // Taken once before the loop, so that the ages in all rows are measured from the same
        // moment.
        const QDateTime now = QDateTime::currentDateTime();
        const S s = AdminReaders::interfaceStrings(parent);
        std::vector<VTable::Row> rows;
        for (const Json &row : companies) {
            // The cells must follow the order of the columns declared for the table below: name,
            // calls, cost, last use.
            rows.push_back({cell(AdminReaders::text(AdminReaders::at(row, "name"))),
                            cell(QString::number(AdminReaders::i(AdminReaders::at(row, "calls"))), &VColors::text, true),
                            cell(AdminReaders::dollars(AdminReaders::d(AdminReaders::at(row, "cost")), 3), &VColors::text, true),
                            cell(AdminReaders::ago(s, AdminReaders::ts(AdminReaders::at(row, "last")), now), &VColors::textSecondary, true)});
        }
        byCompany = new VTable({{QStringLiteral("Kompania"), 3}, {QStringLiteral("Lexime"), 1, 90, true},
                                {QStringLiteral("Kosto"), 1, 110, true}, {QStringLiteral("E fundit"), 1, 110, true}},
                               std::move(rows));
    }
    // Set after the branch, so the same object name finds either the table or the text that
    // replaces it.
    byCompany->setObjectName(QStringLiteral("adminAiByCompany"));
    column->addWidget(new AdminPanel(QStringLiteral("Sipas kompanisë"), byCompany, 0, nullptr, this));
    column->addSpacing(16);

    std::vector<Json> users;
    for (const Json &person : AdminReaders::list(AdminReaders::at(insights, "people"))) {
        const Json calls = AdminReaders::at(person, "ai_calls");
        // Keeps people with at least one reading. A count that is null or text is not a number and
        // drops the person, as does a count of 0.
        if (calls.is_number() && AdminReaders::i(calls) > 0) users.push_back(person);
    }
    // Highest cost first. The sort is stable, so people with equal costs keep their incoming
    // order: costs of 0.2, 0.5 and 0.2 become 0.5, followed by the two 0.2 entries as they came.
    std::stable_sort(users.begin(), users.end(), [](const Json &a, const Json &b) {
        return AdminReaders::d(AdminReaders::at(a, "ai_cost")) > AdminReaders::d(AdminReaders::at(b, "ai_cost"));
    });
    QWidget *byUser = nullptr;
    if (users.empty()) {
        byUser = cell(QStringLiteral("—"), &VColors::textMuted);
    } else {
        std::vector<VTable::Row> rows;
        for (const Json &row : users) {
            const QString company = AdminReaders::text(AdminReaders::at(row, "company"));
            // As above, the cells follow the column order: person, company, calls, cost.
            rows.push_back({who(AdminReaders::text(AdminReaders::at(row, "name")), AdminReaders::text(AdminReaders::at(row, "email"))),
                            cell(company.isEmpty() ? QStringLiteral("—") : company, &VColors::textSecondary),
                            cell(QString::number(AdminReaders::i(AdminReaders::at(row, "ai_calls"))), &VColors::text, true),
                            cell(AdminReaders::dollars(AdminReaders::d(AdminReaders::at(row, "ai_cost")), 3), &VColors::text, true)});
        }
        byUser = new VTable({{QStringLiteral("Përdoruesi"), 3}, {QStringLiteral("Kompania"), 2}, {QStringLiteral("Lexime"), 1, 90, true},
                             {QStringLiteral("Kosto"), 1, 110, true}},
                            std::move(rows));
    }
    byUser->setObjectName(QStringLiteral("adminAiByUser"));
    column->addWidget(new AdminPanel(QStringLiteral("Sipas përdoruesit"), byUser, 0, nullptr, this));
    (void)compact;
}

} // namespace tesmaro
