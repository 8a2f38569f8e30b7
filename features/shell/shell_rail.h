#pragma once

#include "core/animation.h"
#include "features/shell/app_shell.h"

#include <QWidget>

#include <array>
#include <functional>

namespace tesmaro {

class _NavItem;
class BrandMark;
class Hairline;
class ThemeButton;
class NotificationBell;
class VAbstractButton;
template <typename T>
class VSegmented;

// The shell's side rail, wide (232 px) or compact (56 px): header with the mark, the search
// entry of the palette, the module entries and the block of language, profile or theme at the
// bottom. Its width moves between the two over 220 ms; its content follows the layout at once
// and is clipped by the moving edge.
class ShellRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 232;
    static constexpr int kCompactWidth = 56;
    static constexpr int kWidthMs = 220;
    static constexpr int kHeaderHeight = 56;
    static constexpr int kSearchHeight = 34;

    // `onWidth` is called on every frame of the width animation.
    explicit ShellRail(std::function<void()> onWidth, QWidget *parent = nullptr);

    // Shows the fields of `config` in the language of `s`; the width goes to that of `compact`,
    // by animation when `animate`, else at once.
    void apply(const AppShell::Config &config, const S &s, bool compact, bool animate);

    // The width shown now.
    [[nodiscard]] int shownWidth() const;
    [[nodiscard]] bool compact() const { return _compact; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeColumn();

    std::function<void()> _onWidth;
    AppShell::Config _config; // the actions read at tap time
    bool _compact = false;
    Animation _width;
    QWidget *_column;
    QWidget *_titleBlock;
    NotificationBell *_bell;
    QWidget *_searchBox; // the field with its margins
    VAbstractButton *_searchField;
    std::array<_NavItem *, 9> _items{};
    QWidget *_compactBottom;
    ThemeButton *_theme;
    QWidget *_wideBottom;
    VSegmented<Lang> *_langSwitch;
    QWidget *_profile;
    Hairline *_edge;
};

} // namespace tesmaro
