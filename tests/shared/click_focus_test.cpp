// A tap on a painted button leaves the keyboard focus where it was: in dialogs (actions and
// body), in forms and on scrolling pages. Real mouse events on the offscreen platform.
#include "shared/show_form.h"
#include "shared/show_v_dialog.h"

#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_icon_button.h"
#include "shared/v_scroll_area.h"
#include "shared/v_text_button.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/task_wait.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;
using test::DialogScreen;

// Where the tapped button sits.
enum class Place { dialogActions, dialogBody, page };

// One row of the table at the end of this suite. The maker gets the address of a counter that
// lives in the test body and returns a button without a parent; the layout or dialog it is put
// into takes it over.
struct ButtonCase {
    const char *name;
    Place place;
    // Makes the button named "tapped" that counts its taps.
    std::function<VAbstractButton *(int *taps)> make;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failing case would show up as raw bytes.
void PrintTo(const ButtonCase &c, std::ostream *os) { *os << c.name; }

// The focused widget by its class and object name, so that a failure says who took the focus.
std::string focused() {
    const QWidget *w = QApplication::focusWidget();
    if (w == nullptr) {
        return "nothing";
    }
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
}

// Has to build its text exactly as focused() does, because the tests compare the two strings.
std::string nameOf(const QWidget *w) {
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
}

// Hands the same pointer back, so that a maker can create and name its button in one expression.
VAbstractButton *named(VAbstractButton *button) {
    button->setObjectName(QStringLiteral("tapped"));
    return button;
}

// The callback holds the counter's address, not a copy, so the counter has to outlive the button.
VAbstractButton *secondaryButton(int *taps) {
    return named(new VButton({.label = QStringLiteral("Preview"), .onPressed = [taps] { ++*taps; },
                              .kind = VButtonKind::secondary}));
}

VAbstractButton *textButton(int *taps) {
    return named(new VTextButton({.label = QStringLiteral("Fill in"), .onPressed = [taps] { ++*taps; }}));
}

VAbstractButton *iconButton(int *taps) {
    return named(new VIconButton(VIcon(QStringLiteral(R"(<path d="M5 12h14"/>)")), [taps] { ++*taps; },
                                 QStringLiteral("Less")));
}

// A text input, with a button beside it when it is to be in the same body.
QWidget *bodyWith(VTextInput *input, VAbstractButton *button) {
    // Nothing here has a parent yet: adding to the layout makes the input and the button children
    // of the body, and the caller passes the body on to a scroll area or a dialog.
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(input);
    // Null means that the button goes into the dialog's action row instead; a widget can sit in
    // one place only.
    if (button != nullptr) {
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    return body;
}

class ButtonTap : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonTap, LeavesTheFocusInTheTextFieldAndStillActs) {
    const ButtonCase &c = GetParam();
    // Declared before the screen and so destroyed after it, which keeps the pointer inside the
    // button's callback valid for the button's whole life.
    int taps = 0;
    VAbstractButton *button = c.make(&taps);
    auto *input = new VTextInput({.label = QStringLiteral("Reference")});
    input->setObjectName(QStringLiteral("reference"));

    // Filled in only one of the branches below, so both start empty. The order matters on the way
    // out: the answer is destroyed before the screen it belongs to.
    std::unique_ptr<DialogScreen> screen;
    std::optional<QCoro::Task<std::optional<int>>> answer;
    if (c.place == Place::page) {
        // A page that scrolls, as every module page does.
        auto *page = new VScrollArea;
        page->setContent(bodyWith(input, button));
        screen = std::make_unique<DialogScreen>(Lang::en, QSize(900, 640), page);
    } else {
        screen = std::make_unique<DialogScreen>();
        const bool inBody = c.place == Place::dialogBody;
        std::vector<QWidget *> actions;
        if (!inBody) {
            actions.push_back(button);
        }
        // The int is only the type of the answer. No button here pops a value, so this task can
        // end with nothing but none.
        answer.emplace(showVDialog<int>(screen->navigator, bodyWith(input, inBody ? button : nullptr),
                                        QStringLiteral("Reference"), actions));
        test::processEvents();
    }

    input->focusInput();
    QTest::keyClicks(input->editor(), QStringLiteral("A-17"));
    // An assertion and not an expectation: if the field did not hold the focus now, the checks
    // after the tap would say nothing. It is the inner editor that holds it, not the VTextInput
    // around it.
    ASSERT_EQ(QApplication::focusWidget(), input->editor());

    test::click(button);
    test::processEvents();
    // Shows that the tap reached the button, so an unchanged focus cannot come from a click that
    // missed.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(focused(), nameOf(input->editor()));
    // Typing goes on where it was.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b"));
    EXPECT_EQ(input->text(), QStringLiteral("A-17b"));

    // The keyboard still reaches the button, with its ring.
    for (int i = 0; i < 8 && QApplication::focusWidget() != button; ++i) {
        // Other widgets may lie between the field and the button, so the loop stops at the button
        // wherever it comes. Eight steps are the limit, and a button out of reach fails the check
        // below instead of looping for ever.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_TRUE(button->focusVisible());
    // Space on the focused button counts as one more press, from 1 to 2.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(taps, 2);

    // Only the dialog cases hold a task. It is ended here, while the screen still exists.
    if (answer.has_value()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(test::waitForTask(std::move(*answer), 2s), std::nullopt);
    }
}

// The last argument turns each row's name into the test's suffix, so the names have to be unique
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Focus, ButtonTap,
    ::testing::Values(ButtonCase{"DialogAction", Place::dialogActions, secondaryButton},
                      ButtonCase{"ButtonInADialogsBody", Place::dialogBody, secondaryButton},
                      ButtonCase{"TextButtonInADialogsBody", Place::dialogBody, textButton},
                      ButtonCase{"IconButtonInADialogsBody", Place::dialogBody, iconButton},
                      ButtonCase{"ButtonOnAScrollingPage", Place::page, secondaryButton},
                      ButtonCase{"IconButtonOnAScrollingPage", Place::page, iconButton}),
    [](const ::testing::TestParamInfo<ButtonCase> &info) { return std::string(info.param.name); });

TEST(ButtonTapInAForm, ARefusedSaveLeavesTheFocusInTheFieldBeingTyped) {
    DialogScreen screen;
    // "code" is required and stays empty for the whole test, and that is what makes the form
    // refuse to save.
    const std::vector<F> fields{
        {.key = QStringLiteral("name"), .label = QStringLiteral("Name"), .kind = FKind::text},
        {.key = QStringLiteral("code"), .label = QStringLiteral("Code"), .kind = FKind::text, .required = true}};
    auto answer = showForm(screen.navigator, fields, QStringLiteral("Article"));
    test::processEvents();
    QWidget *name = test::requireByName<VTextInput>(screen.dialog(), QStringLiteral("field-name"))->editor();
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(name, QStringLiteral("Sash"));

    test::clickByName(screen.dialog(), QStringLiteral("save"));
    test::processEvents();
    // The form is still open, so the save was refused. Had it closed, the lookups below would find
    // no dialog.
    ASSERT_EQ(screen.layers(), 1);
    EXPECT_EQ(focused(), nameOf(name));
    // The caret has to have stayed behind "Sash" with nothing selected: a selection would be
    // replaced by the typing, and only "Sash" plus " 70" gives "Sash 70".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" 70"));
    EXPECT_EQ(test::requireByName<VTextInput>(screen.dialog(), QStringLiteral("field-name"))->text(),
              QStringLiteral("Sash 70"));

    test::clickByName(screen.dialog(), QStringLiteral("cancel"));
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
}

TEST(ButtonTapInAForm, ATapOnTheDialogsPaddingLeavesTheFocusToo) {
    DialogScreen screen;
    const std::vector<F> fields{{.key = QStringLiteral("name"), .label = QStringLiteral("Name"), .kind = FKind::text}};
    auto answer = showForm(screen.navigator, fields, QStringLiteral("Article"));
    test::processEvents();
    // Which widget has the focus on opening does not matter here, only that the tap at (6, 6) does
    // not change it.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    test::click(screen.dialog(), QPoint(6, 6));
    test::processEvents();
    EXPECT_EQ(screen.layers(), 1);
    EXPECT_EQ(focused(), nameOf(focus));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
}

} // namespace
} // namespace tesmaro
