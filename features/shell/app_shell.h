#pragma once

#include "features/shell/shell_item.h"
#include "l10n/lang.h"
#include "l10n/s.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tesmaro {

class ShellRail;
class ShellBottomBar;
class NotificationBell;

// The frame around the company's working screens: navigation between the modules the role
// may see, the bell, the palette's entry, language, theme, profile, PIN and sign-out. It owns
// no data; every value and action comes from the root through Config. Below 760 px of window
// width it shows a bottom bar with a "More" drawer, from 760 px a compact rail, from 1100 px
// the wide rail.
class AppShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 760;
    static constexpr int kWideFrom = 1100;

    struct Config {
        std::function<void()> onProfile;
        QString userName;
        std::function<void()> onPalette;
        std::function<QCoro::Task<>()> onSignOut;
        std::function<QCoro::Task<>()> onDeleteAccount;
        QSet<int> hiddenModules;
        int moduleIndex = 0;
        std::function<void(int)> onGo;
        QWidget *body = nullptr; // the shell takes it; a different pointer replaces (and deletes) the old body
        Lang lang = Lang::sq;
        std::function<void(Lang)> onLang;
        bool dark = false;
        std::function<void(bool)> onDark;
        QString companyName;
    };

    enum class Layout { Narrow, Compact, Wide };

    explicit AppShell(Config config, QWidget *parent = nullptr);
    // The root's rebuild: new field values; the rail's width animation and hover states carry on.
    void setConfig(Config config);
    [[nodiscard]] const Config &config() const;
    [[nodiscard]] static std::vector<ShellItem> _items(const S &s);

    // The layout for a window `width` px wide.
    [[nodiscard]] static Layout layoutFor(int width);
    [[nodiscard]] Layout layout() const { return _layout; }
    // The rail's width as shown now (it moves during the width animation); 0 in the narrow layout.
    [[nodiscard]] int railWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    void placeChildren();
    void openDrawer();

    Config _config;
    Layout _layout = Layout::Narrow;
    QPointer<QWidget> _body;
    ShellRail *_rail;
    ShellBottomBar *_bar;
    NotificationBell *_floatingBell;
};

} // namespace tesmaro
