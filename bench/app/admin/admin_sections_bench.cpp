// The console's companies and users sections over a grown service, 1 000 companies and 5 000
// users: the first build of a section with its first painted screen, and one keystroke in its
// search (the list filtered in place and the screen painted again).
#include "features/admin/admin_companies.h"
#include "features/admin/admin_people.h"
#include "l10n/strings_scope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>

#include <string>

namespace tesmaro {
namespace {

// Two companies in three are in Prishtinë and every tenth, starting with the first, is suspended,
// which makes 100. Their last activity goes back ten minutes a row, so the last one, 999 × 600 s,
// lies just under seven days back.
std::vector<Json> benchCompanies() {
    std::vector<Json> rows;
    for (int i = 0; i < 1000; ++i) {
        rows.push_back({{"id", "c-" + std::to_string(i)}, {"name", "Kompania " + std::to_string(i)},
                        {"owner_email", "owner" + std::to_string(i) + "@example.com"}, {"city", i % 3 ? "Prishtinë" : "Tiranë"},
                        {"status", i % 10 ? "active" : "suspended"}, {"quotes", i}, {"members", 5},
                        {"last_activity", QDateTime::currentDateTimeUtc().addSecs(-600 * i).toString(Qt::ISODate).toStdString()}});
    }
    return rows;
}

// Five people share a company, so person 4999 belongs to "Kompania 999", the last one
// benchCompanies() makes. Times last seen repeat after 400 hours.
std::vector<Json> benchPeople() {
    std::vector<Json> rows;
    for (int i = 0; i < 5000; ++i) {
        rows.push_back({{"name", "Person " + std::to_string(i)}, {"email", "p" + std::to_string(i) + "@example.com"},
                        {"confirmed", i % 7 != 0}, {"company", "Kompania " + std::to_string(i / 5)}, {"role", "sales"},
                        {"opens", i % 40}, {"devices", "iPhone"}, {"ai_calls", i % 9}, {"ai_cost", 0.01 * (i % 9)},
                        {"last_seen", QDateTime::currentDateTimeUtc().addSecs(-3600 * (i % 400)).toString(Qt::ISODate).toStdString()}});
    }
    return rows;
}

// The section in a window of 1 200 × 900 as the console holds it, painted as the screen shows it.
void paintScreen(QWidget *section, QImage &screen) {
    // The image is used again for each frame, so what the section leaves unpainted would otherwise
    // show the frame before.
    screen.fill(Qt::white);
    QPainter painter(&screen);
    // The region limits painting to the top 1 200 × 900 of the section, however tall its list
    // makes it.
    section->render(&painter, QPoint(), QRegion(0, 0, screen.width(), screen.height()));
}

template <typename Section>
Section *makeSection(StringsScope &scope, std::vector<Json> rows, AdminConsoleState *state, QImage &screen) {
    auto *section = new Section(std::move(rows), state, AdminActions{});
    scope.setChild(section);
    // No window sizes the section here, so it gets its full height by hand. A widget whose height
    // does not depend on its width answers heightForWidth with -1, and then the size hint counts.
    section->resize(1200, section->heightForWidth(1200) > 0 ? section->heightForWidth(1200) : section->sizeHint().height());
    // Lays the children out at once; no event loop runs here that would do it before the painting.
    section->layout()->activate();
    paintScreen(section, screen);
    return section;
}

// The rows are made once, outside the loop, but makeSection takes them by value, so copying them
// is part of each measured build, as is handing the new section to the scope in place of the last.
template <typename Section>
void firstBuild(benchmark::State &state, std::vector<Json> (*data)()) {
    const std::vector<Json> rows = data();
    StringsScope scope(S(Lang::sq), new QWidget);
    QImage screen(1200, 900, QImage::Format_ARGB32_Premultiplied);
    AdminConsoleState console;
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeSection<Section>(scope, rows, &console, screen));
    }
}

template <typename Section>
void keystroke(benchmark::State &state, std::vector<Json> (*data)(), const char *search) {
    StringsScope scope(S(Lang::sq), new QWidget);
    QImage screen(1200, 900, QImage::Format_ARGB32_Premultiplied);
    AdminConsoleState console;
    Section *section = makeSection<Section>(scope, data(), &console, screen);
    auto *editor = section->template findChild<QLineEdit *>();
    // The search narrows, narrows again, widens and is cleared, then starts over: the fifth turn
    // types "1" again. Neighbouring texts always differ, as setText with the text already there
    // would signal no change.
    const QStringList typed{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("1"), QString()};
    int next = 0;
    for (auto _ : state) {
        editor->setText(typed[next++ % typed.size()]);
        // Settles the positions after the filtering, so that the frame painted next shows the new
        // list.
        section->layout()->activate();
        paintScreen(section, screen);
    }
    // `search` is only the label printed beside the result; the texts typed are those above.
    state.SetLabel(search);
}

void BM_ConsoleCompaniesFirstBuild(benchmark::State &state) { firstBuild<AdminCompanies>(state, benchCompanies); }
void BM_ConsoleUsersFirstBuild(benchmark::State &state) { firstBuild<AdminPeople>(state, benchPeople); }
void BM_ConsoleCompaniesKeystroke(benchmark::State &state) { keystroke<AdminCompanies>(state, benchCompanies, "1 000 companies"); }
void BM_ConsoleUsersKeystroke(benchmark::State &state) { keystroke<AdminPeople>(state, benchPeople, "5 000 users"); }
BENCHMARK(BM_ConsoleCompaniesFirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleUsersFirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleCompaniesKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleUsersKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tesmaro
