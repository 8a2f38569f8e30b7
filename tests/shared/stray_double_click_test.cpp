// The rows of a list and their buttons ignore the second press of a double press that began on
// something else, which went away on its first press as a dialog's button does that closes the
// dialog; a double press of their own still counts both presses.
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "tests/support/double_press.h"
#include "tests/support/ui_harness.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace tesmaro {
namespace {

// What the second press lands on: a widget of the window and where in it, once it is laid out.
struct Target {
    QWidget *widget = nullptr;
    // A function and not a point, because the position is known only after the window has been
    // shown and laid out, which happens after `make` has run.
    std::function<QPoint()> at;
};

struct StrayCase {
    const char *name;
    // Builds the widget under test inside `window` and returns where to press. Its handler adds
    // one to `*acted` each time it fires, which is all the test looks at.
    std::function<Target(QWidget *window, int *acted)> make;
};

void PrintTo(const StrayCase &c, std::ostream *out) {
    *out << c.name;
}

std::vector<VCol> strayColumns() {
    // Column 0 stretches and column 1 keeps 160 px. The cases with a button put it in column 1.
    return {{.label = QStringLiteral("Name"), .flex = 2}, {.label = QStringLiteral("Action"), .width = 160}};
}

// Stands where the target is and goes on its first release, as a dialog's button that closes.
class Cover : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // QWidget ignores a press by default, which would pass it on to the parent. Accepting it keeps
    // the first press with the cover.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        event->accept();
        // Hiding on release falls between the two presses, so the second one finds the target
        // underneath.
        hide();
    }
};

class StrayDoubleClick : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayDoubleClick, IsIgnoredWhileAnOwnDoublePressCountsTwice) {
    // Each round builds its own window, target and counter, so no press of the first round counts
    // in the second.
    for (const bool covered : {true, false}) {
        SCOPED_TRACE(covered ? "begun elsewhere" : "its own");
        QWidget window;
        window.resize(700, 400);
        int acted = 0;
        const Target target = GetParam().make(&window, &acted);
        test::showAndWait(&window);
        // The press is sent to the window, so the point has to be in the window's coordinates and
        // not the target's.
        const QPoint at = target.widget->mapTo(&window, target.at());
        if (covered) {
            auto *cover = new Cover(&window);
            // A 60 × 20 rectangle centred on the press point, so the first press is sure to hit
            // the cover.
            cover->setGeometry(QRect(at - QPoint(30, 10), QSize(60, 20)));
            // A child added to a window already on screen stays hidden until it is shown itself.
            cover->show();
            cover->raise();
        }
        test::doublePress(&window, at);
        // With the cover, the first press goes to it and the second must do nothing, which gives
        // 0. Without it, both presses belong to the target and give 2.
        EXPECT_EQ(acted, covered ? 0 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StrayDoubleClick,
    ::testing::Values(
        StrayCase{"painted_row",
                  [](QWidget *window, int *acted) {
                      auto *table = new VTable(
                          strayColumns(), 3, [](int, int) { return VTable::Cell{.text = QStringLiteral("Ana")}; },
                          [acted](int) { ++*acted; }, window);
                      table->setGeometry(0, 0, 700, table->heightForWidth(700));
                      // The middle row of three, in the table's own coordinates, since here the
                      // table itself is the target.
                      return Target{table, [table] { return table->rowRect(1).center(); }};
                  }},
        StrayCase{"painted_row_button",
                  [](QWidget *window, int *acted) {
                      // The row handler is left empty, so that the count can come from the button
                      // alone.
                      auto *table = new VTable(strayColumns(), 3,
                                               [](int, int) { return VTable::Cell{.text = QStringLiteral("Ana")}; }, {}, window);
                      table->setRowButton({.column = 1, .label = QStringLiteral("Used"), .onPressed = [acted](int) { ++*acted; }});
                      table->setGeometry(0, 0, 700, table->heightForWidth(700));
                      return Target{table, [table] { return table->rowButtonRect(1).center(); }};
                  }},
        StrayCase{"built_row",
                  [](QWidget *window, int *acted) {
                      std::vector<VTable::Row> rows;
                      for (int i = 0; i < 3; ++i) {
                          rows.push_back({new VLabel(QStringLiteral("Ana"), VText::body, &VColors::text),
                                          new VLabel(QStringLiteral("–"), VText::body, &VColors::text)});
                      }
                      auto *table = new VTable(strayColumns(), std::move(rows), [acted](int) { ++*acted; }, window);
                      table->setGeometry(0, 0, 700, table->heightForWidth(700));
                      // Here the row is a widget of its own and becomes the target, so the point
                      // returned below is relative to the row and not to the table.
                      QWidget *row = table->row(1);
                      return Target{row, [row] { return QPoint(40, row->height() / 2); }};
                  }},
        StrayCase{"button_in_a_built_row",
                  [](QWidget *window, int *acted) {
                      std::vector<VTable::Row> rows;
                      VButton *pressed = nullptr;
                      for (int i = 0; i < 3; ++i) {
                          auto *button = new VButton({.label = QStringLiteral("New quote"), .onPressed = [acted] { ++*acted; }});
                          // Keeps the button of the middle row as the target. The other rows'
                          // buttons share the counter but lie away from the press.
                          if (i == 1) pressed = button;
                          rows.push_back({new VLabel(QStringLiteral("Ana"), VText::body, &VColors::text), button});
                      }
                      auto *table = new VTable(strayColumns(), std::move(rows), {}, window);
                      table->setGeometry(0, 0, 700, table->heightForWidth(700));
                      return Target{pressed, [pressed] { return pressed->rect().center(); }};
                  }},
        StrayCase{"a_button_that_opens_a_dialog",
                  [](QWidget *window, int *acted) {
                      auto *button = new VButton({.label = QStringLiteral("Role"), .onPressed = [acted] { ++*acted; }}, window);
                      // This button stands outside any table and is told to ignore stray double
                      // clicks. The cases with rows make no such call.
                      button->setIgnoresStrayDoubleClicks(true);
                      // No layout places this button, so it gets a fixed spot, well inside the 700
                      // × 400 window and with room for the cover around its centre.
                      button->setGeometry(100, 100, 160, 36);
                      return Target{button, [button] { return button->rect().center(); }};
                  }}),
    [](const ::testing::TestParamInfo<StrayCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro
