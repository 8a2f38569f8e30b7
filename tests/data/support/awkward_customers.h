#pragma once

#include "tests/support/rest_tables.h"

namespace tesmaro::test {

// Customers of company c-1 whose names hold every character the REST filter syntax treats
// specially, one customer with all four searched columns filled, and a namesake in company c-2
// that no search of c-1 may return.
inline void addAwkwardCustomers(RestTables &tables) {
    for (const char *name : {"Ana, Vila", "Studio \"Drita\"", "Zbritje 100%", "snake_case", "star*light",
                             "back\\slash", "A+B Dyer", "A B Dyer", "Dritare (PVC)", "Plain"}) {
        tables.insert("customers", {{"company_id", "c-1"}, {"name", name}});
    }
    tables.insert("customers", {{"company_id", "c-1"},
                                {"name", "Besa"},
                                {"phone", "+355 69 000"},
                                {"city", "Tiranë"},
                                {"email", "besa@example.al"}});
    tables.insert("customers", {{"company_id", "c-2"}, {"name", "Ana, Vila"}});
}

} // namespace tesmaro::test
