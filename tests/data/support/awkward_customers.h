#pragma once

#include "server/local/rest_tables.h"

#include <string>

namespace tesmaro::test {

// Customers of one company whose names hold every character the REST filter syntax treats
// specially, one customer with all four searched columns filled, and a namesake in another
// company (`other`, which must exist) that no search of the first may return. Besa is the newest.
inline void addAwkwardCustomers(RestTables &tables, const std::string &company, const std::string &other) {
    Json rows = Json::array();
    int minute = 0;
    const auto createdAt = [&minute] {
        return QStringLiteral("2026-03-01T08:%1:00Z").arg(++minute, 2, 10, QLatin1Char('0')).toStdString();
    };
    for (const char *name : {"Ana, Vila", "Studio \"Drita\"", "Zbritje 100%", "snake_case", "star*light",
                             "back\\slash", "A+B Dyer", "A B Dyer", "Dritare (PVC)", "Plain"}) {
        rows.push_back({{"company_id", company},
                        {"name", name},
                        {"phone", nullptr},
                        {"city", nullptr},
                        {"email", nullptr},
                        {"created_at", createdAt()}});
    }
    rows.push_back({{"company_id", company},
                    {"name", "Besa"},
                    {"phone", "+355 69 000"},
                    {"city", "Tiranë"},
                    {"email", "besa@example.al"},
                    {"created_at", createdAt()}});
    tables.insert("customers", rows);
    tables.insert("customers", {{"company_id", other}, {"name", "Ana, Vila"}});
}

} // namespace tesmaro::test
