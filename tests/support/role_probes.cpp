/*
 * Finds out by trial what a company member may do. Rows are stored straight into the backend's
 * tables, then a fixed series of reads, inserts and procedure calls goes through Repo, and each
 * result becomes an answer tied to a right. ask must run while the member is signed in, since the
 * user id it takes only fills in test data. Its answers then go to allows, which judges one right,
 * or to rights, which folds the judgements into a bit mask.
 */
#include "tests/support/role_probes.h"

#include "data/backend/backend_error.h"
#include "engine/design.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

namespace tesmaro::test {
namespace {

std::string newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Whether a write or a call went through: a 42501 refusal says the role may not; any other
// failure is none of the role's business (a bad fixture) and fails the test.
QCoro::Task<bool> goesThrough(std::function<QCoro::Task<>()> action, const char *what) {
    try {
        // The lambda behind action is itself a coroutine and reads its captures from the closure
        // while suspended. Taking action by value keeps that closure alive in this frame until the
        // await ends.
        co_await action();
        co_return true;
    } catch (const BackendError &error) {
        // 42501 is PostgreSQL's insufficient_privilege code, so this false is a normal answer and
        // records no test failure.
        if (error.code() == QLatin1String("42501")) co_return false;
        ADD_FAILURE() << what << ": " << error.code().toStdString() << " " << error.message().toStdString();
    } catch (const std::exception &error) {
        ADD_FAILURE() << what << ": " << error.what();
    }
    // Reached after a recorded failure. ADD_FAILURE does not stop the coroutine, so the remaining
    // probes still run and this one counts as refused.
    co_return false;
}

// An empty result counts as no, so a row the member could see must be stored before the read.
// Unlike goesThrough this catches nothing: an exception from the read ends ask as well.
QCoro::Task<bool> finds(Repo repo, QString table) {
    const std::vector<Json> rows = co_await repo.rows(std::move(table));
    co_return !rows.empty();
}

} // namespace

// _repo is built from the member _companyId, because the parameter has been moved from by then;
// _companyId must stay declared before _repo. The backend is kept by reference and must outlive
// this object.
RoleProbes::RoleProbes(BackendServer &backend, QString companyId, QString ownerId)
    : _backend(backend), _companyId(std::move(companyId)), _ownerId(std::move(ownerId)), _repo(_companyId) {}

// Stores parents before children, since later rows take the ids returned by earlier inserts. The
// guard against a second call is in ask, not here.
void RoleProbes::seedOnce() {
    RestTables &tables = _backend.tables();
    const std::string company = _companyId.toStdString();
    const Json customer = tables.insert(QStringLiteral("customers"), {{"company_id", company}, {"name", "Arta Berisha"}, {"kind", "person"}});
    const Json quote = tables.insert(QStringLiteral("quotes"), {{"company_id", company},
                                                               {"number", "Q-PROBE"},
                                                               {"status", "sent"},
                                                               {"customer_id", customer["id"]},
                                                               {"public_token", "t-probe-" + company}});
    const Json item = tables.insert(QStringLiteral("quote_items"), {{"company_id", company},
                                                                   {"quote_id", quote["id"]},
                                                                   {"position", "P1"},
                                                                   {"kind", "window"},
                                                                   {"qty", 1},
                                                                   {"unit_price", 420},
                                                                   {"design", Design::single(1200, 1400).toJson()}});
    tables.insert(QStringLiteral("quote_item_costs"), {{"company_id", company}, {"item_id", item["id"]}, {"unit_cost", 180}});
    tables.insert(QStringLiteral("expenses"), {{"company_id", company}, {"category", "Rent"}, {"amount", 600}});
    tables.insert(QStringLiteral("suppliers"), {{"company_id", company}, {"name", "Profilet Sh.p.k."}});
    const Json article = tables.insert(QStringLiteral("articles"), {{"company_id", company}, {"code", "PR-70"}, {"name", "Frame 70"}});
    const Json order = tables.insert(QStringLiteral("orders"), {{"company_id", company}, {"number", "P-PROBE"}, {"customer_id", customer["id"]}});
    const Json orderItem = tables.insert(QStringLiteral("order_items"),
                                         {{"company_id", company}, {"order_id", order["id"]}, {"position", "P1"}, {"qty", 1}});
    // ask builds the same code, PROBE- plus the company id, to scan this unit; the two must stay
    // alike.
    tables.insert(QStringLiteral("units"),
                  {{"company_id", company}, {"order_item_id", orderItem["id"]}, {"code", "PROBE-" + company}, {"serial", 1}});
    tables.insert(QStringLiteral("stock_moves"),
                  {{"company_id", company}, {"article_id", article["id"]}, {"kind", "consume"}, {"qty", -2}, {"order_id", order["id"]}});
    // paid matches the single payment stored next: 200.5 of 420, which leaves 219.5 open.
    const Json invoice = tables.insert(QStringLiteral("invoices"), {{"company_id", company},
                                                                   {"number", "F-PROBE"},
                                                                   {"customer_id", customer["id"]},
                                                                   {"total", 420},
                                                                   {"paid", 200.5}});
    tables.insert(QStringLiteral("payments"),
                  {{"company_id", company}, {"invoice_id", invoice["id"]}, {"customer_id", customer["id"]}, {"amount", 200.5}});
    tables.insert(QStringLiteral("invitations"),
                  {{"company_id", company}, {"email", "drita@example.com"}, {"role", "sales"}, {"invited_by", _ownerId.toStdString()}});
}

QCoro::Task<std::vector<RoleProbes::Answer>> RoleProbes::ask(QString userId) {
    // The post-increment seeds on the first run alone and leaves _runs at 1, so the quotes are
    // numbered Q-PROBE-1, then Q-PROBE-2, apart from the seeded Q-PROBE.
    if (_runs++ == 0) seedOnce();
    RestTables &tables = _backend.tables();
    const std::string company = _companyId.toStdString();
    const Repo repo = _repo;
    const std::string run = std::to_string(_runs);
    // front() needs at least one row; seedOnce has stored a customer and an article for this
    // company.
    const Json customer = tables.rowsWhere(QStringLiteral("customers"), QStringLiteral("company_id"), Json(company)).front();
    const Json article = tables.rowsWhere(QStringLiteral("articles"), QStringLiteral("company_id"), Json(company)).front();
    // A quote of its own to send to production, and a visit given to the member, each run.
    const Json quote = tables.insert(QStringLiteral("quotes"), {{"company_id", company},
                                                               {"number", "Q-PROBE-" + run},
                                                               {"status", "accepted"},
                                                               {"customer_id", customer["id"]},
                                                               {"public_token", "t-probe-" + company + "-" + run}});
    // Assigned to the member but created by the owner, so the later read has a row to find even
    // for a role that sees no more than its own assignments.
    tables.insert(QStringLiteral("visits"), {{"company_id", company},
                                            {"kind", "measurement"},
                                            {"status", "planned"},
                                            {"contact_name", "Besa Krasniqi"},
                                            {"created_by", _ownerId.toStdString()},
                                            {"assignees", Json::array({userId.toStdString()})}});

    std::vector<Answer> answers;
    // Answer keeps the bare pointer, so what must outlive the answers, as a string literal does.
    const auto add = [&answers](RoleRights::Right right, const char *what, bool allowed) { answers.push_back({right, what, allowed}); };
    const std::string self = userId.toStdString();

    const Json customerRow{{"name", "Drita"}, {"kind", "person"}};
    const Json quoteCall{{"p_id", newId()}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}};
    const Json orderCall{{"p_quote", quote["id"]}, {"p_order", newId()}};
    const Json scanCall{{"p_code", "PROBE-" + company}, {"p_status", "materials"}};
    const Json stockMove{{"article_id", article["id"]}, {"kind", "adjust"}, {"qty", 1}};
    const Json visit{{"kind", "measurement"}, {"status", "planned"}, {"contact_name", "Arben"}, {"created_by", self},
                     {"assignees", Json::array({self})}};
    const Json invoiceLine{{"description", "Montimi"}, {"qty", 1}, {"unit_price", 80}};
    const Json invoiceCall{{"p_id", newId()},   {"p_company", company}, {"p_customer", customer["id"]}, {"p_lines", Json::array({invoiceLine})},
                           {"p_vat_rate", 18}, {"p_due_days", 14},     {"p_notes", ""}};
    const Json articleRow{{"code", "NEW-" + run}, {"name", "Sill"}};
    // Builds the action without sending anything; the insert starts when goesThrough calls it
    // inside its try block. The captures are copies, so an action owns what it sends.
    const auto inserts = [repo](QString table, Json values) -> std::function<QCoro::Task<>()> {
        return [repo, table, values]() -> QCoro::Task<> { (void)co_await repo.insert(table, values); };
    };
    const auto calls = [repo](QString procedure, Json params) -> std::function<QCoro::Task<>()> {
        return [repo, procedure, params]() -> QCoro::Task<> { co_await repo.rpc(procedure, params); };
    };

    // Each probe is awaited before the next begins, so order matters: a read placed after a write
    // to the same table could find the row just written instead of the one stored for it.
    add(RoleRights::MakeQuotes, "adds a customer", co_await goesThrough(inserts(QStringLiteral("customers"), customerRow), "adds a customer"));
    add(RoleRights::MakeQuotes, "creates a quote", co_await goesThrough(calls(QStringLiteral("create_quote_with_id"), quoteCall), "creates a quote"));
    add(RoleRights::SeeCosts, "reads the positions' costs", co_await finds(repo, QStringLiteral("quote_item_costs")));
    add(RoleRights::SeeCosts, "reads the expenses", co_await finds(repo, QStringLiteral("expenses")));
    add(RoleRights::SeeCosts, "reads the suppliers", co_await finds(repo, QStringLiteral("suppliers")));
    add(RoleRights::SendToProduction, "sends a quote to production",
        co_await goesThrough(calls(QStringLiteral("quote_to_order"), orderCall), "sends a quote to production"));
    add(RoleRights::RunProduction, "reads the stock moves", co_await finds(repo, QStringLiteral("stock_moves")));
    // The scanned unit hangs on the seeded order, not on the one quote_to_order may just have
    // made, so a role refused there still has a unit to move.
    add(RoleRights::RunProduction, "moves a unit to its next stage", co_await goesThrough(calls(QStringLiteral("scan_unit"), scanCall), "moves a unit"));
    add(RoleRights::MoveStock, "moves stock by hand", co_await goesThrough(inserts(QStringLiteral("stock_moves"), stockMove), "moves stock by hand"));
    add(RoleRights::SeeField, "reads the visits", co_await finds(repo, QStringLiteral("visits")));
    add(RoleRights::PlanVisits, "plans a visit", co_await goesThrough(inserts(QStringLiteral("visits"), visit), "plans a visit"));
    add(RoleRights::Invoice, "reads the invoices", co_await finds(repo, QStringLiteral("invoices")));
    add(RoleRights::Invoice, "reads the payments", co_await finds(repo, QStringLiteral("payments")));
    add(RoleRights::Invoice, "issues an invoice", co_await goesThrough(calls(QStringLiteral("create_invoice"), invoiceCall), "issues an invoice"));
    add(RoleRights::ManageCompany, "reads the invitations", co_await finds(repo, QStringLiteral("invitations")));
    add(RoleRights::ManageCompany, "adds an article", co_await goesThrough(inserts(QStringLiteral("articles"), articleRow), "adds an article"));
    co_return answers;
}

// Counts the yes and no answers for one right. SeeCosts with yes, yes, no gives allowed 2 and
// refused 1, which records a failure and returns false.
bool RoleProbes::allows(const std::vector<Answer> &answers, RoleRights::Right right) {
    int allowed = 0;
    int refused = 0;
    for (const Answer &answer : answers) {
        if (answer.right != right) continue;
        (answer.allowed ? allowed : refused) += 1;
    }
    if (allowed > 0 && refused > 0) {
        std::string said;
        for (const Answer &answer : answers) {
            if (answer.right == right) said += std::string(answer.what) + (answer.allowed ? ": yes; " : ": no; ");
        }
        ADD_FAILURE() << "the backend grants the right " << unsigned(right) << " in part: " << said;
    }
    // With no answer for the right both counts are 0, so the result is false without a failure.
    return allowed > 0 && refused == 0;
}

// Gathers the rights asked about, then judges them bit by bit, so a right must be a single bit.
// With answers for 1 and 4, all is 5: bit 2 is skipped and 8 ends the loop. If 4 was refused, the
// result is 1.
unsigned RoleProbes::rights(const std::vector<Answer> &answers) {
    unsigned all = 0;
    for (const Answer &answer : answers) all |= unsigned(answer.right);
    unsigned given = 0;
    // bit != 0 ends the loop when all holds the topmost bit: the next shift gives 0, which would
    // still be <= all.
    for (unsigned bit = 1; bit != 0 && bit <= all; bit <<= 1U) {
        if ((all & bit) != 0 && allows(answers, RoleRights::Right(bit))) given |= bit;
    }
    return given;
}

} // namespace tesmaro::test
