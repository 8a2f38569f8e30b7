#pragma once

#include "features/shell/app_shell.h"

#include <QPointer>
#include <QWidget>

namespace tesmaro {

// What the narrow layout's "More" drawer lists: the company with the language codes and the
// theme button, the modules the role shows, then profile, PIN, sign-out and account deletion.
// Every entry first closes the drawer (through `drawerContext`) and then acts.
class ShellDrawer : public QWidget {
    Q_OBJECT
public:
    ShellDrawer(AppShell::Config config, QPointer<QWidget> shell, QWidget *drawerContext, QWidget *parent = nullptr);

    // The PIN entry: the signed-in user's PIN settings over `context`; nothing without a user.
    static QCoro::Task<> openPinSettings(QPointer<QWidget> context);
    // The sign-out entry: the PIN lock forgets its unlock first, so that the next sign-in of
    // this run asks for the device PIN again.
    static QCoro::Task<> signOut(std::function<QCoro::Task<>()> onSignOut);

private:
    // Closes the drawer, then runs `action`.
    void closeThen(const std::function<void()> &action);

    AppShell::Config _config;
    QPointer<QWidget> _shell;
    QPointer<QWidget> _drawerContext;
};

} // namespace tesmaro
