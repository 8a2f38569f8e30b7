#pragma once

#include "app/company.h"
#include "data/repo.h"
#include "l10n/lang.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

namespace tesmaro {

class AppSession;
class VButton;
class VLabel;

// The only screen of a field worker: the company's name with a language menu and a more menu
// (sign out, leaving the company, delete account) over the worker's measurements.
class FieldWorkerHome : public QWidget {
    Q_OBJECT
public:
    using AsyncAction = std::function<QCoro::Task<>()>;
    struct Config {
        AsyncAction onDeleteAccount;
        Repo repo;
        Company company;
        AsyncAction onSignOut;
        Lang lang = Lang::sq;
        std::function<void(Lang)> onLang;
        // Leaves the company through it, as the profile does; none: no "Leave".
        QPointer<AppSession> session = {};
    };

    explicit FieldWorkerHome(Config config, QWidget *parent = nullptr);

    [[nodiscard]] VButton *langButton() const { return _langButton; }
    [[nodiscard]] QWidget *moreButton() const { return _moreButton; }
    // The menus as the buttons open them; they answer once the menu closed.
    QCoro::Task<> openLangMenu();
    QCoro::Task<> openMoreMenu();
    // "Leave": the profile's confirmation, then the session moves to the next company or to the
    // company set-up. One at a time.
    QCoro::Task<> leave();
    [[nodiscard]] bool leaving() const { return _leaving; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Config _config;
    VButton *_langButton;
    QWidget *_moreButton;
    bool _leaving = false;
};

} // namespace tesmaro
