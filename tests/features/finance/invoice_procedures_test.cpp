/*
 * Calls the invoice and payment procedures through repo and then checks the rows that the test
 * backend stored. The tests cover amounts, numbering, dates, refusals and the billing of a quote.
 * Another concern runs through them: the caller chooses the id of a new row, so sending the same
 * id again must give the first result and not a second row. A test therefore reuses its parameters
 * to repeat a call and replaces the id to make a new one.
 */
#include "tests/features/finance/finance_fixture.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace tesmaro::test {
namespace {

class InvoiceProceduresTest : public FinanceScreenTest {
protected:
    // Reads the backend's table directly, so the checks see what was stored and not what a call
    // answered. Gives a null value when no invoice has the id.
    Json invoiceOf(const QString &id) {
        for (const Json &row : backend.tables().rows(QStringLiteral("invoices"))) {
            if (row.value("id", Json()) == Json(id.toStdString())) return row;
        }
        return Json();
    }
    // Each call makes a fresh id, so two results of this function are two separate requests. To
    // repeat a request, keep the returned object and send it again. The customer is null unless a
    // test sets it.
    Json freeParams(Json lines, double rate, int days = 15) {
        return Json{{"p_id", Repo::newId().toStdString()}, {"p_company", cid},  {"p_customer", nullptr}, {"p_lines", std::move(lines)},
                    {"p_vat_rate", rate}, {"p_due_days", days},   {"p_notes", ""}};
    }
};

// One invoice line and its VAT rate in percent, followed by the amounts expected in the stored
// row.
struct AmountCase {
    double qty;
    double price;
    double rate;
    double lineTotal;
    double vat;
    double total;
};

TEST_F(InvoiceProceduresTest, FreeInvoiceAmountsAreToTheCentWithHalvesAwayFromZero) {
    // The line is rounded first, and the VAT is then rounded to the cent as well. At 18%, 99.99
    // gives 17.9982, stored as 18.00, for a total of 117.99. At 10%, 0.35 gives 0.035, a half that
    // goes up to 0.04. The negative price shows that -0.125 becomes -0.13, away from zero.
    const std::vector<AmountCase> cases{
        {2, 10.5, 18, 21.0, 3.78, 24.78},     {1, 0.125, 18, 0.13, 0.02, 0.15}, {1, -0.125, 0, -0.13, 0, -0.13},
        {1, 0.35, 10, 0.35, 0.04, 0.39},      {1, 99.99, 18, 99.99, 18.0, 117.99}, {3, 0, 18, 0, 0, 0},
    };
    for (const AmountCase &c : cases) {
        const QString id = awaitTask(repo.rpc<QString>(
            QStringLiteral("create_invoice"),
            freeParams(Json::array({Json{{"description", "Line"}, {"qty", c.qty}, {"unit_price", c.price}}}), c.rate)));
        const Json row = invoiceOf(id);
        SCOPED_TRACE(testing::Message() << c.qty << " x " << c.price << " at " << c.rate);
        // A null row would make the lookups below throw, so the test stops here with the case
        // named by the trace.
        ASSERT_TRUE(row.is_object());
        EXPECT_DOUBLE_EQ(row["lines"][0]["total"].get<double>(), c.lineTotal);
        // There is a single line, so the subtotal has to equal the line's total.
        EXPECT_DOUBLE_EQ(row["subtotal"].get<double>(), c.lineTotal);
        EXPECT_DOUBLE_EQ(row["vat"].get<double>(), c.vat);
        EXPECT_DOUBLE_EQ(row["total"].get<double>(), c.total);
        EXPECT_EQ(row["status"], "issued");
    }
}

TEST_F(InvoiceProceduresTest, NumbersDatesAndLinesOfAFreeInvoice) {
    const Json customer = addCustomer("Arben Krasniqi");
    Json params = freeParams(Json::array({Json{{"description", "Installation"}, {"qty", 2}, {"unit_price", 40}},
                                          Json{{"description", "Transport"}, {"qty", 1}, {"unit_price", 25.5}}}),
                             18, 30);
    params["p_customer"] = customer["id"];
    params["p_notes"] = "Thank you";
    const QString first = awaitTask(repo.rpc<QString>(QStringLiteral("create_invoice"), params));
    // The same call again (its answer lost) answers the same invoice and uses up no number.
    EXPECT_EQ(awaitTask(repo.rpc<QString>(QStringLiteral("create_invoice"), params)), first);
    // Only the id changes, so the same content under a new id counts as a new invoice.
    params["p_id"] = Repo::newId().toStdString();
    const QString second = awaitTask(repo.rpc<QString>(QStringLiteral("create_invoice"), params));
    // Three calls were made with two different ids, hence two rows.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("invoices")).size(), 2U);
    const Json row = invoiceOf(first);
    EXPECT_NE(first, second);
    EXPECT_EQ(row["number"], "F-0001");
    EXPECT_EQ(invoiceOf(second)["number"], "F-0002");
    // Issue and due dates are expected to follow the UTC day, not the local one.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    EXPECT_EQ(row["issue_date"], today.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(row["due_date"], today.addDays(30).toString(Qt::ISODate).toStdString());
    EXPECT_EQ(row["customer_id"], customer["id"]);
    EXPECT_EQ(row["notes"], "Thank you");
    ASSERT_EQ(row["lines"].size(), 2U);
    // The lines were sent without positions; the procedure numbers them from 1 in the order given.
    EXPECT_EQ(row["lines"][1]["position"], 2);
    EXPECT_EQ(row["lines"][1]["description"], "Transport");
    // 2 x 40 + 25.5 = 105.5, 18% of it is 18.99, and together they make 124.49.
    EXPECT_DOUBLE_EQ(row["subtotal"].get<double>(), 105.5);
    EXPECT_DOUBLE_EQ(row["vat"].get<double>(), 18.99);
    EXPECT_DOUBLE_EQ(row["total"].get<double>(), 124.49);
}

TEST_F(InvoiceProceduresTest, RefusalsAndParameterNames) {
    // A call with other parameter names is not found, as the backend looks them up by name.
    EXPECT_ANY_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("create_invoice"), Json{{"p_company", cid}})));
    // No line, a negative term, a term of five digits.
    EXPECT_ANY_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("create_invoice"), freeParams(Json::array(), 18))));
    const Json line = Json::array({Json{{"description", "A"}, {"qty", 1}, {"unit_price", 1}}});
    EXPECT_ANY_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("create_invoice"), freeParams(line, 18, -1))));
    EXPECT_ANY_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("create_invoice"), freeParams(line, 18, 10000))));
    // A role outside finance.
    asRole(QStringLiteral("production"));
    // These parameters are otherwise valid, with the default term of 15 days, so the role is the
    // only reason left to refuse. The role changes last so that it cannot account for the refusals
    // above.
    EXPECT_ANY_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("create_invoice"), freeParams(line, 18))));
    // A refused call must leave nothing behind, so this one check covers all the calls above.
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("invoices")).empty());
}

TEST_F(InvoiceProceduresTest, FromAQuoteTakesItsNetCustomerAndPositionsOnce) {
    const Json customer = addCustomer("Besa Gashi");
    const Json quote = addQuote("Q-0007", "accepted", customer["id"]);
    // Stored figures that say something else: the invoice bills what the positions and the
    // discount percentage make.
    backend.tables().update(QStringLiteral("quotes"), QStringLiteral("id"), quote["id"],
                            Json{{"subtotal", 1.0}, {"discount", 0.0}, {"total", 1.18}, {"discount_pct", 10}, {"vat_rate", 18}});
    backend.tables().insert(QStringLiteral("quote_items"), Json{{"quote_id", quote["id"]},
                                                               {"company_id", cid},
                                                               {"name", "Window"},
                                                               {"position", "1"},
                                                               {"qty", 2},
                                                               {"unit_price", 500.0}});
    // The rate of 8.4 differs from the quote's 18 to show which one is billed, and a term of 0
    // days makes the invoice due on its issue date.
    Json params{{"p_id", Repo::newId().toStdString()}, {"p_quote", quote["id"]}, {"p_due_days", 0}, {"p_vat_rate", 8.4}, {"p_names", nullptr}};
    const QString id = awaitTask(repo.rpc<QString>(QStringLiteral("invoice_from_quote"), params));
    EXPECT_EQ(id.toStdString(), params["p_id"].get<std::string>());
    // The repeat is answered with the same id although the quote now has a live invoice, so a
    // known id has to be recognised before the refusal tested further down.
    EXPECT_EQ(awaitTask(repo.rpc<QString>(QStringLiteral("invoice_from_quote"), params)), id);
    const Json row = invoiceOf(id);
    EXPECT_EQ(row["quote_id"], quote["id"]);
    EXPECT_EQ(row["customer_id"], customer["id"]);
    EXPECT_EQ(row["due_date"], row["issue_date"]);
    // 2 x 500 = 1000, less 10% is 900. The requested 8.4% of that is 75.6, which gives 975.6; the
    // quote's stored subtotal of 1 plays no part.
    EXPECT_DOUBLE_EQ(row["subtotal"].get<double>(), 900.0);
    EXPECT_DOUBLE_EQ(row["vat_rate"].get<double>(), 8.4);
    EXPECT_DOUBLE_EQ(row["vat"].get<double>(), 75.6);
    EXPECT_DOUBLE_EQ(row["total"].get<double>(), 975.6);
    ASSERT_EQ(row["lines"].size(), 2U);
    EXPECT_EQ(row["lines"][0]["description"], "Window");
    EXPECT_DOUBLE_EQ(row["lines"][0]["total"].get<double>(), 1000.0);
    // The discount is a line of its own: the lines add up to the net.
    EXPECT_EQ(row["lines"][1]["kind"], "discount");
    // The percentage is kept beside the amount, as the PDF needs it to word the discount in the
    // document's language.
    EXPECT_EQ(row["lines"][1]["discount_pct"], 10);
    EXPECT_DOUBLE_EQ(row["lines"][1]["total"].get<double>(), -100.0);
    // A live invoice of the quote: no second one; a cancelled one lets it be invoiced again.
    params["p_id"] = Repo::newId().toStdString();
    // A new id makes this a second invoice and not a repeat, so it is refused.
    EXPECT_ANY_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("invoice_from_quote"), params)));
    backend.tables().update(QStringLiteral("invoices"), QStringLiteral("id"), Json(id.toStdString()), Json{{"status", "cancelled"}});
    // The parameters are those refused just before; only the first invoice's status has changed.
    EXPECT_NO_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("invoice_from_quote"), params)));
}

TEST_F(InvoiceProceduresTest, APaymentBringsThePaidSumUpToDateAndARepeatOfItsIdCountsAsDone) {
    const Json invoice = addInvoice("F-0001", 100, 0);
    const QString paymentId = Repo::newId();
    const Json values{{"id", paymentId.toStdString()}, {"invoice_id", invoice["id"]}, {"amount", 30.5},
                      {"kind", "deposit"},            {"method", "cash"},           {"paid_at", "2026-03-15"}};
    // The answer of the first send is lost: the repeat finds the stored row and counts as done.
    backend.fault("POST", "/rest/v1/payments", Fault::lose(1));
    EXPECT_NO_THROW(awaitTask(repo.insert(QStringLiteral("payments"), values)));
    // A deliberate second send of the same values, this time with no lost answer, must also count
    // as done.
    EXPECT_NO_THROW(awaitTask(repo.insert(QStringLiteral("payments"), values)));
    EXPECT_EQ(backend.tables().rows(QStringLiteral("payments")).size(), 1U);
    // The sum is 30.5 and not 61, so the repeats did not add the payment again.
    EXPECT_DOUBLE_EQ(invoiceOf(QString::fromStdString(invoice["id"].get<std::string>()))["paid"].get<double>(), 30.5);
}

} // namespace
} // namespace tesmaro::test
