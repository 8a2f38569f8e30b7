// Site measurements against the strict local backend: the visits row's defaults, row security
// for the field role (its own rows and those given to it), the lists filtered on the server, a
// new measurement written once on its id, a draft rewritten only while unsent, and the quote
// made with its link once, never replacing another user's quote.
#include "data/backend/backend_error.h"
#include "data/no_row_error.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"
#include "tests/support/quote_backend.h"

#include <set>

namespace tesmaro::test {
namespace {

class RepoMeasurementsTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        owner = auth.addUser(QStringLiteral("owner@example.com"), QString::fromLatin1(kTestPassword));
        fieldA = auth.addUser(QStringLiteral("a@example.com"), QString::fromLatin1(kTestPassword));
        fieldB = auth.addUser(QStringLiteral("b@example.com"), QString::fromLatin1(kTestPassword));
        addMember(qidFor("c-1"), owner, QStringLiteral("owner"));
        addMember(qidFor("c-1"), fieldA, QStringLiteral("field"));
        addMember(qidFor("c-1"), fieldB, QStringLiteral("field"));
        visit("v-a", fieldA, Json::array(), true);
        visit("v-a-draft", fieldA, Json::array(), false);
        visit("v-b", fieldB, Json::array(), true);
        visit("v-given-a", owner, Json::array({fieldA.toStdString()}), false);
        visit("v-office", owner, Json::array(), false);
    }

    void visit(const std::string &name, const QString &createdBy, Json assignees, bool sent) {
        Json row{{"id", idFor(name)},
                 {"company_id", idFor("c-1")},
                 {"kind", "measurement"},
                 {"status", sent ? "done" : "in_progress"},
                 {"contact_name", name},
                 {"created_by", createdBy.toStdString()},
                 {"assignees", std::move(assignees)}};
        if (sent) row["sent_at"] = "2026-03-01T08:00:00.000Z";
        backend.tables().insert(QStringLiteral("visits"), row);
    }

    [[nodiscard]] Json stored(const std::string &name) {
        for (const Json &row : backend.tables().rows(QStringLiteral("visits"))) {
            if (row["id"] == idFor(name)) return row;
        }
        return nullptr;
    }

    [[nodiscard]] static std::set<std::string> names(const std::vector<Json> &rows) {
        std::set<std::string> out;
        for (const Json &row : rows) out.insert(row["contact_name"].get<std::string>());
        return out;
    }

    QString owner, fieldA, fieldB;
    Repo repo{qidFor("c-1")};
    QuoteBackend procedures{backend};
};

TEST_F(RepoMeasurementsTest, AnAgendaInsertGetsTheDefaults) {
    signInAs(QStringLiteral("owner@example.com"));
    const Json row = awaitTask(repo.insert(QStringLiteral("visits"), {{"starts_at", "2026-03-02T09:00:00Z"}}));
    EXPECT_EQ(row["status"], "planned");
    EXPECT_EQ(row["kind"], "measurement");
    EXPECT_EQ(row["measurements"], Json::array());
    EXPECT_EQ(row["assignees"], Json::array());
    EXPECT_TRUE(row["sent_at"].is_null());
    EXPECT_TRUE(row["quote_id"].is_null());
}

struct SeeCase {
    const char *email;
    std::set<std::string> seen;
};

class RepoMeasurementsSee : public RepoMeasurementsTest, public ::testing::WithParamInterface<SeeCase> {};

TEST_P(RepoMeasurementsSee, TheFieldRoleSeesItsOwnAndWhatIsGivenToIt) {
    signInAs(QString::fromLatin1(GetParam().email));
    EXPECT_EQ(names(awaitTask(repo.rows(QStringLiteral("visits")))), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepoMeasurementsSee,
                         ::testing::Values(SeeCase{"owner@example.com", {"v-a", "v-a-draft", "v-b", "v-given-a", "v-office"}},
                                           SeeCase{"a@example.com", {"v-a", "v-a-draft", "v-given-a"}},
                                           SeeCase{"b@example.com", {"v-b"}}));

TEST_F(RepoMeasurementsTest, AFieldWorkerChangesNoOtherWorkersRow) {
    signInAs(QStringLiteral("a@example.com"));
    awaitTask(repo.update(QStringLiteral("visits"), qidFor("v-b"), {{"notes", "x"}}));
    EXPECT_THROW(awaitTask(repo.updateDraftMeasurement(qidFor("v-b"), {{"notes", "x"}})), NoRowError);
    EXPECT_TRUE(stored("v-b")["notes"].is_null());
}

TEST_F(RepoMeasurementsTest, AFieldWorkerMayNotInsertARowForSomebodyElse) {
    signInAs(QStringLiteral("a@example.com"));
    try {
        (void)awaitTask(repo.insert(QStringLiteral("visits"), {{"created_by", fieldB.toStdString()}}));
        FAIL() << "inserted";
    } catch (const BackendError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("42501"));
    }
    const Json mine = awaitTask(repo.insert(QStringLiteral("visits"), {{"created_by", fieldA.toStdString()}}));
    EXPECT_EQ(mine["created_by"], fieldA.toStdString());
}

// The office's list by its sent time; a field worker's by row security, which answers the
// measurements made by or given to the worker, and only those.
TEST_F(RepoMeasurementsTest, TheListsFilterOnTheServer) {
    const QString select = QStringLiteral("id, contact_name, created_by, assignees");
    signInAs(QStringLiteral("owner@example.com"));
    EXPECT_EQ(names(awaitTask(repo.measurements(select, std::nullopt))), (std::set<std::string>{"v-a", "v-b"}));
    int filtered = 0;
    for (const QByteArray &line : backend.requestLines()) {
        if (line.startsWith("GET /rest/v1/visits") && line.contains("kind=eq.measurement") && line.contains("sent_at=not.is.null")) ++filtered;
    }
    EXPECT_EQ(filtered, 1);
    signInAs(QStringLiteral("a@example.com"));
    const std::vector<Json> theirs = awaitTask(repo.measurements(select, fieldA));
    EXPECT_EQ(names(theirs), (std::set<std::string>{"v-a", "v-a-draft", "v-given-a"}));
    // Another role asking for a worker's list gets theirs too, not every measurement it reads.
    signInAs(QStringLiteral("owner@example.com"));
    EXPECT_EQ(names(awaitTask(repo.measurements(select, fieldA))), (std::set<std::string>{"v-a", "v-a-draft", "v-given-a"}));
}

TEST_F(RepoMeasurementsTest, ANewMeasurementIsWrittenOnceOnItsId) {
    signInAs(QStringLiteral("a@example.com"));
    const QString id = Repo::newId();
    const Json values{{"kind", "measurement"}, {"contact_name", "Ana"}, {"status", "in_progress"},
                      {"created_by", fieldA.toStdString()}};
    awaitTask(repo.saveNewMeasurement(id, values));
    // A second Save after a lost answer merges into the same row.
    Json again = values;
    again["contact_name"] = "Ana B";
    awaitTask(repo.saveNewMeasurement(id, again));
    int rows = 0;
    for (const Json &row : backend.tables().rows(QStringLiteral("visits"))) {
        if (row["id"] == id.toStdString()) {
            ++rows;
            EXPECT_EQ(row["contact_name"], "Ana B");
            EXPECT_EQ(row["company_id"], idFor("c-1"));
        }
    }
    EXPECT_EQ(rows, 1);
}

TEST_F(RepoMeasurementsTest, ASentMeasurementIsNotRewrittenAsADraft) {
    signInAs(QStringLiteral("a@example.com"));
    EXPECT_THROW(awaitTask(repo.updateDraftMeasurement(qidFor("v-a"), {{"contact_name", "stale"}, {"status", "in_progress"}})),
                 NoRowError);
    EXPECT_EQ(stored("v-a")["contact_name"], "v-a");
    EXPECT_EQ(stored("v-a")["status"], "done");
    awaitTask(repo.updateDraftMeasurement(qidFor("v-a-draft"), {{"contact_name", "fresh"}}));
    EXPECT_EQ(stored("v-a-draft")["contact_name"], "fresh");
}

// The quote is made once: the same id again (its answer lost) and another user's id both answer
// the quote made for the measurement, and nothing more is made. The measurement holds it only
// once linked, which a repeat does not undo and another quote cannot take.
TEST_F(RepoMeasurementsTest, TheMeasurementsQuoteIsMadeOnceAndLinkedOnce) {
    signInAs(QStringLiteral("owner@example.com"));
    const QString first = Repo::newId();
    const QString second = Repo::newId();
    EXPECT_EQ(awaitTask(repo.measurementQuote(qidFor("v-a"))), std::nullopt);
    EXPECT_EQ(awaitTask(repo.createMeasurementQuote(qidFor("v-a"), first, std::nullopt, QStringLiteral("Measurement"))), first);
    EXPECT_EQ(awaitTask(repo.createMeasurementQuote(qidFor("v-a"), first, std::nullopt, QStringLiteral("Measurement"))), first);
    EXPECT_EQ(awaitTask(repo.createMeasurementQuote(qidFor("v-a"), second, std::nullopt, QStringLiteral("Measurement"))), first);
    // Made, not yet linked: its positions come first.
    EXPECT_EQ(awaitTask(repo.measurementQuote(qidFor("v-a"))), std::nullopt);
    EXPECT_TRUE(stored("v-a")["quote_id"].is_null());
    try {
        awaitTask(repo.linkMeasurementQuote(qidFor("v-a"), second));
        ADD_FAILURE() << "linked to a quote not made for it";
    } catch (const BackendError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("P0002"));
        EXPECT_EQ(e.message(), QStringLiteral("quote not found"));
    }
    awaitTask(repo.linkMeasurementQuote(qidFor("v-a"), first));
    awaitTask(repo.linkMeasurementQuote(qidFor("v-a"), first));
    EXPECT_EQ(awaitTask(repo.measurementQuote(qidFor("v-a"))), std::optional<QString>(first));
    EXPECT_EQ(stored("v-a")["quote_id"], first.toStdString());
    EXPECT_EQ(awaitTask(repo.createMeasurementQuote(qidFor("v-a"), second, std::nullopt, QStringLiteral("Measurement"))), first);
    ASSERT_EQ(backend.tables().rows(QStringLiteral("quotes")).size(), 1U);
    EXPECT_EQ(backend.tables().rows(QStringLiteral("quotes")).front()["title"], "Measurement");
}

// A visit that is no measurement, or does not exist, has no quote to make; nor has a measurement
// that was never sent to the office.
TEST_F(RepoMeasurementsTest, OnlyAMeasurementSentToTheOfficeGetsAQuote) {
    backend.tables().insert(QStringLiteral("visits"), {{"id", idFor("v-install")}, {"company_id", idFor("c-1")}, {"kind", "installation"}});
    signInAs(QStringLiteral("owner@example.com"));
    for (const char *visit : {"v-install", "v-nobody"}) {
        try {
            (void)awaitTask(repo.createMeasurementQuote(qidFor(visit), Repo::newId(), std::nullopt, QStringLiteral("Measurement")));
            ADD_FAILURE() << visit << ": made";
        } catch (const BackendError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("P0002")) << visit;
            EXPECT_EQ(e.message(), QStringLiteral("measurement not found")) << visit;
        }
    }
    try {
        (void)awaitTask(repo.createMeasurementQuote(qidFor("v-a-draft"), Repo::newId(), std::nullopt, QStringLiteral("Measurement")));
        ADD_FAILURE() << "made from a draft";
    } catch (const BackendError &e) {
        EXPECT_EQ(e.status(), 400);
        EXPECT_EQ(e.code(), QStringLiteral("P0001"));
        EXPECT_EQ(e.message(), QStringLiteral("the measurement was not sent to the office"));
    }
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("quotes")).empty());
    EXPECT_TRUE(stored("v-a-draft")["quote_id"].is_null());
}

} // namespace
} // namespace tesmaro::test
