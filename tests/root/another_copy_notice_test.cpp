// The notice a launch shows when another copy seems to hold the lock: its texts in the three
// languages, and each choice taken once, with real clicks.
#include "root/another_copy_notice.h"

#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "tests/support/ui_harness.h"

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro::test {
namespace {

// One language with its expected texts. They are UTF-8 literals with letters such as ë and č,
// hence the fromUtf8 in the comparisons.
struct NoticeCase {
    Lang lang;
    const char *heading;
    const char *start;
    const char *quit;
};

[[maybe_unused]] void PrintTo(const NoticeCase &c, std::ostream *out) {
    *out << c.start;
}

TEST(AnotherCopyNotice, SpeaksTheLanguageAndTakesEachChoiceOnce) {
    const NoticeCase cases[] = {
        {Lang::sq, "Një kopje tjetër e Tesmaro duket se është e hapur", "Nise gjithsesi", "Mbyll"},
        {Lang::en, "Another copy of Tesmaro seems to be running", "Start anyway", "Quit"},
        {Lang::sr, "Izgleda da je druga kopija programa Tesmaro već otvorena", "Ipak pokreni", "Zatvori"},
    };
    for (const NoticeCase &c : cases) {
        SCOPED_TRACE(c.start);
        // Three languages times two choices make six rounds, each with a fresh notice, since a
        // notice that has taken a choice takes no other.
        for (const char *chosen : {"startAnyway", "quit"}) {
            // Both callbacks hold references to these counters, which are declared before the
            // scope and so outlive it.
            int starts = 0;
            int quits = 0;
            auto *notice = new AnotherCopyNotice([&] { ++starts; }, [&] { ++quits; });
            const auto scope = std::make_unique<StringsScope>(S(c.lang), notice);
            scope->resize(900, 600);
            showAndWait(scope.get());
            EXPECT_EQ(requireByName<VLabel>(notice, QStringLiteral("anotherCopyHeading"))->text(), QString::fromUtf8(c.heading));
            EXPECT_EQ(requireByName<VButton>(notice, QStringLiteral("startAnyway"))->label(), QString::fromUtf8(c.start));
            EXPECT_EQ(requireByName<VButton>(notice, QStringLiteral("quit"))->label(), QString::fromUtf8(c.quit));
            // Only one of the six rounds saves a picture.
            if (c.lang == Lang::en && std::string(chosen) == "quit") saveGrab(scope.get(), QStringLiteral("root/another_copy_notice_en"));

            // The first click decides; the repeat and the later click on the start button must do
            // nothing. With quit chosen, the clicks are quit, quit, startAnyway and the result is
            // 0 starts and 1 quit. With startAnyway chosen, the same button is clicked three times
            // and still counts 1 start.
            clickByName(notice, QString::fromUtf8(chosen));
            clickByName(notice, QString::fromUtf8(chosen));
            clickByName(notice, QStringLiteral("startAnyway"));
            processEvents();

            const bool start = std::string(chosen) == "startAnyway";
            EXPECT_EQ(starts, start ? 1 : 0);
            EXPECT_EQ(quits, start ? 0 : 1);
        }
    }
}

} // namespace
} // namespace tesmaro::test
