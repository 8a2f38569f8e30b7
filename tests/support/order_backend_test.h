#pragma once

#include "data/records/item_meta.h"
#include "engine/design.h"
#include "tests/support/await_task.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/quote_backend.h"

#include <string>
#include <vector>

namespace tesmaro::test {

// Production orders made as the program makes them: a quote with positions, turned into an
// order by `quote_to_order`, which adds the order's positions and one unit per piece.
class OrderBackendTest : public CompanyBackendTest {
protected:
    struct Position {
        Design design;
        int qty = 1;
        std::string name = "Window";
        std::string system = "";
    };

    // The order of a new quote `quoteNumber` with these positions (P1, P2, … in order); its id.
    QString addOrder(const std::string &quoteNumber, const std::vector<Position> &positions,
                     const Json &customerId = Json()) {
        const Json quote = addQuote(quoteNumber, "accepted", customerId);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const Position &position = positions[i];
            Json design = position.design.toJson();
            design["meta"] = ItemMeta{.system = position.system, .glass = "", .colorIn = "", .colorOut = "", .kind = "window"}
                                 .toJson();
            backend.tables().insert(QStringLiteral("quote_items"),
                                    {{"quote_id", quote["id"]},  {"company_id", cid},       {"kind", "window"},
                                     {"name", position.name},    {"qty", position.qty},     {"design", design},
                                     {"unit_price", 100},        {"extras", Json::array()}, {"position", "P" + std::to_string(i + 1)},
                                     {"sort", static_cast<int>(i)}});
        }
        return awaitTask(repo.quoteToOrder(QString::fromStdString(quote["id"].get<std::string>())));
    }

    // Sets columns the backend keeps (status, due date, creation time) on a stored order.
    void setOrder(const QString &id, const Json &values) {
        backend.tables().update(QStringLiteral("orders"), QStringLiteral("id"), Json(id.toStdString()), values);
    }

    QuoteBackend quotes{backend};
};

} // namespace tesmaro::test
