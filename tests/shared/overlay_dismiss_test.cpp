// Layers whose content holds them open: no dismissal by a tap on the dim, and none by Escape
// while the content says so, wherever the focus was left.
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "tests/support/ui_harness.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro::test {
namespace {

class OverlayDismissTest : public ::testing::Test {
protected:
    void SetUp() override {
        navigator = std::make_unique<Navigator>();
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        field = new QLineEdit;
        layout->addWidget(field);
        navigator->setPage(page);
        navigator->resize(800, 600);
        showAndWait(navigator.get());
        navigator->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
    }

    // Opens a layer with a small content, held open while `held` is set.
    OverlayLayer *openHeld(bool dismissOnTap) {
        auto *content = new QWidget;
        content->setFixedSize(200, 100);
        OverlayLayer::Options options;
        options.dismissOnTap = dismissOnTap;
        options.dismissible = [this] { return !held; };
        auto *layer = new OverlayLayer(content, options);
        navigator->open(layer);
        processEvents();
        return layer;
    }

    std::unique_ptr<Navigator> navigator;
    QLineEdit *field = nullptr;
    bool held = false;
};

TEST_F(OverlayDismissTest, ATapOnTheDimLeavesALayerThatKeepsItselfOpen) {
    OverlayLayer *layer = openHeld(false);
    click(layer, QPoint(5, 5));
    processEvents();
    EXPECT_FALSE(layer->finished());
    pressKey(layer, Qt::Key_Escape);
    EXPECT_TRUE(layer->finished());
}

TEST_F(OverlayDismissTest, EscapeWaitsWhileTheContentHoldsTheLayer) {
    OverlayLayer *layer = openHeld(true);
    held = true;
    pressKey(layer, Qt::Key_Escape);
    // With the focus left on the page below, the navigator asks the layer too.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    click(layer, QPoint(5, 5));
    processEvents();
    EXPECT_FALSE(layer->finished());
    held = false;
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(layer->finished());
}

} // namespace
} // namespace tesmaro::test
