// The name dialog of a quote position, driven with real events.
#include "shared/show_name_dialog.h"

#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/task_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;
using test::DialogScreen;
using test::waitForTask;

// The cases pass this as the automatic name, and a position without a name of its own gets it as
// the current name too. Its × is not ASCII, so the same text has to come out of the UTF-8 literal
// in the cases below.
const QString kAuto = QStringLiteral("Window 2 sashes 1300 × 1400");

// Opens the name dialog on its own screen and keeps the running coroutine. A test works through
// input() and button(), closes the dialog in some way, and only then asks for result(). The screen
// is declared before the task because members are initialised in declaration order and the task's
// initialiser uses screen.navigator. On destruction the task goes first for the same reason.
struct OpenNameDialog {
    OpenNameDialog(QString autoName, QString name, Lang lang = Lang::en)
        : screen(lang), answer(showNameDialog(screen.navigator, std::move(autoName), std::move(name))) {
        test::processEvents();
    }
    [[nodiscard]] VTextInput *input() const {
        return test::requireByName<VTextInput>(screen.dialog(), QStringLiteral("nameInput"));
    }
    // Unlike input(), this may look for something that is not there: the tests compare the result
    // with nullptr to show that a button is not offered.
    [[nodiscard]] QWidget *button(const char *name) const {
        return test::findByName(screen.dialog(), QString::fromUtf8(name));
    }
    // Moves the task out, so it can be called once per dialog. The dialog must already have been
    // told to close, or the wait runs to its limit of three seconds.
    std::optional<QString> result() { return waitForTask(std::move(answer), 3s); }

    DialogScreen screen;
    QCoro::Task<std::optional<QString>> answer;
};

enum class Ends { save, enter };

struct NameCase {
    const char *title;
    QString name;     // the position's current name
    const char *typed; // replaces the whole input; nullptr leaves it as it is
    Ends ends;
    // Must hold a value in each case, since the test dereferences it without a check. An empty
    // text inside it means the automatic name.
    std::optional<QString> answer;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.title; }

class NameDialog : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameDialog, AnswersTheTrimmedNameOrTheEmptyTextForTheAutomaticOne) {
    const NameCase &c = GetParam();
    OpenNameDialog d(kAuto, c.name);
    if (c.typed != nullptr) {
        // The input starts with all of its text selected and the focus, so typing replaces it.
        test::typeAny(QApplication::focusWidget(), QString::fromUtf8(c.typed));
        // An empty text has no character to type, so Backspace has to delete the selected starting
        // text.
        if (QString::fromUtf8(c.typed).isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        }
    }
    if (c.ends == Ends::save) {
        test::click(d.button("save"));
    } else {
        // Return goes to the editor itself and the save button is left alone, which shows that the
        // key is enough to save.
        QTest::keyClick(d.input()->editor(), Qt::Key_Return);
    }
    const std::optional<QString> answer = d.result();
    ASSERT_TRUE(answer.has_value());
    // QString treats a null and an empty text as equal, so QString() in a case matches either
    // form.
    EXPECT_EQ(*answer, *c.answer);
}

// The spaces are cut before the text is compared with the automatic name. "  Window 2 sashes 1300
// × 1400 " therefore becomes the automatic name and gives the empty text, although the position
// was called Kitchen, while "  Kitchen window  " gives "Kitchen window".
INSTANTIATE_TEST_SUITE_P(
    Cases, NameDialog,
    ::testing::Values(NameCase{"unchanged_automatic_name", kAuto, nullptr, Ends::save, QString()},
                      NameCase{"only_spaces", QStringLiteral("Kitchen"), "   ", Ends::save, QString()},
                      NameCase{"cleared", QStringLiteral("Kitchen"), "", Ends::save, QString()},
                      NameCase{"automatic_name_with_spaces", QStringLiteral("Kitchen"),
                               "  Window 2 sashes 1300 × 1400 ", Ends::save, QString()},
                      NameCase{"new_name_trimmed", kAuto, "  Kitchen window  ", Ends::save,
                               QStringLiteral("Kitchen window")},
                      NameCase{"enter_saves", kAuto, "Motorised shutter", Ends::enter,
                               QStringLiteral("Motorised shutter")},
                      NameCase{"own_name_kept", QStringLiteral("Kitchen"), nullptr, Ends::enter,
                               QStringLiteral("Kitchen")}),
    [](const auto &info) { return std::string(info.param.title); });

// Each dialog has its own block, so the first one and its screen are destroyed before the second
// opens.
TEST(NameDialogButtons, BackToTheAutomaticNameIsOfferedOnlyForAnOwnName) {
    {
        OpenNameDialog d(kAuto, kAuto);
        EXPECT_EQ(d.button("backToAuto"), nullptr);
        test::click(d.button("cancel"));
        EXPECT_EQ(d.result(), std::nullopt);
    }
    {
        OpenNameDialog d(kAuto, QStringLiteral("Kitchen"));
        ASSERT_NE(d.button("backToAuto"), nullptr);
        test::click(d.button("backToAuto"));
        // An optional holding an empty text, not nullopt: going back to the automatic name is a
        // change to store, while cancelling leaves the position as it was.
        EXPECT_EQ(d.result(), std::optional<QString>(QString()));
    }
}

TEST(NameDialogButtons, EscapeAndATapOutsideAnswerNone) {
    {
        OpenNameDialog d(kAuto, QStringLiteral("Kitchen"));
        // Typing first shows that Escape throws away an edited text as well.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hall"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(d.result(), std::nullopt);
    }
    {
        OpenNameDialog d(kAuto, QStringLiteral("Kitchen"));
        d.screen.tapOutside();
        EXPECT_EQ(d.result(), std::nullopt);
    }
}

TEST(NameDialogButtons, TheInputStartsSelectedWithTheAutomaticNameAsPlaceholderAndTakesEightyCharacters) {
    OpenNameDialog d(kAuto, QStringLiteral("Kitchen"));
    QLineEdit *line = d.input()->lineEdit();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), line);
    EXPECT_EQ(line->selectedText(), QStringLiteral("Kitchen"));
    EXPECT_EQ(line->placeholderText(), kAuto);
    // The first x replaces the selected "Kitchen" and the input takes no more after 80, so exactly
    // 80 of the 100 remain.
    QTest::keyClicks(line, QString(100, u'x'));
    EXPECT_EQ(line->text().size(), 80);
    test::click(d.button("save"));
    EXPECT_EQ(d.result(), std::optional<QString>(QString(80, u'x')));
}

TEST(NameDialogButtons, TextsFollowTheInterfaceLanguage) {
    OpenNameDialog d(kAuto, QStringLiteral("Kuzhina"), Lang::sq);
    auto *help = test::requireByName<VLabel>(d.screen.dialog(), QStringLiteral("nameHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("P.sh. \"Roletë me motor\" ose \"Dritare kuzhine\". Del edhe në ofertë."));
    // button() returns a plain QWidget, so the cast is needed to read the label.
    auto *back = qobject_cast<VButton *>(d.button("backToAuto"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->label(), QStringLiteral("Kthe emrin automatik"));
    test::click(d.button("cancel"));
    EXPECT_EQ(d.result(), std::nullopt);
}

class NameDialogGrab : public ::testing::TestWithParam<bool> {};

TEST_P(NameDialogGrab, SavesTheDialog) {
    const bool dark = GetParam();
    // Driver and palette are set up before the dialog opens, so that it is built with both in
    // place. finish() then brings the animations to their end, and the picture does not depend on
    // timing.
    test::ManualAnimationDriver driver;
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    OpenNameDialog d(kAuto, QStringLiteral("Kitchen window"));
    driver.finish();
    test::processEvents();
    // Only the saving is checked; the picture is not compared with a stored one here.
    EXPECT_FALSE(test::saveGrab(d.screen.scope.get(), dark ? QStringLiteral("forms/name_dialog_dark")
                                                          : QStringLiteral("forms/name_dialog_light"))
                     .isEmpty());
    test::click(d.button("cancel"));
}

INSTANTIATE_TEST_SUITE_P(Palettes, NameDialogGrab, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace tesmaro
