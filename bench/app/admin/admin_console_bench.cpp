// The operator console's data of a grown service: 1 000 companies, 5 000 people, 200 opens and
// 30 days: parsing the answer, the section counts and building the overview; and the addresses
// of a mass e-mail checked and freed of repeats. A folder of its own keeps it in a unity batch of
// its own.
#include "features/admin/admin_mail.h"
#include "features/admin/admin_overview.h"
#include "features/admin/admin_page.h"
#include "l10n/strings_scope.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>

namespace tesmaro {
namespace {

std::string consoleText() {
    Json companies = Json::array();
    for (int i = 0; i < 1000; ++i) {
        companies.push_back({{"id", "c-" + std::to_string(i)}, {"name", "Kompania " + std::to_string(i)},
                             {"owner_email", "owner" + std::to_string(i) + "@example.com"}, {"city", "Prishtinë"},
                             {"phone", "+383 44 000 000"}, {"created_at", "2026-01-02T10:00:00Z"}, {"status", "active"},
                             {"quotes", i}, {"quoted", 1234.5 * i}, {"orders", i / 2}, {"invoices", i / 3},
                             {"customers", i}, {"revenue", 99.5 * i}, {"members", 5}, {"devices", 2},
                             {"last_sign_in", "2026-12-01T10:00:00Z"}, {"last_activity", "2026-12-01T10:00:00Z"}});
    }
    Json people = Json::array();
    for (int i = 0; i < 5000; ++i) {
        people.push_back({{"name", "Person " + std::to_string(i)}, {"email", "p" + std::to_string(i) + "@example.com"},
                          {"confirmed", i % 7 != 0}, {"company", "Kompania " + std::to_string(i / 5)}, {"role", "sales"},
                          {"opens", i % 40}, {"devices", "iPhone"}, {"ai_calls", i % 9}, {"ai_cost", 0.01 * (i % 9)},
                          {"last_seen", QDateTime::currentDateTimeUtc().addSecs(-3600 * (i % 400)).toString(Qt::ISODate).toStdString()}});
    }
    Json days = Json::array();
    for (int i = 0; i < 30; ++i) days.push_back({{"day", QDate::currentDate().addDays(i - 29).toString(Qt::ISODate).toStdString()}, {"users", i}, {"active", 2 * i}, {"ai", 0.1 * i}});
    Json opens = Json::array();
    for (int i = 0; i < 200; ++i) {
        opens.push_back({{"email", "p" + std::to_string(i) + "@example.com"}, {"company", "Kompania 1"}, {"platform", "web"},
                         {"user_agent", "Mozilla/5.0 (Windows NT 10.0) Chrome/120 Safari/537"}, {"created_at", "2026-12-01T10:00:00Z"}});
    }
    Json stuck = Json::array();
    for (int i = 0; i < 300; ++i) stuck.push_back({{"email", "s" + std::to_string(i) + "@example.com"}, {"name", nullptr}, {"confirmed", false}, {"created_at", "2026-12-01T10:00:00Z"}});
    return Json{{"companies", companies}, {"stuck", stuck}, {"contacts", Json::array()}, {"messages", Json::array()},
                {"insights", {{"people", people}, {"signups", days}, {"opens", opens},
                              {"ai_total", {{"calls", 100}, {"cost", 1.5}, {"input", 1000}, {"output", 2000}}},
                              {"ai_month", 0.5}, {"ai_by_company", Json::array()}}}}
        .dump();
}

void BM_ConsoleParseCountsOverview(benchmark::State &state) {
    const std::string text = consoleText();
    StringsScope scope(S(Lang::sq), new QWidget);
    for (auto _ : state) {
        const Json data = Json::parse(text);
        benchmark::DoNotOptimize(AdminPage::counts(data));
        auto *overview = new AdminOverview(data, false, [](int) {});
        scope.setChild(overview);
    }
    state.counters["json_bytes"] = double(text.size());
}
BENCHMARK(BM_ConsoleParseCountsOverview)->Unit(benchmark::kMillisecond);

// 5 000 owners' addresses as the card of all companies gathers them: one in ten repeats an
// earlier one, one in fifty is missing and one in a hundred is no plain address.
void BM_ConsoleMailAddresses(benchmark::State &state) {
    QStringList given;
    for (int i = 0; i < 5000; ++i) {
        if (i % 50 == 7) {
            given << QString();
        } else if (i % 100 == 13) {
            given << QStringLiteral("Owner %1 <owner%1@example.com>").arg(i);
        } else {
            given << QStringLiteral("owner.%1@kompania-%2.example.com").arg(i % 10 == 3 ? i - 3 : i).arg(i % 700);
        }
    }
    int kept = 0;
    for (auto _ : state) {
        int dropped = 0;
        const QStringList usable = AdminMail::usable(given, &dropped);
        kept = int(usable.size());
        benchmark::DoNotOptimize(dropped);
    }
    state.counters["kept"] = kept;
}
BENCHMARK(BM_ConsoleMailAddresses)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tesmaro
