/*
 * Checks a push button and a key cap, first as plain data and then as painted widgets. Functions
 * that turn a kind and a palette into colours are run against tables of hex strings. The
 * interactive tests put a button on a coloured page, show it, send pointer or key events and step
 * a hand-driven animation clock between grabs, so the colours read do not hang on real time. The
 * clock is set up first, and the page is shown before a pixel is read or a click sent. The layout
 * tests compare size hints without showing a window.
 */
#include "shared/v_button.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/kbd.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace tesmaro {
namespace {

// A page in the palette's background around the buttons, so that grabbed pixels are opaque.
class Backdrop : public QWidget {
public:
    Backdrop() {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        resize(240, 80);
    }
    // Adding to the layout makes the page the widget's parent and so its owner: the tests create
    // buttons with new and do not delete them.
    void add(QWidget *w) { layout()->addWidget(w); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().bg); }
};

struct LookCase {
    VButtonKind kind;
    bool dark;
    const char *rest;  // background, caption, border
    const char *hover; // background under the pointer
};

// There is no default label, so a compiler that checks enum switches can report a kind added
// later. Ghost leaves the switch for the last return, which gives every path a value.
const char *kindName(VButtonKind kind) {
    switch (kind) {
    case VButtonKind::primary:
        return "primary";
    case VButtonKind::accent:
        return "accent";
    case VButtonKind::secondary:
        return "secondary";
    case VButtonKind::ghost:
        break;
    }
    return "ghost";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const LookCase &c, std::ostream *os) {
    *os << kindName(c.kind) << (c.dark ? " dark" : " light");
}

// QColor::name() drops the alpha, so a fully transparent colour would read like an opaque one; it
// is written as "none" instead.
QString lookText(const VButton::Look &look) {
    const auto name = [](const QColor &c) { return c.alpha() == 0 ? QStringLiteral("none") : c.name(); };
    return name(look.background) + QLatin1Char(' ') + name(look.foreground) + QLatin1Char(' ') + name(look.border);
}

class VButtonLooks : public ::testing::TestWithParam<LookCase> {};

// The hover fills are the palette colours moved 12 % of the way to white (light) or black
// (dark), worked out by hand: 0x17 + 0.12 × (0xFF − 0x17) = 50.8 → 0x33, and so on.
TEST_P(VButtonLooks, FollowTheKindAndThePalette) {
    const LookCase &c = GetParam();
    const VColors &p = c.dark ? VColors::darkPalette() : VColors::lightPalette();
    EXPECT_EQ(lookText(VButton::restLook(c.kind, p, true)).toStdString(), c.rest);
    EXPECT_EQ(VButton::hoverLook(c.kind, p, true).background.name().toStdString(), c.hover);
    // Disabled: one look, under the pointer too.
    const VButton::Look disabled = VButton::hoverLook(c.kind, p, false);
    // These two hold for every kind, even for ghost, which at rest has neither a fill nor a
    // border.
    EXPECT_EQ(disabled.background, p.sunken);
    EXPECT_EQ(disabled.border, p.line);
}

// Secondary and ghost stand outside the 12 % rule: white moved toward white would stay #ffffff,
// but the light secondary is expected to turn #ece9e2, the same fill as ghost.
INSTANTIATE_TEST_SUITE_P(Kinds, VButtonLooks,
                         ::testing::Values(LookCase{VButtonKind::primary, false, "#17181a #ffffff #17181a", "#333435"},
                                           LookCase{VButtonKind::primary, true, "#eceae4 #0f1011 #eceae4", "#d0cec9"},
                                           LookCase{VButtonKind::accent, false, "#c2410c #ffffff #c2410c", "#c95829"},
                                           LookCase{VButtonKind::accent, true, "#ff6b35 #0f1011 #ff6b35", "#e05e2f"},
                                           LookCase{VButtonKind::secondary, false, "#ffffff #17181a #c9c4b8",
                                                    "#ece9e2"},
                                           LookCase{VButtonKind::secondary, true, "#1e2023 #eceae4 #3a3d42", "#0a0b0c"},
                                           LookCase{VButtonKind::ghost, false, "none #54565b none", "#ece9e2"},
                                           LookCase{VButtonKind::ghost, true, "none #a3a29c none", "#0a0b0c"}));

// The point is in logical pixels and the grabbed image in device pixels, hence the factor: at a
// ratio of 2, (4, 18) is read at (8, 36).
QColor pixelAt(QWidget *w, QPoint at) {
    return w->grab().toImage().pixelColor(at * w->devicePixelRatio());
}

// Compares channel by channel and ignores alpha. With the default tolerance 0x17 matches 0x19 but
// not 0x1a, which absorbs rounding in the blend.
bool near(const QColor &a, const QColor &b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(VButton, PrimaryUnderThePointerLightensTowardWhite) {
    // Declared before the page, so it is there before the button is made and is destroyed after
    // it.
    test::ManualAnimationDriver driver;
    Backdrop page;
    int presses = 0;
    auto *button = new VButton({.label = QStringLiteral("Save"), .onPressed = [&presses] { ++presses; }});
    page.add(button);
    test::showAndWait(&page);
    const QPoint inside(4, button->height() / 2); // in the padding, clear of the caption
    EXPECT_TRUE(near(pixelAt(button, inside), QColor(0x17, 0x18, 0x1a)));
    test::hover(button);
    driver.advance(70);
    const QColor halfway = pixelAt(button, inside);
    // Both bounds are strict: a fill that jumped straight to its end, or had not started, fails.
    // The next 70 make 140 in all, by which time the fade must have arrived.
    EXPECT_GT(halfway.red(), 0x17);
    EXPECT_LT(halfway.red(), 0x33);
    driver.advance(70);
    EXPECT_TRUE(near(pixelAt(button, inside), QColor(0x33, 0x34, 0x35)))
        << pixelAt(button, inside).name().toStdString();
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    test::unhover(button);
    driver.finish();
    EXPECT_TRUE(near(pixelAt(button, inside), QColor(0x17, 0x18, 0x1a)));
}

TEST(VButton, WithoutAnActionKeepsTheSunkenFillUnderThePointer) {
    test::ManualAnimationDriver driver;
    Backdrop page;
    auto *button = new VButton({.label = QStringLiteral("Save"), .kind = VButtonKind::secondary});
    page.add(button);
    test::showAndWait(&page);
    EXPECT_FALSE(button->enabled());
    const QPoint inside(4, button->height() / 2);
    const QColor before = pixelAt(button, inside);
    test::hover(button);
    driver.advance(200);
    EXPECT_EQ(pixelAt(button, inside), before);
    // The look holds the full sunken colour; the half opacity comes in only when painting, so the
    // grabbed pixel differs from it.
    EXPECT_EQ(button->currentLook().background, VColors::lightPalette().sunken);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    // Drawn at half opacity: sunken half over the page.
    const VColors &p = VColors::lightPalette();
    EXPECT_TRUE(near(before, VPaint::mix(p.bg, p.sunken, 0.5))) << before.name().toStdString();
}

TEST(VButton, BusyShowsTheSpinnerAndIgnoresTaps) {
    test::ManualAnimationDriver driver;
    Backdrop page;
    int presses = 0;
    // An action is given, so being busy is the one thing that disables this button. Designated
    // initialisers must keep the order in which the fields are declared.
    auto *button = new VButton({.label = QStringLiteral("Save"),
                                .onPressed = [&presses] { ++presses; },
                                .kind = VButtonKind::accent,
                                .icon = VIcons::check(),
                                .busy = true});
    page.add(button);
    test::showAndWait(&page);
    EXPECT_FALSE(button->enabled());
    test::click(button);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    // The spinner turns: two moments look different.
    const QImage first = button->grab().toImage();
    // The step must not be a whole number of turns, or the two pictures would be equal.
    driver.advance(300);
    EXPECT_NE(button->grab().toImage(), first);
    test::saveGrab(&page, QStringLiteral("shared/button_busy"));

    button->setBusy(false);
    test::click(button);
    // One, not two: the click made while busy was dropped and not kept for later.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

TEST(VButton, ATapCompletesOnlyOnTheButton) {
    test::ManualAnimationDriver driver;
    Backdrop page;
    int presses = 0;
    auto *button = new VButton({.label = QStringLiteral("Save"), .onPressed = [&presses] { ++presses; }});
    page.add(button);
    test::showAndWait(&page);

    test::press(button);
    EXPECT_TRUE(button->state().pressed);
    driver.advance(80);
    // An exact comparison works only once the animation has reached its end value, so 80 must
    // cover the whole shrink.
    EXPECT_DOUBLE_EQ(button->currentScale(), 0.98);
    test::release(button);
    // Counted right at the release, before the clock moves on: the action does not wait for the
    // button to grow back.
    EXPECT_EQ(presses, 1);
    driver.advance(80);
    EXPECT_DOUBLE_EQ(button->currentScale(), 1.0);

    // Going down on the button and up outside it cancels the tap.
    test::press(button);
    // The move comes first, so the pointer has already left the button when the release arrives.
    QTest::mouseMove(button, QPoint(button->width() + 20, 5));
    test::release(button, QPoint(button->width() + 20, 5));
    EXPECT_FALSE(button->state().pressed);
    EXPECT_EQ(presses, 1);

    // The keyboard presses it too.
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
}

TEST(VButton, LaysOutIconCaptionAndKeyCap) {
    const QString caption = QStringLiteral("Search");
    const double text = VPaint::textWidth(VText::weight(VText::body, 500), caption);
    VButton plain({.label = caption, .onPressed = [] {}});
    // The 28 px are the room beside the content, left and right together. A caption 45.3 px wide
    // gives 46 + 28 = 74, and with the 16 px icon and its 8 px gap 70 + 28 = 98.
    EXPECT_EQ(plain.sizeHint(), QSize(static_cast<int>(std::ceil(text)) + 28, 36));
    VButton withIcon({.label = caption, .onPressed = [] {}, .icon = VIcons::search(), .height = 44});
    EXPECT_EQ(withIcon.sizeHint(), QSize(static_cast<int>(std::ceil(16 + 8 + text)) + 28, 44));
    VButton withCap({.label = caption, .onPressed = [] {}, .shortcut = QStringLiteral("⌘K")});
    // The sum is rounded up once, not part by part: 45.3 + 8 + 20.4 = 73.7 gives 74, while
    // rounding each part first would give 75.
    EXPECT_EQ(withCap.sizeHint().width(),
              static_cast<int>(std::ceil(text + 8 + Kbd::sizeFor(QStringLiteral("⌘K")).width())) + 28);
    VButton expanded({.label = caption, .onPressed = [] {}, .expand = true});
    EXPECT_EQ(expanded.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(plain.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(VButton, CaptionIsGeistMedium) {
    // QFontInfo tells which font was really matched, not the one asked for, so a silent fallback
    // to another family fails here.
    const QFontInfo info(VPaint::font(VText::weight(VText::body, 500)));
    EXPECT_EQ(info.family(), QStringLiteral("Geist"));
    EXPECT_EQ(info.styleName(), QStringLiteral("Medium"));
}

struct CapCase {
    bool dark;
    bool inverted;
    const char *text; // #aarrggbb
    const char *border;
};

void PrintTo(const CapCase &c, std::ostream *os) {
    *os << (c.dark ? "dark" : "light") << (c.inverted ? " inverted" : "");
}

class KbdColours : public ::testing::TestWithParam<CapCase> {};

TEST_P(KbdColours, FollowThePaletteAndInversion) {
    const CapCase &c = GetParam();
    const VColors &p = c.dark ? VColors::darkPalette() : VColors::lightPalette();
    EXPECT_EQ(Kbd::textColor(p, c.inverted).name(QColor::HexArgb).toStdString(), c.text);
    // Alpha is part of the text because inversion changes it: 0.4 × 255 = 102 is 0x66, and for the
    // caption 0.7 × 255 = 178.5 rounds to 179, 0xb3.
    EXPECT_EQ(Kbd::borderColor(p, c.inverted).name(QColor::HexArgb).toStdString(), c.border);
}

// Opacity 0.7 is alpha 0xb3 and 0.4 is 0x66.
INSTANTIATE_TEST_SUITE_P(Caps, KbdColours,
                         ::testing::Values(CapCase{false, false, "#ff6b6d72", "#666b6d72"},
                                           CapCase{true, false, "#ff83827d", "#6683827d"},
                                           CapCase{false, true, "#b3ffffff", "#66ffffff"},
                                           CapCase{true, true, "#b30f1011", "#660f1011"}));

TEST(Kbd, IsAsBigAsItsTextAndPadding) {
    const QSizeF size = Kbd::sizeFor(QStringLiteral("Esc"));
    // 10.5 px text on 14 px lines, 5 and 1 px padding, a 1 px border.
    EXPECT_DOUBLE_EQ(size.height(), 14 + 2 * (1 + 1));
    // The 12 px are both sides of padding and border, 2 × (5 + 1).
    EXPECT_NEAR(size.width(), VPaint::textWidth(VText::numS.withSize(10.5), QStringLiteral("Esc")) + 12, 1e-9);
}

} // namespace
} // namespace tesmaro
