// Reads of the local backend answered as the hosted REST service answers them: lists of values
// in a filter (quoted, numeric, ids in capitals, beside other filters), and rows embedded along
// a key, where a key that is also the other table's own key embeds one object (or null) and
// row security still decides what is embedded.
#include "tests/support/backend_test.h"

#include <QUrl>

namespace tesmaro::test {
namespace {

enum class Reader { Owner, Sales };

struct ReadCase {
    const char *name;
    Reader reader;
    // The path and query; "{q-mine}" and the like stand for the uuids of those names.
    const char *target;
    const char *answer; // the body, as JSON
};

void PrintTo(const ReadCase &c, std::ostream *out) {
    *out << c.name;
}

QByteArray withReadIds(QString text) {
    for (const char *name : {"q-mine", "q-theirs", "i-1", "i-3"}) {
        text.replace(QStringLiteral("{%1}").arg(QString::fromLatin1(name)), qidFor(name));
        text.replace(QStringLiteral("{%1:upper}").arg(QString::fromLatin1(name)), qidFor(name).toUpper());
    }
    return text.toUtf8();
}

// Two companies with a customer "Ana" each and a quote each; "mine" has three positions, two of
// them with a cost row, and "theirs" one position with its cost row.
class LocalBackendReads : public BackendTest, public ::testing::WithParamInterface<ReadCase> {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-mine"));
        addCompany(qidFor("c-theirs"));
        addMember(qidFor("c-mine"), auth.addUser(QStringLiteral("owner@example.com"), QString::fromLatin1(kTestPassword)));
        addMember(qidFor("c-mine"), auth.addUser(QStringLiteral("sales@example.com"), QString::fromLatin1(kTestPassword)),
                  QStringLiteral("sales"));
        auto &t = backend.tables();
        const std::string mine = idFor("c-mine");
        const std::string theirs = idFor("c-theirs");
        t.insert("customers", Json::array({{{"company_id", mine}, {"name", "Ana"}},
                                           {{"company_id", mine}, {"name", "Besa, Vlora"}},
                                           {{"company_id", mine}, {"name", "Çelë"}},
                                           {{"company_id", theirs}, {"name", "Ana"}}}));
        t.insert("quotes", Json::array({{{"id", idFor("q-mine")}, {"company_id", mine}, {"number", "Q-0001"}},
                                        {{"id", idFor("q-theirs")}, {"company_id", theirs}, {"number", "Q-0001"}}}));
        t.insert("quote_items",
                 Json::array({{{"id", idFor("i-1")}, {"quote_id", idFor("q-mine")}, {"company_id", mine}, {"position", "P1"},
                               {"qty", 2}, {"unit_price", 100}},
                              {{"id", idFor("i-2")}, {"quote_id", idFor("q-mine")}, {"company_id", mine}, {"position", "P2"},
                               {"qty", 1}, {"unit_price", 18.5}},
                              {{"id", idFor("i-3")}, {"quote_id", idFor("q-mine")}, {"company_id", mine}, {"position", "P3"},
                               {"qty", 1}, {"unit_price", 7}},
                              {{"id", idFor("i-9")}, {"quote_id", idFor("q-theirs")}, {"company_id", theirs}, {"position", "P1"},
                               {"qty", 1}, {"unit_price", 100}}}));
        t.insert("quote_item_costs", Json::array({{{"company_id", mine}, {"item_id", idFor("i-1")}, {"unit_cost", 60}},
                                                  {{"company_id", mine}, {"item_id", idFor("i-3")}, {"unit_cost", 4}},
                                                  {{"company_id", theirs}, {"item_id", idFor("i-9")}, {"unit_cost", 55}}}));
    }
};

TEST_P(LocalBackendReads, AnswerAsTheHostedService) {
    const ReadCase &c = GetParam();
    signInAs(c.reader == Reader::Owner ? QStringLiteral("owner@example.com") : QStringLiteral("sales@example.com"));
    BackendRequest request;
    request.target = withReadIds(QString::fromUtf8(c.target));
    const BackendResponse response = awaitTask(client().send(request));
    EXPECT_EQ(BackendClient::parseBody(response), Json::parse(withReadIds(QString::fromUtf8(c.answer)).toStdString()));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, LocalBackendReads,
    ::testing::Values(
        ReadCase{"texts_quoted_with_a_comma", Reader::Owner,
                 "/rest/v1/customers?select=name&name=in.%28%22Besa%2C%20Vlora%22%2CAna%29&order=name.asc",
                 R"([{"name":"Ana"},{"name":"Besa, Vlora"}])"},
        ReadCase{"numbers_by_their_value", Reader::Owner,
                 "/rest/v1/quote_items?select=position&unit_price=in.%2818.50%2C100.0%29&order=position.asc",
                 R"([{"position":"P1"},{"position":"P2"}])"},
        ReadCase{"ids_written_in_capitals", Reader::Owner,
                 "/rest/v1/quote_items?select=position&id=in.%28{i-3:upper}%2C{i-1}%29&order=position.asc",
                 R"([{"position":"P1"},{"position":"P3"}])"},
        // The list gathers through its index, the other filter and row security still hold.
        ReadCase{"beside_another_filter", Reader::Owner,
                 "/rest/v1/quote_items?select=position&quote_id=in.%28{q-mine}%2C{q-theirs}%29&qty=eq.1&order=position.asc",
                 R"([{"position":"P2"},{"position":"P3"}])"},
        ReadCase{"an_empty_list", Reader::Owner, "/rest/v1/quote_items?select=position&quote_id=in.%28%29", R"([])"},
        ReadCase{"a_cost_row_embeds_as_one_object", Reader::Owner,
                 "/rest/v1/quote_items?select=position%2Cquote_item_costs%28unit_cost%29&quote_id=in.%28{q-mine}%2C{q-theirs}%29"
                 "&order=position.asc",
                 R"([{"position":"P1","quote_item_costs":{"unit_cost":60}},{"position":"P2","quote_item_costs":null},
                     {"position":"P3","quote_item_costs":{"unit_cost":4}}])"},
        ReadCase{"cost_rows_stay_hidden_from_sales", Reader::Sales,
                 "/rest/v1/quote_items?select=position%2Cquote_item_costs%28unit_cost%29&quote_id=eq.{q-mine}&order=position.asc",
                 R"([{"position":"P1","quote_item_costs":null},{"position":"P2","quote_item_costs":null},
                     {"position":"P3","quote_item_costs":null}])"},
        ReadCase{"positions_embed_as_a_list", Reader::Owner,
                 "/rest/v1/quotes?select=number%2Cquote_items%28position%2Cquote_item_costs%28unit_cost%29%29",
                 R"([{"number":"Q-0001","quote_items":[{"position":"P1","quote_item_costs":{"unit_cost":60}},
                     {"position":"P2","quote_item_costs":null},{"position":"P3","quote_item_costs":{"unit_cost":4}}]}])"},
        ReadCase{"a_parent_embeds_as_one_object", Reader::Sales,
                 "/rest/v1/quote_items?select=position%2Cquotes%28number%29&id=eq.{i-1}",
                 R"([{"position":"P1","quotes":{"number":"Q-0001"}}])"}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro::test
