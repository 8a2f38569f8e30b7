/*
 * Checks how the head rows of quotes and orders are read, including the customer embedded under
 * "customers". The tests start from a small valid row and look at defaults, full reads and
 * failures. Timestamps are compared as instants, while columns with a date alone stand for
 * midnight in local time. A bad value raises RecordError with the path of its key, and one bad row
 * fails a whole list.
 */
#include "data/records/order_row.h"
#include "data/records/quote_row.h"
#include "data/records/read_records.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// The small row the tests build on. total is an integer on purpose, to show that it is accepted
// for a double.
Json quoteRow() {
    return Json::parse(R"({
        "id": "3f1c0d5e-0000-4000-8000-000000000001",
        "number": "2024-0017",
        "status": "sent",
        "created_at": "2024-03-04T09:15:00.250+00:00",
        "total": 100
    })");
}

TEST(QuoteRow, MissingOptionalKeysTakeTheirDefaults) {
    const auto quote = QuoteRow::fromJson(quoteRow());
    EXPECT_EQ(quote.id, "3f1c0d5e-0000-4000-8000-000000000001");
    EXPECT_EQ(quote.number, "2024-0017");
    EXPECT_EQ(quote.status, "sent");
    EXPECT_EQ(quote.publicToken, "");
    EXPECT_EQ(quote.templateName, "plan");
    EXPECT_EQ(quote.language, "sq");
    EXPECT_FALSE(quote.customer);
    EXPECT_TRUE(quote.services.empty());
    EXPECT_FALSE(quote.signatureData);
    EXPECT_FALSE(quote.acceptedAt);
    EXPECT_FALSE(quote.validUntil);
    EXPECT_EQ(quote.total, 100.0);  // an integer in a double column
    EXPECT_EQ(quote.vatRate, 0);
    // QDateTime compares instants, so the expected value can be given in UTC although the field
    // holds local time. The time spec is therefore checked on its own in the next line.
    EXPECT_EQ(quote.createdAt, QDateTime(QDate(2024, 3, 4), QTime(9, 15, 0, 250), Qt::UTC));
    EXPECT_EQ(quote.createdAt.timeSpec(), Qt::LocalTime);
}

TEST(QuoteRow, CustomerIsNoneUnlessAnObject) {
    // A null, a text and an array all read as no customer, without an error. An object, however,
    // must be a valid customer: one without an id fails as customers.id in the table of bad
    // values.
    for (const char *value : {"null", "\"c1\"", "[]"}) {
        SCOPED_TRACE(value);
        auto row = quoteRow();
        row["customers"] = Json::parse(value);
        EXPECT_FALSE(QuoteRow::fromJson(row).customer);
    }
    auto row = quoteRow();
    row["customers"] = {{"id", "c1"}, {"name", "Arben Krasniqi"}, {"city", "Prishtinë"}};
    const auto customer = QuoteRow::fromJson(row).customer;
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->name, "Arben Krasniqi");
    // The embedded row names no kind, so "person" is the default, and the missing phone is none
    // instead of an empty text.
    EXPECT_EQ(customer->kind, "person");
    EXPECT_EQ(customer->city, "Prishtinë");
    EXPECT_EQ(customer->phone, std::nullopt);
}

TEST(QuoteRow, ReadsEveryColumn) {
    auto row = quoteRow();
    row["intro_text"] = "Përshëndetje";
    // The second service has a name only, so its unit below must come from the defaults of
    // QuoteService.
    row["services"] = Json::parse(R"([{"kind": "transport", "name": "Transport", "qty": 1, "price": 40}, {"name": "Montim"}])");
    row["signature_data"] = "iVBORw0KGgo=";
    row["accepted_at"] = "2024-03-05T12:00:00Z";
    row["accepted_name"] = "Arben";
    row["subtotal"] = 84.75;
    row["discount"] = 0;
    row["vat"] = 15.25;
    row["vat_rate"] = 18;
    row["discount_pct"] = 2.5;
    row["public_token"] = "tok";
    row["valid_until"] = "2024-04-03";
    row["template"] = "classic";
    row["language"] = "de";
    const auto quote = QuoteRow::fromJson(row);
    EXPECT_EQ(quote.introText, "Përshëndetje");
    ASSERT_EQ(quote.services.size(), 2u);
    EXPECT_EQ(quote.services[0].kind, "transport");
    EXPECT_EQ(quote.services[1].unit, "paushall");
    ASSERT_TRUE(quote.signatureData);
    // The column holds base64 text and the field the decoded bytes. The length is given so that
    // exactly 8 bytes are compared.
    EXPECT_EQ(*quote.signatureData, QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(quote.acceptedAt, QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(quote.acceptedName, "Arben");
    EXPECT_EQ(quote.vatRate, 18);
    EXPECT_EQ(quote.discountPct, 2.5);
    // A date without a time is read as local midnight and not as UTC, so that it stays the same
    // calendar day for the user in any time zone.
    EXPECT_EQ(quote.validUntil, QDateTime(QDate(2024, 4, 3), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(quote.templateName, "classic");
    EXPECT_EQ(quote.language, "de");
}

// One bad value for a quote row, with the path expected from RecordError::key().
struct BadQuote {
    const char *key;
    const char *value;  // JSON, or null to remove the key
    const char *path;
};

TEST(QuoteRow, BadValuesFailNamingTheKey) {
    // Text that cannot be read as a time or as base64 fails just like a wrong JSON type. For
    // valid_until the value is the bare number 20240403, which is not taken as a date.
    const BadQuote cases[] = {
        {"id", nullptr, "id"},
        {"created_at", nullptr, "created_at"},
        {"created_at", R"("last week")", "created_at"},
        {"total", R"("100")", "total"},
        {"signature_data", R"("not base64!")", "signature_data"},
        {"services", R"([{"name": "a"}, "b"])", "services[1]"},
        {"services", R"([{"qty": "1"}])", "services[0].qty"},
        {"customers", R"({"name": "no id"})", "customers.id"},
        {"valid_until", R"(20240403)", "valid_until"},
        {"public_token", R"(12)", "public_token"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        auto row = quoteRow();
        if (c.value == nullptr)
            row.erase(c.key);
        else
            row[c.key] = Json::parse(c.value);
        try {
            (void)QuoteRow::fromJson(row);
            // Not fatal, so one case that wrongly passes does not hide the results of those after
            // it.
            ADD_FAILURE() << "no error";
        } catch (const RecordError &error) {
            EXPECT_EQ(error.key(), c.path);
        }
    }
}

TEST(QuoteRow, AListWithOneBadRowFails) {
    auto bad = quoteRow();
    // The text "18" is not converted to a number. The bad row is the last of three, so its index,
    // counted from zero, is 2.
    bad["vat"] = "18";
    const Json rows = {quoteRow(), quoteRow(), bad};
    try {
        (void)readRecords<QuoteRow>(rows);
        FAIL() << "no error";
    } catch (const RecordError &error) {
        EXPECT_EQ(error.row(), 2u);
        EXPECT_EQ(error.key(), "vat");
    }
}

TEST(OrderRow, ReadsWithEmbeddedCustomer) {
    const auto order = OrderRow::fromJson(Json::parse(R"({
        "id": "o1", "number": "P-0003", "status": "in_production", "created_at": "2024-03-06T08:00:00Z",
        "customers": {"id": "c1", "name": "Ndërtimi sh.p.k.", "kind": "business", "business_no": "811"},
        "due_date": "2024-03-20", "quote_id": "q1"})"));
    EXPECT_EQ(order.number, "P-0003");
    ASSERT_TRUE(order.customer);
    EXPECT_EQ(order.customer->kind, "business");
    EXPECT_EQ(order.customer->businessNo, "811");
    // The due date has no time, so it follows the same rule as valid_until and means local
    // midnight.
    EXPECT_EQ(order.dueDate, QDateTime(QDate(2024, 3, 20), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(order.quoteId, "q1");
}

TEST(OrderRow, OptionalKeysMayBeMissing) {
    const auto order = OrderRow::fromJson(
        Json::parse(R"({"id": "o1", "number": "P-0003", "status": "new", "created_at": "2024-03-06T08:00:00Z"})"));
    EXPECT_FALSE(order.customer);
    EXPECT_FALSE(order.dueDate);
    EXPECT_FALSE(order.quoteId);
    // This row has no status and its created_at is not a time. Only the type of the error is
    // checked, not which of the two keys it names.
    EXPECT_THROW((void)OrderRow::fromJson(Json::parse(R"({"id": "o1", "number": "P-0003", "created_at": "x"})")),
                 RecordError);
}

} // namespace
} // namespace tesmaro
