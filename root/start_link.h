#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace tesmaro {

// The program's one optional argument: a link to the web app or "tesmaro://open" with a query
// ("?oferta=TOKEN&lang=de"), read into the root view's start parameters ("oferta", "signup",
// "lang", "theme"; others are left out). A quote token holds only letters, digits, "-" and "_",
// at most 128 of them; a link with another token, or one that is neither form, is refused as a
// whole and the program starts as without it. A refusal never repeats the link: its token opens
// a quote to whoever holds it.
struct StartLink {
    using Params = QMap<QString, QString>;

    static constexpr int kMaxToken = 128;

    Params params;
    bool refused = false;

    // `webApp` is the web app's address; only its scheme and host are compared.
    [[nodiscard]] static StartLink parse(const QString &link, const QString &webApp);
    [[nodiscard]] static bool validToken(const QString &token);
};

} // namespace tesmaro
