/*
 * Frames a body widget with navigation that suits the window's width: a bottom bar and a floating
 * bell when narrow, otherwise a rail. New values enter through setConfig, which swaps the body if
 * it differs and calls rebuild. That picks the layout, fills the navigation in use and ends in
 * placeChildren, which sets the geometries by hand, as there is no Qt layout. Showing, reparenting
 * and a language change also rebuild, while a resize does so only when it crosses a layout limit.
 */
#include "features/shell/app_shell.h"

#include "core/v_theme_x.h"
#include "features/shell/notification_bell.h"
#include "features/shell/shell_bottom_bar.h"
#include "features/shell/shell_drawer.h"
#include "features/shell/shell_rail.h"
#include "features/shell/side_drawer.h"
#include "l10n/strings_scope.h"
#include "shared/module_icons.h"

#include <QEvent>

namespace tesmaro {
namespace {

constexpr int kBellInset = 4; // the narrow layout's floating bell, from the top and right edges

} // namespace

AppShell::AppShell(Config config, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("app-shell"));
    // The callback lets the body's edge follow the rail's width. All three navigation widgets must
    // exist before setConfig, since rebuild uses them.
    _rail = new ShellRail([this] { placeChildren(); }, this);
    _bar = new ShellBottomBar([this] { openDrawer(); }, this);
    _floatingBell = new NotificationBell(this);
    _floatingBell->setObjectName(QStringLiteral("shell-floating-bell"));
    setConfig(std::move(config));
}

const AppShell::Config &AppShell::config() const { return _config; }

void AppShell::setConfig(Config config) {
    // The same pointer keeps the body as it stands, so a change of other values does not disturb
    // it.
    if (config.body != _body.data()) {
        if (_body) {
            // Later: the old body may be the very widget whose action led here.
            _body->hide();
            _body->deleteLater();
        }
        _body = config.body;
        if (_body) {
            _body->setParent(this);
            // The body goes beneath the navigation widgets, and it needs an explicit show because
            // setParent hides a widget.
            _body->lower();
            _body->show();
        }
    }
    _config = std::move(config);
    rebuild();
}

// An item's place in the list equals the number its icon is fetched by, so a new module must keep
// both in step.
std::vector<ShellItem> AppShell::_items(const S &s) {
    return {
        {ModuleIcons::of(0), s.mDashboard()},
        {ModuleIcons::of(1), s.mQuotes()},
        {ModuleIcons::of(2), s.mCustomers()},
        {ModuleIcons::of(3), s.mProduction()},
        {ModuleIcons::of(4), s.mStock()},
        {ModuleIcons::of(5), s.mField()},
        {ModuleIcons::of(6), s.mFinance()},
        {ModuleIcons::of(7), s.mCatalog()},
        {ModuleIcons::of(8), s.t(QStringLiteral("Ekipi"), QStringLiteral("Team"), QStringLiteral("Tim"))},
    };
}

AppShell::Layout AppShell::layoutFor(int width) {
    if (width < kNarrowBelow) {
        return Layout::Narrow;
    }
    return width < kWideFrom ? Layout::Compact : Layout::Wide;
}

int AppShell::railWidth() const { return _layout == Layout::Narrow ? 0 : _rail->shownWidth(); }

void AppShell::rebuild() {
    // The window's width decides, not the shell's own, which can be smaller.
    const Layout next = layoutFor(window()->width());
    // Only a change between the two rails on screen moves the edge; a shell not yet shown and a
    // rail that comes back from the narrow layout take their width at once.
    const bool animate = isVisible() && _layout != Layout::Narrow && next != Layout::Narrow;
    _layout = next;
    const S s = StringsX::s(this);
    // Only the navigation about to be seen gets the new values, before it is made visible. The
    // other one catches up here when the layout changes to it.
    if (_layout == Layout::Narrow) {
        _bar->apply(_config, s);
    } else {
        _rail->apply(_config, s, _layout == Layout::Compact, animate);
    }
    _rail->setVisible(_layout != Layout::Narrow);
    _bar->setVisible(_layout == Layout::Narrow);
    _floatingBell->setVisible(_layout == Layout::Narrow);
    placeChildren();
}

void AppShell::placeChildren() {
    const int w = width();
    const int h = height();
    if (_layout == Layout::Narrow) {
        // Negative when the shell is lower than the bar; the body's height is then held at 0.
        const int barTop = h - ShellBottomBar::kHeight;
        if (_body) {
            _body->setGeometry(0, 0, w, std::max(0, barTop));
        }
        _bar->setGeometry(0, barTop, w, ShellBottomBar::kHeight);
        const QSize bell = _floatingBell->sizeHint();
        _floatingBell->setGeometry(w - kBellInset - bell.width(), kBellInset, bell.width(), bell.height());
        // The bell overlaps the body and must stay above it.
        _floatingBell->raise();
        return;
    }
    // A shell narrower than the rail gives it the full width and leaves the body 0.
    const int rail = std::min(w, _rail->shownWidth());
    _rail->setGeometry(0, 0, rail, h);
    if (_body) {
        _body->setGeometry(rail, 0, std::max(0, w - rail), h);
    }
}

void AppShell::openDrawer() {
    QPointer<QWidget> shell(this);
    // The drawer works on a copy, so a later setConfig does not alter an open one. The guarded
    // pointer covers a shell deleted meanwhile.
    Config config = _config;
    showSideDrawer(this, VThemeX::v().surface, [shell, config](QWidget *drawerContext) -> QWidget * {
        return new ShellDrawer(config, shell, drawerContext);
    });
}

void AppShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const Layout next = layoutFor(window()->width());
    if (next != _layout) {
        rebuild();
    } else {
        placeChildren();
    }
}

void AppShell::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        rebuild();
    }
    QWidget::changeEvent(event);
}

bool AppShell::event(QEvent *event) {
    // A new parent may bring another language and another window, whose width decides the
    // layout; showing settles both.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        rebuild();
    }
    return QWidget::event(event);
}

} // namespace tesmaro
