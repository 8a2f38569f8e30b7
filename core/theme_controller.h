#pragma once

#include "core/animation.h"
#include "core/app_theme.h"
#include "core/v_colors.h"

#include <QObject>

namespace tesmaro {

// The application theme in effect, one per process. The root view sets the light or the dark
// palette; a change animates over 200 ms, during which the old palette stays in effect until
// half-way and the new one takes over at once from there (palettes are never blended).
class ThemeController : public QObject {
    Q_OBJECT
public:
    static constexpr int kSwitchMs = 200;

    [[nodiscard]] static ThemeController &instance();

    // Makes `palette` the theme's palette, animated unless `animate` is false.
    void setPalette(const VColors &palette, bool animate = true);

    // The palette and the theme in effect now.
    [[nodiscard]] VColors palette() const;
    [[nodiscard]] AppTheme theme() const;
    // The palette the theme is heading for.
    [[nodiscard]] const VColors &target() const { return _to.v; }
    // The time share of the running change, 1 when none runs.
    [[nodiscard]] double fraction() const { return _switch.value(); }

Q_SIGNALS:
    // The palette in effect changed; every top-level window was asked to repaint.
    void paletteChanged();

private:
    ThemeController();
    [[nodiscard]] bool showingTarget() const;
    void onFrame();
    void apply();

    AppTheme _from;
    AppTheme _to;
    Animation _switch;
    VColors _applied;
};

} // namespace tesmaro
