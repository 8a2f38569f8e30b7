#pragma once

#include "l10n/s.h"

#include <QString>

namespace tesmaro {

// The customer portal's own wordings in all six languages: Italian and French where they are
// written here, else through the dictionary keyed by the German wording, else English.
struct PortalTexts {
    // Position cards and the 3-D viewer.
    [[nodiscard]] static QString insulation(const S &s);
    [[nodiscard]] static QString shutter(const S &s);
    [[nodiscard]] static QString operation(const S &s);
    [[nodiscard]] static QString extensionProfile(const S &s);
    [[nodiscard]] static QString extra(const S &s);
    [[nodiscard]] static QString dragToRotate(const S &s);
    [[nodiscard]] static QString openSashes(const S &s);
    [[nodiscard]] static QString closeSashes(const S &s);

    // The page.
    [[nodiscard]] static QString notFoundTitle(const S &s);
    [[nodiscard]] static QString notFoundBody(const S &s);
    [[nodiscard]] static QString declinedNotice(const S &s);
    [[nodiscard]] static QString expiredNotice(const S &s);
    [[nodiscard]] static QString yourQuote(const S &s);
    [[nodiscard]] static QString quoteFor(const S &s, const QString &customer);
    // "incl. VAT 8,1%" from the rate's text.
    [[nodiscard]] static QString inclVat(const S &s, const QString &rate);
    [[nodiscard]] static QString withoutVat(const S &s);
    [[nodiscard]] static QString accepted(const S &s);
    [[nodiscard]] static QString anyQuestions(const S &s);
    [[nodiscard]] static QString decline(const S &s);
    [[nodiscard]] static QString accept(const S &s);
    [[nodiscard]] static QString acceptQuote(const S &s);
    [[nodiscard]] static QString declineQuote(const S &s);
    [[nodiscard]] static QString declineWhy(const S &s);
    [[nodiscard]] static QString reason(const S &s);
    // A reply went through but the page could not load the quote again.
    [[nodiscard]] static QString savedNotRefreshed(const S &s);

    // The accept dialog and the portal's toasts.
    [[nodiscard]] static QString fullName(const S &s);
    [[nodiscard]] static QString signature(const S &s);
    [[nodiscard]] static QString clear(const S &s);
    [[nodiscard]] static QString padHint(const S &s);
    // "By signing you accept quote " + number + " with the price and terms shown."
    [[nodiscard]] static QString statement(const S &s, const QString &number);
    [[nodiscard]] static QString cancel(const S &s);
    [[nodiscard]] static QString acceptAndSign(const S &s);
    [[nodiscard]] static QString enterName(const S &s);
    [[nodiscard]] static QString signInBox(const S &s);
    [[nodiscard]] static QString expired(const S &s);
    [[nodiscard]] static QString notOpen(const S &s);
    [[nodiscard]] static QString somethingWrong(const S &s);
    [[nodiscard]] static QString thanks(const S &s);
};

} // namespace tesmaro
