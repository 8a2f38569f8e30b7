/*
 * Holds an old and a new theme and shows one of them, chosen by how far the switch animation has
 * run. Each frame compares the palette in effect with the last applied one, so widgets are updated
 * when it flips, not on every frame.
 */
#include "core/theme_controller.h"

#include <QApplication>
#include <QWidget>

namespace tesmaro {

ThemeController::ThemeController()
    : _from(buildTheme(VColors::lightPalette())), _to(_from), _switch(this, [this] { onFrame(); }, 1.0),
      _applied(_to.v) {}

ThemeController &ThemeController::instance() {
    static ThemeController controller;
    return controller;
}

bool ThemeController::showingTarget() const {
    // lerp returns a reference to one of its arguments, so the address tells which side won even
    // when both palettes are equal.
    return &VColors::lerp(_from.v, &_to.v, _switch.value()) == &_to.v;
}

VColors ThemeController::palette() const { return showingTarget() ? _to.v : _from.v; }

AppTheme ThemeController::theme() const { return showingTarget() ? _to : _from; }

void ThemeController::setPalette(const VColors &palette, bool animate) {
    if (!animate) {
        _to = buildTheme(palette);
        _from = _to;
        _switch.set(1.0);
        apply();
        return;
    }
    if (palette == _to.v) {
        return;
    }
    // A change during a change starts from what is on screen now.
    _from = theme();
    // Must follow the line above, since theme() may still return the old _to.
    _to = buildTheme(palette);
    _switch.start(0.0, 1.0, kSwitchMs);
}

void ThemeController::onFrame() {
    if (palette() != _applied) {
        apply();
    }
}

void ThemeController::apply() {
    const AppTheme shown = theme();
    _applied = shown.v;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr) {
        QApplication::setPalette(shown.qPalette());
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            window->update();
        }
    }
    Q_EMIT paletteChanged();
}

} // namespace tesmaro
