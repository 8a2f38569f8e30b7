/*
 * Tries the UI test helpers on a small form of real Qt widgets, covering lookup by object name,
 * clicks, typing, key presses, hovering and saved grabs, and judges them by the state the widgets
 * end up in.
 */
#include "tests/support/ui_harness.h"

#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// Remembers the pointer's comings and goings.
class HoverProbe : public QWidget {
public:
    bool inside = false;

protected:
    void enterEvent(QEnterEvent *) override { inside = true; }
    void leaveEvent(QEvent *) override { inside = false; }
};

class Form : public QWidget {
public:
    Form() {
        // The children are made without a parent. The layout belongs to this form, so addWidget()
        // makes them its children and they are deleted with it; the raw pointers are good as long
        // as the form lives.
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("OK"));
        button->setObjectName(QStringLiteral("ok"));
        edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("name"));
        probe = new HoverProbe;
        probe->setObjectName(QStringLiteral("probe"));
        // A plain QWidget has no size hint, so without a minimum the layout could squeeze the
        // probe until there is nothing to hover.
        probe->setMinimumSize(40, 40);
        layout->addWidget(button);
        layout->addWidget(edit);
        layout->addWidget(probe);
        resize(240, 160);
    }
    QPushButton *button;
    QLineEdit *edit;
    HoverProbe *probe;
};

TEST(UiHarness, FindsClicksTypesAndPresses) {
    Form form;
    test::showAndWait(&form);
    EXPECT_EQ(test::findByName<QLineEdit>(&form, QStringLiteral("name")), form.edit);
    // The name exists but belongs to a QPushButton. A widget of the wrong type gives null, just
    // like an unknown name.
    EXPECT_EQ(test::findByName<QLineEdit>(&form, QStringLiteral("ok")), nullptr);
    EXPECT_EQ(test::findByName(&form, QStringLiteral("missing")), nullptr);

    int clicks = 0;
    QObject::connect(form.button, &QPushButton::clicked, [&clicks] { ++clicks; });
    test::clickByName(&form, QStringLiteral("ok"));
    EXPECT_EQ(clicks, 1);

    // The text below is sent to the form, not to the edit, and still lands in the edit that has
    // the focus.
    form.edit->setFocus();
    test::typeText(&form, QStringLiteral("Arta"));
    test::pressKey(&form, Qt::Key_Backspace);
    EXPECT_EQ(form.edit->text(), QStringLiteral("Art"));
    test::pressKey(form.edit, Qt::Key_A, Qt::ControlModifier);
    // The selection shows that the modifier arrived with the key; a bare A would not select the
    // text.
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("Art"));
}

TEST(UiHarness, HoversAndLeaves) {
    Form form;
    test::showAndWait(&form);
    test::hover(form.probe);
    EXPECT_TRUE(form.probe->inside);
    test::unhover(form.probe);
    EXPECT_FALSE(form.probe->inside);
}

TEST(UiHarness, SavesGrabsUnderTheGrabFolder) {
    Form form;
    test::showAndWait(&form);
    const QString path = test::saveGrab(&form, QStringLiteral("core/ui_harness_form"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(test::grabDir()));
    // A grab is measured in device pixels: at a ratio of 2, a form of 240 by 160 gives an image of
    // 480 by 320.
    EXPECT_EQ(QImage(path).size(), form.size() * form.devicePixelRatio());
    EXPECT_TRUE(QFileInfo::exists(path));
}

} // namespace
} // namespace tesmaro
