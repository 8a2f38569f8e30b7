#pragma once

#include "features/shell/app_shell.h"

#include <QWidget>

#include <array>

namespace tesmaro {

class VAbstractButton;

// The narrow layout's bottom bar: dashboard, quotes, production and finance where the role
// shows them, then "More", in equal widths.
class ShellBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    // The modules that have an entry of their own, in order.
    static constexpr std::array<int, 4> kModules{0, 1, 3, 6};

    // `onMore` opens the drawer.
    ShellBottomBar(std::function<void()> onMore, QWidget *parent = nullptr);

    void apply(const AppShell::Config &config, const S &s);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AppShell::Config _config; // the actions read at tap time
    std::function<void()> _onMore;
    std::array<VAbstractButton *, 4> _entries{};
    VAbstractButton *_more;
};

} // namespace tesmaro
