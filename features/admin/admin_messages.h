#pragma once

#include "engine/json.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace tesmaro {

// The messages section: write to all companies by e-mail or push, to typed addresses, and the
// list of messages sent.
class AdminMessages : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::vector<Json> companies;
        std::vector<Json> messages;
        std::function<void()> onEmailAll;
        std::function<void()> onPushAll;
        std::function<void()> onWrite;
        bool busy = false; // a send to all companies runs
    };

    explicit AdminMessages(Config config, QWidget *parent = nullptr);

    // While a send to all companies runs, its buttons are off.
    void setBusy(bool busy);

private:
    bool _hasCompanies = false;
    std::vector<QWidget *> _toAll;
};

} // namespace tesmaro
