// The client decides by an error's code, not by its status: the local backend answers each code
// with the status the hosted REST service documents for it, and every refusal the procedures raise
// on purpose sets a queued edit aside with whatever status it arrives, while a rollback, a service
// that cannot serve now and a server error keep it queued.
#include "data/backend/backend_error.h"
#include "data/backend/error_code.h"
#include "data/replay_verdict.h"
#include "server/local/sqlstate_status.h"
#include "tests/data/support/offline_repo_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

// --- the status of a code, as the hosted REST service's table gives it ------------------------

struct CodeStatusCase {
    const char *code;
    // Expected when httpStatusOf is told that the caller is signed in; the next field is for the
    // same code and message without a user.
    int signedIn;
    int anonymous;
    // Stays empty for most codes, whose status follows from the code alone. It is filled where one
    // code has two statuses and the text has to tell them apart.
    const char *message = "";
};

// Adds the message in brackets when there is one, so that the two cases of code 21000 can be told
// apart in a failure report.
void PrintTo(const CodeStatusCase &c, std::ostream *out) {
    *out << c.code << (c.message[0] != '\0' ? " (" : "") << c.message << (c.message[0] != '\0' ? ")" : "");
}

class StatusOfACode : public ::testing::TestWithParam<CodeStatusCase> {};

// The two calls differ in the signed-in flag alone, so a status that wrongly depends on the caller
// shows up in one of the two expectations.
TEST_P(StatusOfACode, IsTheHostedServicesStatus) {
    const CodeStatusCase &c = GetParam();
    EXPECT_EQ(httpStatusOf(QString::fromLatin1(c.code), true, QString::fromUtf8(c.message)), c.signedIn);
    EXPECT_EQ(httpStatusOf(QString::fromLatin1(c.code), false, QString::fromUtf8(c.message)), c.anonymous);
}

// 42501 is the one code in this table whose status depends on the caller: 403 for a signed-in
// user, who lacks the right, and 401 for an anonymous one, who may gain it by signing in. Codes of
// one class can still differ, so a rule by the first two characters is not enough: 53400 gives 500
// while 53100 and 53300 give 503, and 23503 gives 409 while 23502 gives 400.
INSTANTIATE_TEST_SUITE_P(
    SqlStates, StatusOfACode,
    ::testing::Values(
        CodeStatusCase{"08006", 503, 503}, CodeStatusCase{"08P01", 503, 503}, CodeStatusCase{"09000", 500, 500}, CodeStatusCase{"0L000", 403, 403},
        CodeStatusCase{"0P000", 403, 403}, CodeStatusCase{"23503", 409, 409}, CodeStatusCase{"23505", 409, 409}, CodeStatusCase{"23502", 400, 400},
        CodeStatusCase{"23514", 400, 400}, CodeStatusCase{"25006", 405, 405}, CodeStatusCase{"25P02", 500, 500}, CodeStatusCase{"28P01", 403, 403},
        CodeStatusCase{"2D000", 500, 500}, CodeStatusCase{"38000", 500, 500}, CodeStatusCase{"39000", 500, 500}, CodeStatusCase{"3B000", 500, 500},
        CodeStatusCase{"40001", 500, 500}, CodeStatusCase{"40P01", 500, 500}, CodeStatusCase{"53400", 500, 500}, CodeStatusCase{"53100", 503, 503},
        CodeStatusCase{"53300", 503, 503}, CodeStatusCase{"54000", 500, 500}, CodeStatusCase{"55P03", 500, 500}, CodeStatusCase{"57014", 500, 500},
        CodeStatusCase{"58030", 500, 500}, CodeStatusCase{"F0000", 500, 500}, CodeStatusCase{"HV000", 500, 500}, CodeStatusCase{"P0001", 400, 400},
        CodeStatusCase{"P0002", 500, 500}, CodeStatusCase{"P0003", 500, 500}, CodeStatusCase{"P0004", 500, 500}, CodeStatusCase{"XX000", 500, 500},
        CodeStatusCase{"42883", 404, 404}, CodeStatusCase{"42P01", 404, 404}, CodeStatusCase{"42P17", 500, 500}, CodeStatusCase{"42501", 403, 401},
        CodeStatusCase{"22023", 400, 400}, CodeStatusCase{"22P02", 400, 400}, CodeStatusCase{"42703", 400, 400}, CodeStatusCase{"LIMIT", 400, 400},
        // A cardinality violation is a server error, but for the update or delete without a filter.
        CodeStatusCase{"21000", 500, 500, "ON CONFLICT DO UPDATE command cannot affect row a second time"},
        CodeStatusCase{"21000", 400, 400, "DELETE requires a WHERE clause"},
        // A procedure may name its status itself.
        CodeStatusCase{"PT402", 402, 402}),
    [](const ::testing::TestParamInfo<CodeStatusCase> &info) {
        // GoogleTest needs unique test names within a suite, and 21000 occurs twice. Codes with a
        // message therefore get their index appended: counted from 0 these two become 21000_40 and
        // 21000_41, while the other codes stand alone.
        return std::string(info.param.code) + (info.param.message[0] != '\0' ? "_" + std::to_string(info.index) : "");
    });

// These codes come from the REST layer rather than the database, and here the caller makes no
// difference. The number in the code is no guide to the status: PGRST116 answers 406 and PGRST117
// answers 405. Each code occurs once, so it can serve as the test's name without an index.
INSTANTIATE_TEST_SUITE_P(
    RestCodes, StatusOfACode,
    ::testing::Values(CodeStatusCase{"PGRST000", 503, 503}, CodeStatusCase{"PGRST100", 400, 400}, CodeStatusCase{"PGRST101", 405, 405},
                      CodeStatusCase{"PGRST102", 400, 400}, CodeStatusCase{"PGRST103", 416, 416}, CodeStatusCase{"PGRST116", 406, 406},
                      CodeStatusCase{"PGRST117", 405, 405}, CodeStatusCase{"PGRST125", 404, 404}, CodeStatusCase{"PGRST201", 300, 300},
                      CodeStatusCase{"PGRST202", 404, 404}, CodeStatusCase{"PGRST204", 400, 400}, CodeStatusCase{"PGRST205", 404, 404},
                      CodeStatusCase{"PGRST301", 401, 401}, CodeStatusCase{"PGRST302", 401, 401}, CodeStatusCase{"PGRST303", 401, 401}),
    [](const ::testing::TestParamInfo<CodeStatusCase> &info) { return std::string(info.param.code); });

// --- every refusal a procedure raises on purpose ------------------------------------------------

struct ProcedureRefusalCase {
    // Serves the failure report only; no expectation reads it. "any" marks refusals that are not
    // tied to one procedure.
    const char *procedure;
    const char *code;
    const char *message;
    int status;              // as the hosted service answers it
    bool anonymous = false;  // raised for a caller who is not signed in
};

void PrintTo(const ProcedureRefusalCase &c, std::ostream *out) {
    *out << c.procedure << ": " << c.code << " " << c.message << " (" << c.status << ")";
}

class RefusalOnPurpose : public ::testing::TestWithParam<ProcedureRefusalCase> {};

// Takes each refusal through three steps: the local status mapping, the verdict on the error with
// its documented status, and the verdict on the same code under other statuses. An edit that is
// refused for good must not be mistaken for one worth repeating, otherwise it would be sent again
// without end.
TEST_P(RefusalOnPurpose, GetsOneVerdictWhateverItsStatus) {
    const ProcedureRefusalCase &c = GetParam();
    const QString code = QString::fromLatin1(c.code);
    const QString message = QString::fromUtf8(c.message);
    // The local backend answers it as the hosted one does.
    EXPECT_EQ(httpStatusOf(code, !c.anonymous, message), c.status);

    // Built with the status from the table, not with the result of httpStatusOf, so a wrong
    // mapping fails its own expectation above and does not disturb the verdict checks.
    const BackendError hosted = BackendError::refusal(c.status, code, message);
    // The verdict is taken from an exception pointer, the form in which a failed call arrives, so
    // the error has to be wrapped first.
    const ReplayVerdict verdict = ReplayVerdict::of(std::make_exception_ptr(hosted));
    // The backend has answered with a known code, so it is settled that the edit was not applied.
    // The checks below keep the kinds apart: a deliberate refusal took no effect, but it is
    // neither an outage nor a rollback, both of which would call for another try.
    EXPECT_FALSE(verdict.uncertain);
    EXPECT_TRUE(ErrorCode::tookNoEffect(hosted));
    EXPECT_FALSE(ErrorCode::isUnavailable(hosted));
    EXPECT_FALSE(ErrorCode::isRollback(hosted));
    if (c.anonymous) {
        // Refused for want of a user: a renewed token may help, the edit is not refused.
        EXPECT_FALSE(verdict.refused);
        EXPECT_TRUE(verdict.renewToken);
        // The expectations below say the opposite for a signed-in caller, so the anonymous case
        // has to end here.
        return;
    }
    EXPECT_TRUE(verdict.refused);
    EXPECT_FALSE(verdict.renewToken);
    // The whole object is compared, so an extra or a missing key fails too. It carries the status
    // as received, for example 500 with P0002.
    EXPECT_EQ(verdict.refusal, Json({{"status", c.status}, {"code", c.code}, {"message", c.message}}));
    // The same code with another status, as an older backend or a proxy gave it: the same verdict.
    for (const int other : {400, 403, 409, 500}) {
        EXPECT_TRUE(ReplayVerdict::of(std::make_exception_ptr(BackendError::refusal(other, code, message))).refused) << other;
        EXPECT_TRUE(ErrorCode::tookNoEffect(BackendError::refusal(other, code, message))) << other;
    }
}

// The first two rows carry the same code, 42501, and differ in the caller: without a user it is
// 401 and the edit waits for a token, with one it is 403 and the edit is refused. P0002 goes with
// 500 throughout, so a client that took every 500 for a passing fault would repeat those edits for
// ever. When a procedure gains a new deliberate refusal, its code, message and status belong in
// this list. Without a name generator the cases are numbered by their position.
INSTANTIATE_TEST_SUITE_P(
    Procedures, RefusalOnPurpose,
    ::testing::Values(
        // Every procedure of a signed-in user.
        ProcedureRefusalCase{"any", "42501", "not signed in", 401, true},
        ProcedureRefusalCase{"any", "42501", "not a member of this company", 403},
        ProcedureRefusalCase{"any", "42501", "not allowed in this company", 403},
        ProcedureRefusalCase{"any", "P0002", "quote not found", 500},
        ProcedureRefusalCase{"any", "42501", "the number is given by the backend", 403},
        ProcedureRefusalCase{"any", "42501", "column \"company_id\" of table \"quotes\" cannot be changed", 403},
        ProcedureRefusalCase{"save_quote_item", "22023", "a quote, a position object and a cost object or null are needed", 400},
        ProcedureRefusalCase{"save_quote_item", "22023", "the position needs its id and the quote's id", 400},
        ProcedureRefusalCase{"save_quote_item", "23503",
                         "insert or update on table \"quote_items\" violates foreign key constraint \"quote_items_quote_id_fkey\"", 409},
        ProcedureRefusalCase{"save_quote_item", "42501", "the position belongs to another company", 403},
        ProcedureRefusalCase{"save_quote_item", "42501", "the position belongs to another quote", 403},
        ProcedureRefusalCase{"save_quote_item", "42501", "the cost row belongs to another position", 403},
        ProcedureRefusalCase{"save_quote_item", "P0002", "the position was deleted", 500},
        ProcedureRefusalCase{"save_quote_item", "42703", "Could not find the 'colour' column of 'quote_items'", 400},
        ProcedureRefusalCase{"set_quote_total", "P0001", "nothing to spread the total over", 400},
        ProcedureRefusalCase{"quote_to_order", "P0001", "already_converted", 400},
        ProcedureRefusalCase{"scan_unit", "22023", "unknown status", 400},
        ProcedureRefusalCase{"scan_unit", "P0002", "unit not found", 500},
        ProcedureRefusalCase{"create_company", "23502", "null value in column \"id\" of relation \"companies\" violates not-null constraint", 400},
        ProcedureRefusalCase{"create_company", "23505", "duplicate key value violates unique constraint \"companies_pkey\"", 409},
        ProcedureRefusalCase{"create_company", "LIMIT", "a user owns at most 5 companies", 400},
        ProcedureRefusalCase{"create_purchase_order", "23502",
                         "null value in column \"id\" of relation \"purchase_orders\" violates not-null constraint", 400},
        ProcedureRefusalCase{"create_purchase_order", "P0002", "supplier not found", 500},
        ProcedureRefusalCase{"create_purchase_order", "23505", "duplicate key value violates unique constraint \"purchase_orders_pkey\"", 409},
        ProcedureRefusalCase{"create_purchase_order", "42501", "not allowed in this company", 403},
        ProcedureRefusalCase{"create_invoice", "23502", "null value in column \"id\" of relation \"invoices\" violates not-null constraint", 400},
        ProcedureRefusalCase{"create_invoice", "23505", "duplicate key value violates unique constraint \"invoices_pkey\"", 409},
        ProcedureRefusalCase{"create_invoice", "22023", "p_vat_rate must be a number from 0 to 100", 400},
        ProcedureRefusalCase{"create_invoice", "22023", "p_due_days must be a whole number from 0 to 9999", 400},
        ProcedureRefusalCase{"create_invoice", "P0002", "customer not found", 500},
        ProcedureRefusalCase{"create_invoice", "22023", "p_lines must name from 1 to 1000 lines", 400},
        ProcedureRefusalCase{"create_invoice", "22023", "a line must be an object", 400},
        ProcedureRefusalCase{"create_invoice", "42501", "not allowed in this company", 403},
        ProcedureRefusalCase{"create_invoice", "22023", "a line's qty must be a number above 0 and below 1000000000", 400},
        ProcedureRefusalCase{"create_invoice", "22023",
                         "a line's unit_price must be a number above -1000000000000 and below 1000000000000", 400},
        ProcedureRefusalCase{"create_invoice", "22023", "a line's description must be a text of at most 500 characters", 400},
        ProcedureRefusalCase{"create_invoice", "22023", "the lines' net must be above -1000000000000 and below 1000000000000", 400},
        ProcedureRefusalCase{"create_quote_with_id", "23503",
                         "insert or update on table \"quotes\" violates foreign key constraint \"quotes_customer_id_fkey\"", 409},
        ProcedureRefusalCase{"invoice_from_quote", "P0001", "the quote has an invoice already", 400},
        ProcedureRefusalCase{"invoice_from_quote", "22023", "a line's description must be a text of at most 500 characters", 400},
        ProcedureRefusalCase{"receive_purchase_order", "P0002", "purchase order not found", 500},
        ProcedureRefusalCase{"receive_purchase_order", "23502",
                         "null value in column \"id\" of relation \"stock_moves\" violates not-null constraint", 400},
        ProcedureRefusalCase{"receive_purchase_order", "42501", "not allowed in this company", 403},
        ProcedureRefusalCase{"send_quote_email", "22023", "not an e-mail address", 400},
        ProcedureRefusalCase{"send_quote_email", "22023", "the attachment is no PDF", 400},
        ProcedureRefusalCase{"send_quote_email", "22023", "p_message must be at most 10000 characters", 400},
        ProcedureRefusalCase{"send_quote_email", "23502",
                         "null value in column \"id\" of relation \"handled_requests\" violates not-null constraint", 400},
        ProcedureRefusalCase{"send_quote_email", "23505", "duplicate key value violates unique constraint \"handled_requests_pkey\"", 409},
        ProcedureRefusalCase{"portal_accept", "P0001", "not_open", 400},
        ProcedureRefusalCase{"delete_my_account", "P0001", "transfer_ownership_first", 400},
        ProcedureRefusalCase{"leave_company", "P0002", "not a member of this company", 500},
        ProcedureRefusalCase{"leave_company", "42501", "the owner cannot leave the company", 403},
        ProcedureRefusalCase{"admin_send_email", "42501", "not an operator", 403},
        ProcedureRefusalCase{"admin_send_email", "22023", "p_emails must hold 1 to 500 addresses", 400},
        ProcedureRefusalCase{"admin_send_email", "22023", "the link must be an http or https address", 400},
        ProcedureRefusalCase{"admin_company_detail", "P0002", "no such company", 500},
        ProcedureRefusalCase{"admin_update_company", "22023", "p_status must be active or suspended", 400},
        ProcedureRefusalCase{"invite_member", "LIMIT", "the daily limit of invitation e-mails is reached", 400},
        ProcedureRefusalCase{"invite_member", "22023", "not a role one can invite to", 400},
        ProcedureRefusalCase{"invite_member", "23505", "already a member of this company", 409},
        ProcedureRefusalCase{"invite_member", "42501", "not allowed in this company", 403},
        ProcedureRefusalCase{"resend_invite", "P0002", "invitation not found", 500},
        ProcedureRefusalCase{"resend_invite", "P0001", "the e-mail could not be sent", 400}));

// --- failures that are no refusal on purpose ----------------------------------------------------

struct UnrefusedFailureCase {
    // Becomes the name of the test, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    BackendError error;
    // True for the expired token alone; for the other failures a new token would change nothing.
    bool renewToken;
    // Whether it is certain that the call changed nothing. False means unknown, not that the work
    // was done.
    bool tookNoEffect;
    // Whether the failure counts as an outage of the service, which is a separate question from
    // whether the call had an effect.
    bool unavailable;
};

void PrintTo(const UnrefusedFailureCase &c, std::ostream *out) { *out << c.name; }

class NoRefusal : public ::testing::TestWithParam<UnrefusedFailureCase> {};

// That the edit is not refused holds for every case, so it is checked without a field in the
// table. The three flags vary independently of it and are compared one by one.
TEST_P(NoRefusal, KeepsTheEditQueued) {
    const UnrefusedFailureCase &c = GetParam();
    const ReplayVerdict verdict = ReplayVerdict::of(std::make_exception_ptr(c.error));
    EXPECT_FALSE(verdict.refused);
    EXPECT_EQ(verdict.renewToken, c.renewToken);
    EXPECT_EQ(ErrorCode::tookNoEffect(c.error), c.tookNoEffect);
    EXPECT_EQ(ErrorCode::isUnavailable(c.error), c.unavailable);
}

// The status alone does not decide: 40001 and XX000 both arrive with 500, yet the first is known
// to have had no effect and the second is not. Without a code the status has to do, so 502 and 503
// count as an outage, while 429 does not. A missing procedure, PGRST202, never ran, and the edit
// waits until it exists. A lost connection or a timeout brings no answer at all, so nothing is
// known about the effect.
INSTANTIATE_TEST_SUITE_P(
    Failures, NoRefusal,
    ::testing::Values(
        // Rolled back: nothing took effect, and the same call goes again.
        UnrefusedFailureCase{"serialisation", BackendError::refusal(500, "40001", "could not serialize access"), false, true, false},
        UnrefusedFailureCase{"deadlock", BackendError::refusal(500, "40P01", "deadlock detected"), false, true, false},
        UnrefusedFailureCase{"statement_timeout", BackendError::refusal(500, "57014", "canceling statement due to statement timeout"), false, true,
                     false},
        // A server error may have come after the work was done.
        UnrefusedFailureCase{"internal_error", BackendError::refusal(500, "XX000", "the position could not be deleted"), false, false, false},
        UnrefusedFailureCase{"server_error_without_code", BackendError::refusal(500, "", "Internal Server Error"), false, false, false},
        UnrefusedFailureCase{"infinite_recursion", BackendError::refusal(500, "42P17", "infinite recursion detected in policy"), false, false, false},
        UnrefusedFailureCase{"config_limit", BackendError::refusal(500, "53400", "configuration limit exceeded"), false, false, false},
        // The service cannot serve now.
        UnrefusedFailureCase{"connection_failure", BackendError::refusal(503, "08006", "connection failure"), false, false, true},
        UnrefusedFailureCase{"too_many_connections", BackendError::refusal(503, "53300", "too many connections"), false, false, true},
        UnrefusedFailureCase{"no_database", BackendError::refusal(503, "PGRST000", "Could not connect with the database"), false, false, true},
        UnrefusedFailureCase{"pool_timeout", BackendError::refusal(504, "PGRST003", "Timed out acquiring connection"), false, false, true},
        UnrefusedFailureCase{"gateway", BackendError::refusal(502, "", "<html>Bad Gateway</html>"), false, false, true},
        UnrefusedFailureCase{"unavailable_without_code", BackendError::refusal(503, "", "Service Unavailable"), false, false, true},
        UnrefusedFailureCase{"rate_limited", BackendError::refusal(429, "", "Too Many Requests"), false, false, false},
        // Not deployed yet, or a token to renew.
        UnrefusedFailureCase{"procedure_not_deployed", BackendError::refusal(404, "PGRST202", "Could not find the function"), false, true, false},
        UnrefusedFailureCase{"expired_token", BackendError::refusal(401, "PGRST303", "JWT expired"), true, true, false},
        UnrefusedFailureCase{"transport", BackendError::transport("Connection closed"), false, false, false},
        UnrefusedFailureCase{"timeout", BackendError::timeout(20000ms), false, false, false}),
    [](const ::testing::TestParamInfo<UnrefusedFailureCase> &info) { return std::string(info.param.name); });

// --- through the outbox, against the local backend ----------------------------------------------

class RefusedReplay : public OfflineRepoTest {};

// The backend answers a save of a position deleted meanwhile with P0002, as the hosted service
// does with 500: the edit is set aside at its first answer, not sent again and again.
TEST_F(RefusedReplay, AQueuedSaveOfADeletedPositionIsSetAsideAtOnce) {
    // The quote is stored and the position is not, so the refusal can only be about the position.
    // Without this row the save could fail for want of its quote, with another code.
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"status", "draft"}, {"vat_rate", 0}});
    Json row = itemRow("x", "q-1", 0, 100, 1);
    // Copied before the two keys are erased, so the base still holds position and sort while the
    // row to be saved does not.
    const Json base = row;
    row.erase("position");
    row.erase("sort");
    // A queued save as the outbox keeps it: the operation, its quote, the row to write, no cost,
    // and the base the edit started from.
    const Json entry{{"op", "upsert_item"}, {"quote", idFor("q-1")}, {"row", row}, {"cost", nullptr}, {"base", base}};
    // The outbox is stored as the text of a JSON array. It has to be in the preferences before
    // init runs, so that the edit is found there like one left over from an earlier session.
    prefs.values()[QStringLiteral("qm.outbox")] = QString::fromStdString(Json::array({entry}).dump());
    awaitTask(offline().init());
    // Waits for the replay to finish; the checks below would otherwise race with it.
    ASSERT_TRUE(waitSent());

    // Stops the test when nothing was set aside, because the next line reads element 0.
    ASSERT_EQ(offline().ownSetAside().size(), 1u);
    // The local backend's own answer must carry the same status, code and message as the
    // save_quote_item case in the table above.
    EXPECT_EQ(offline().ownSetAside()[0]["refusal"], Json({{"status", 500}, {"code", "P0002"}, {"message", "the position was deleted"}}));
    const QList<QByteArray> sent = lines();
    // Exactly one call: a second would mean that the refused edit was tried again.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const QByteArray &line) { return line.contains("/rpc/save_quote_item"); }), 1);
    // The refused save must not bring the deleted position back.
    EXPECT_TRUE(backend.tables().rows("quote_items").empty());
}

} // namespace
} // namespace tesmaro::test
