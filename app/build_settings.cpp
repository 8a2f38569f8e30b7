/*
 * Reads settings from the environment at each call, without caching, and falls back on the
 * constants of build_config.h. The build id, and the user agent made from it, come from the build
 * alone.
 */
#include "app/build_settings.h"

#include "build_config.h"

#include <QByteArray>

namespace tesmaro {
namespace {

QString fromEnvironment(const char *name, const char *fallback) {
    // qgetenv gives an empty array for an unset variable and for an empty one, so an empty
    // variable cannot blank out the build's value.
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromUtf8(value);
}

} // namespace

QString BuildSettings::backendUrl() { return fromEnvironment("TESMARO_BACKEND_URL", build::kBackendUrl); }
QString BuildSettings::backendKey() { return fromEnvironment("TESMARO_BACKEND_KEY", build::kBackendKey); }
QString BuildSettings::webAppUrl() { return fromEnvironment("TESMARO_WEB_APP_URL", build::kWebAppUrl); }
QString BuildSettings::supportEmail() { return fromEnvironment("TESMARO_SUPPORT_EMAIL", build::kSupportEmail); }
QString BuildSettings::pinPepper() { return fromEnvironment("TESMARO_PIN_PEPPER", build::kPinPepper); }
QString BuildSettings::buildId() { return QString::fromUtf8(build::kBuildId); }
QString BuildSettings::userAgent() { return QStringLiteral("Tesmaro/") + buildId(); }

std::chrono::milliseconds BuildSettings::statementLimit() {
    bool ok = false;
    // Text after the number makes the conversion fail: "5000" gives 5000 ms, while "5s", "0" and
    // "-1" keep the build's limit.
    const qlonglong ms = qgetenv("TESMARO_STATEMENT_LIMIT_MS").toLongLong(&ok);
    return std::chrono::milliseconds(ok && ms > 0 ? ms : build::kStatementLimitMs);
}

} // namespace tesmaro
