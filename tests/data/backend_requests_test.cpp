// The requests that the client puts on the wire, as the local backend receives them.
#include "data/backend/backend_client.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"

#include <functional>

namespace tesmaro::test {
namespace {

// Pins down the exact requests that Repo and the client's query builder send. Each case holds a
// call and the line, headers and body it must produce; the loop empties the backend's log, runs
// the call and compares the one request logged. The calls return different types, so discardResult
// awaits a task and drops its value, which lets them share one function type. The tests after the
// table cover search text, the choice of bearer token and writes that must not leave the client.
template <typename T>
QCoro::Task<> discardResult(QCoro::Task<T> task) {
    // The task was taken by value, so it lives in this coroutine's frame until it has finished.
    co_await task;
}

// The call is a function and not a ready task, so nothing is sent before the loop has emptied the
// log and reached the case.
struct RequestCase {
    const char *name;
    std::function<QCoro::Task<>()> call;
    QByteArray line;
    HttpHeaders headers; // must be present with these values
    const char *body;    // exact JSON body, or nullptr for none
};

// The owner of company c-1 signed in; request lines and bodies are compared with the test's names
// for the uuids they carry.
class BackendRequests : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
        token = auth.sessionFor(QStringLiteral("owner@example.com")).accessToken.toUtf8();
        // The session is set again with the token just read, so the Authorization header can be
        // compared with a token the test knows.
        client().setSession(*client().userId(), QString::fromUtf8(token));
        // q-1 must exist for the one-row read in the table, because single() fails when no row
        // matches.
        backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", idFor("c-1")}, {"number", "2024-001"}});
        backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", idFor("c-1")}, {"name", "Ana"}});
        backend.onRpc("create_quote_with_id", [](const Json &params, const HttpRequest &) { return params["p_id"]; }, QStringList{"p_id", "p_company", "p_customer", "p_title"});
        backend.onFunction("read-sketch", [](const Json &, const HttpRequest &) {
            return HttpResponse::json(200, {{"ok", true}});
        });
    }

    QByteArray token;
};

TEST_F(BackendRequests, GoldenRequestLines) {
    const Repo repo(qidFor("c-1"));
    // Repo adds the company filter, an order and a limit of 1000 to its reads, while queries built
    // on client() carry just what was asked for. Spaces after commas in column lists do not reach
    // the wire: "*, customers(*)" goes out as *%2Ccustomers%28*%29.
    const std::vector<RequestCase> cases = {
        {"rows with only a table name",
         [&] { return discardResult(repo.rows("articles")); },
         "GET /rest/v1/articles?select=*&company_id=eq.c-1&order=created_at.desc.nullslast&limit=1000",
         {},
         nullptr},
        {"rows with embedded columns and two equality filters",
         [&] {
             // The title "k 1+2" must go out as k%201%2B2: a bare + in a query may be read as a
             // space, and the filter would then look for another title.
             return discardResult(repo.rows("quotes", {.select = "*, customers(name, phone)",
                                                 .eq = {{"status", "sent"}, {"title", "k 1+2"}}}));
         },
         "GET /rest/v1/quotes?select=*%2Ccustomers%28name%2Cphone%29&company_id=eq.c-1&status=eq.sent"
         "&title=eq.k%201%2B2&order=created_at.desc.nullslast&limit=1000",
         {},
         nullptr},
        {"rows with favourites first, then ascending sort",
         [&] {
             // ascending applies to "sort" alone; the orderFirst column comes before it and stays
             // descending, which puts true ahead of false.
             return discardResult(repo.rows("glass_types", {.order = "sort", .ascending = true, .orderFirst = "is_favorite"}));
         },
         "GET /rest/v1/glass_types?select=*&company_id=eq.c-1&order=is_favorite.desc.nullslast%2Csort.asc.nullslast"
         "&limit=1000",
         {},
         nullptr},
        {"insert answering the stored row",
         [&] {
             // The caller's company c-9 is replaced by the repository's c-1 in the same place in
             // the body, so a row cannot be inserted for another company this way.
             return discardResult(repo.insert("customers", {{"name", "Besa"}, {"company_id", idFor("c-9")}, {"id", idFor("k-9")}}));
         },
         "POST /rest/v1/customers?select=*",
         {{"Prefer", "return=representation"},
          {"Accept", "application/vnd.pgrst.object+json"},
          {"Content-Type", "application/json"}},
         R"({"name":"Besa","company_id":"c-1","id":"k-9"})"},
        {"update by id",
         [&] { return repo.update("quotes", qidFor("q-1"), {{"title", "Kitchen"}}); },
         "PATCH /rest/v1/quotes?id=eq.q-1",
         {},
         R"({"title":"Kitchen"})"},
        {"upsert on the primary key",
         [&] {
             // The row names no company, so the repository adds its own as the last key.
             return repo.upsert("customers", {{"id", idFor("k-1")}, {"name", "Ana"}, {"city", "Durres"}}, "id");
         },
         "POST /rest/v1/customers?on_conflict=id",
         {{"Prefer", "resolution=merge-duplicates"}},
         R"({"id":"k-1","name":"Ana","city":"Durres","company_id":"c-1"})"},
        {"upsert on two columns",
         [&] { return repo.upsert("company_assets", {{"kind", "logo"}, {"data", "AA=="}}, "company_id, kind"); },
         "POST /rest/v1/company_assets?on_conflict=company_id%2Ckind",
         {{"Prefer", "resolution=merge-duplicates"}},
         R"({"kind":"logo","data":"AA==","company_id":"c-1"})"},
        {"upsert on the table's own key",
         [&] { return repo.upsert("colors", {{"id", idFor("col-1")}, {"code", "7016"}, {"name", "RAL 7016"}}); },
         "POST /rest/v1/colors",
         {{"Prefer", "resolution=merge-duplicates"}},
         R"({"id":"col-1","code":"7016","name":"RAL 7016","company_id":"c-1"})"},
        {"delete by id",
         [&] { return repo.remove("customers", qidFor("k-1")); },
         "DELETE /rest/v1/customers?id=eq.k-1",
         {},
         nullptr},
        {"remote procedure with p_ parameters",
         [&] {
             // Unlike a row, the parameters go out as given: the caller names the company itself,
             // and null values stay in the body as null.
             return repo.rpc("create_quote_with_id",
                             {{"p_id", idFor("q-2")}, {"p_company", idFor("c-1")}, {"p_customer", nullptr}, {"p_title", nullptr}});
         },
         "POST /rest/v1/rpc/create_quote_with_id",
         {{"Content-Type", "application/json"}},
         R"({"p_id":"q-2","p_company":"c-1","p_customer":null,"p_title":null})"},
        {"one row through the object Accept header",
         [&] { return discardResult(client().from("quotes").select("*, customers(*)").eq("id", idFor("q-1")).single()); },
         "GET /rest/v1/quotes?select=*%2Ccustomers%28*%29&id=eq.q-1",
         {{"Accept", "application/vnd.pgrst.object+json"}},
         nullptr},
        {"quote list as the protocol shows it",
         [&] {
             // The builder's order has no nullslast, unlike the one from Repo.
             return discardResult(client().from("quotes").select("*, customers(*)").eq("company_id", idFor("c-1"))
                                .order("created_at", Desc).limit(300).list());
         },
         "GET /rest/v1/quotes?select=*%2Ccustomers%28*%29&company_id=eq.c-1&order=created_at.desc&limit=300",
         {},
         nullptr},
        {"in-list with a value that holds a comma, is null, not is null",
         [&] {
             // "a,b" is put in double quotes, or its comma would split it into two values; "sent"
             // and the number 7 need none.
             return discardResult(client().from("quotes").select("id").in("status", {"sent", "a,b", 7})
                                .is("accepted_at", nullptr).notIs("customer_id", nullptr).list());
         },
         "GET /rest/v1/quotes?select=id&status=in.%28sent%2C%22a%2Cb%22%2C7%29&accepted_at=is.null"
         "&customer_id=not.is.null",
         {},
         nullptr},
        {"rows filtered by a list, its opposite and a range, as the agenda's tabs read them",
         [&] {
             // notBelow becomes "is null or at least", so visits without a start time stay in the
             // result, which a plain gte would drop. Its value stands in double quotes because it
             // is inside the parentheses of or=(...), while the lt value of below is a parameter
             // of its own and has none.
             return discardResult(repo.rows("visits", {.order = "starts_at",
                                                       .ascending = true,
                                                       .in = {{"kind", {"measurement", "service"}}},
                                                       .notIn = {{"status", {"done", "cancelled"}}},
                                                       .below = std::pair<QString, Json>{"ends_at", "2026-12-14T09:00:00.000Z"},
                                                       .notBelow = std::pair<QString, Json>{"starts_at", "2026-12-14T09:00:00.000Z"}}));
         },
         "GET /rest/v1/visits?select=*&company_id=eq.c-1&kind=in.%28measurement%2Cservice%29"
         "&status=not.in.%28done%2Ccancelled%29&ends_at=lt.2026-12-14T09%3A00%3A00.000Z"
         "&or=%28starts_at.is.null%2Cstarts_at.gte.%222026-12-14T09%3A00%3A00.000Z%22%29&order=starts_at.asc.nullslast&limit=1000",
         {},
         nullptr},
        {"server function",
         [&] { return discardResult(client().invoke("read-sketch", {{"media_type", "image/png"}})); },
         "POST /functions/v1/read-sketch",
         {{"Content-Type", "application/json"}},
         R"({"media_type":"image/png"})"},
    };
    // The cases share one backend and run in order, so a case that changes a row is seen by those
    // after it: k-1 is deleted only after the upsert that merges into it.
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        awaitTask(c.call());
        const std::vector<LoggedRequest> log = backend.requests();
        // Exactly one request per call; the assertion also guards the read of log[0] below.
        ASSERT_EQ(log.size(), 1u);
        const HttpRequest &request = log[0].request;
        EXPECT_EQ(withNames(request.line()), c.line) << withNames(request.line()).toStdString();
        EXPECT_EQ(request.header("apikey"), QByteArray(BackendServer::kKey));
        EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
        // Only the headers a case lists are compared, so a header it does not list goes unnoticed.
        for (const auto &[name, value] : c.headers) EXPECT_EQ(request.header(name), value) << name.constData();
        if (c.body == nullptr) {
            EXPECT_TRUE(request.body.isEmpty());
        } else {
            // The bytes are compared, so the order of the keys counts as well as their values.
            EXPECT_EQ(withNames(request.body), QByteArray(c.body));
        }
    }
}

TEST_F(BackendRequests, CustomerSearchQuotesHostileText) {
    // a , " b " % _ * \ + ( c ): % _ and \ escaped for LIKE, '*' as the one-character wildcard,
    // then \ and " escaped inside the double quotes, then every reserved byte percent-encoded.
    const QByteArray pattern = "%22%25a%2C%5C%22b%5C%22%5C%5C%25%5C%5C__%5C%5C%5C%5C%2B%28c%29%25%22";
    awaitTask(discardResult(client().from("customers").select("*").eq("company_id", idFor("c-1"))
                          .orContains({"name", "phone", "city", "email"}, R"(a,"b"%_*\+(c))")
                          .order("created_at", Desc).limit(500).list()));
    const QByteArray expected = "GET /rest/v1/customers?select=*&company_id=eq.c-1&or=%28name.ilike." + pattern +
                                "%2Cphone.ilike." + pattern + "%2Ccity.ilike." + pattern + "%2Cemail.ilike." +
                                pattern + "%29&order=created_at.desc&limit=500";
    // The log was not emptied here, so this also relies on the set-up leaving no request in it.
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(withNames(backend.requests()[0].request.line()), expected);
}

TEST_F(BackendRequests, RequestsCarryTheUsersTokenOrElseTheKey) {
    awaitTask(Repo(qidFor("c-1")).rows("articles"));
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].request.header("apikey"), QByteArray(BackendServer::kKey));
    EXPECT_EQ(backend.requests()[0].request.header("Authorization"), "Bearer " + token);

    client().clearSession();
    backend.clearRequests();
    EXPECT_TRUE(awaitTask(Repo(qidFor("c-1")).rows("articles")).empty());  // the anonymous role sees no rows
    // Without a session the key is sent as the bearer token; an old user token here would mean
    // that clearSession() left it in use.
    EXPECT_EQ(backend.requests()[0].request.header("Authorization"), "Bearer " + QByteArray(BackendServer::kKey));
}

TEST_F(BackendRequests, UnfilteredUpdateOrDeleteIsNeverSent) {
    EXPECT_THROW(awaitTask(client().from("quotes").update({{"title", "x"}})), std::logic_error);
    // A limit is no filter: with limit(1) alone the delete would still be free to hit a row nobody
    // chose. Both calls fail with std::logic_error and not BackendError, as the mistake is the
    // caller's and no backend was asked.
    EXPECT_THROW(awaitTask(client().from("quotes").limit(1).remove()), std::logic_error);
    EXPECT_TRUE(backend.requests().empty());
}

} // namespace
} // namespace tesmaro::test
