#pragma once

#include "engine/json.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tesmaro {

// What the console's sections ask of the console: its two send actions, the detail of a
// company, and a word that its state changed (the top bar then shows the time anew).
struct AdminActions {
    // What the e-mail form opens with besides the body.
    struct Prefill {
        QString subject = {};
        QString button = {};
        QString link = {};
    };

    std::function<void(QStringList emails, QString audience, QString body, Prefill prefill)> email;
    std::function<void(QStringList companies, QString audience)> push;
    std::function<void(Json row)> openCompany;
    std::function<void()> touched;
};

} // namespace tesmaro
