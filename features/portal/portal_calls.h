#pragma once

#include "engine/format_error.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

namespace tesmaro {

// The customer portal's three remote procedures. Nobody signs in to the portal: each call
// carries only the publishable key, also when the program holds a stored sign-in of a company
// user, so that the backend sees an anonymous customer. Failures are raised as the backend
// client raises them.
class PortalCalls {
public:
    // The portal payload of the quote with the public token, or null when nothing is found.
    [[nodiscard]] static QCoro::Task<Json> quote(QString token);
    // Declines with the reason (trimmed by the caller; may be empty).
    [[nodiscard]] static QCoro::Task<Json> decline(QString token, QString reason);
    // Accepts with the name (trimmed by the caller) and the signature's PNG.
    [[nodiscard]] static QCoro::Task<Json> accept(QString token, QString name, QByteArray signaturePng);

    // Sends one procedure call with the key as the bearer.
    [[nodiscard]] static QCoro::Task<Json> call(QString name, Json params);
};

} // namespace tesmaro
