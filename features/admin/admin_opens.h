#pragma once

#include "engine/json.h"
#include "shared/v_icon.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace tesmaro {

// The app opens of the console as lines: device icon, e-mail, company, device text and time.
class AdminOpens : public QWidget {
    Q_OBJECT
public:
    // The word that the program's own requests carry in their user agent.
    static constexpr const char *kAppMark = "tesmaro";

    AdminOpens(const std::vector<Json> &rows, QWidget *parent = nullptr);

    // "sot 09:05", "dje 23:59" (the previous calendar day) or "03.03.26 14:05"; "–" for none.
    [[nodiscard]] static QString stamp(const std::optional<QDateTime> &time, const QDateTime &now);
    [[nodiscard]] static QString device(const QString &platform, const QString &userAgent);
    [[nodiscard]] static VIcon icon(const QString &platform, const QString &userAgent);
};

} // namespace tesmaro
