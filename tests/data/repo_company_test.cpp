// The company's own row and its brand images through the repository, with their cached copies.
#include "data/backend/backend_error.h"
#include "data/records/record_error.h"
#include "tests/data/support/offline_repo_test.h"

namespace tesmaro::test {
namespace {

// Each test starts with two companies: its own, under cid, and a second one whose rows must never
// appear in the results, so a query without its company filter shows up as a wrong value or count.
class RepoCompanyTest : public OfflineRepoTest {
protected:
    // The base SetUp has to run first, because update changes a company row that must already be
    // there under cid.
    void SetUp() override {
        OfflineRepoTest::SetUp();
        backend.tables().update("companies", "id", cid, {{"name", "Dritare Sh.p.k."}, {"vat_rate", 18}, {"locale", "sq"}});
        addCompany(qidFor("c-2"), {{"name", "Other"}, {"vat_rate", 20}});
    }
};

TEST_F(RepoCompanyTest, TheRowIsReadCachedAndServedOffline) {
    const CompanyInfo company = awaitTask(repo.company());
    EXPECT_EQ(company.name, "Dritare Sh.p.k.");
    EXPECT_EQ(lines().back().toStdString(), "GET /rest/v1/companies?select=*&id=eq.c-1");
    EXPECT_EQ(cached("company.c-1")["name"], "Dritare Sh.p.k.");

    // The read above left the copy that answers here. The state is checked after the second read,
    // which is the call that meets the cut connection.
    cutOff();
    EXPECT_EQ(awaitTask(repo.company()).name, "Dritare Sh.p.k.");
    EXPECT_FALSE(offline().online());
}

// No read comes before the cut, so there is no copy to fall back on and the failure itself reaches
// the caller, told apart from a refusal by the backend.
TEST_F(RepoCompanyTest, OfflineWithoutACopyTheNetworkFailureIsRaised) {
    cutOff();
    const auto error = awaitFailure<BackendError>(repo.company());
    EXPECT_FALSE(error.isRefusal());
    EXPECT_TRUE(Offline::isNetworkError(error));
}

TEST_F(RepoCompanyTest, AMissingRowIsAnError) {
    // PGRST116 is PostgREST's code for a request for a single row that did not match exactly one.
    backend.tables().clear("companies");
    EXPECT_EQ(awaitFailure<BackendError>(repo.company()).code(), "PGRST116");
}

TEST_F(RepoCompanyTest, SavingSetsColumnsAndTheCopyWaitsForTheNextRead) {
    awaitTask(repo.company());
    awaitTask(repo.saveCompany({{"name", "Dritare e Re"}, {"quote_valid_days", 30}}));
    const std::vector<Json> rows = backend.tables().rows("companies");
    EXPECT_EQ(rows[0]["name"], "Dritare e Re");
    EXPECT_EQ(rows[0]["quote_valid_days"], 30);
    EXPECT_EQ(rows[1]["name"], "Other");
    // Saving leaves the copy as the first read wrote it. Only the next company() call replaces it,
    // so both checks are needed, one on each side of that read.
    EXPECT_EQ(cached("company.c-1")["name"], "Dritare Sh.p.k.");
    awaitTask(repo.company());
    EXPECT_EQ(cached("company.c-1")["name"], "Dritare e Re");
}

// The fill byte makes images distinguishable. The result has 13 bytes, which is 20 Base64
// characters ending in "==", so padding is decoded as well.
QByteArray png(char fill) {
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5, fill);
}

TEST_F(RepoCompanyTest, AssetsAreImagesByKindAndServedOffline) {
    backend.tables().insert("company_assets",
                            Json::array({{{"company_id", cid}, {"kind", "logo"}, {"mime", "image/png"}, {"data", png('L').toBase64().toStdString()}},
                                         {{"company_id", cid}, {"kind", "sys:s-7:2"}, {"mime", "image/jpeg"}, {"data", QByteArray("jpeg").toBase64().toStdString()}},
                                         {{"company_id", idFor("c-2")}, {"kind", "stamp"}, {"mime", "image/png"}, {"data", "AAAA"}}}));
    const std::map<QString, QByteArray> images = awaitTask(repo.assets());
    // The third row belongs to the other company and must be absent. The bytes "jpeg" are no real
    // image, so the map holds whatever the data decodes to, unchecked against the mime type.
    EXPECT_EQ(images, (std::map<QString, QByteArray>{{"logo", png('L')}, {"sys:s-7:2", "jpeg"}}));
    EXPECT_EQ(cached("assets.c-1").size(), 2u);

    cutOff();
    EXPECT_EQ(awaitTask(repo.assets()), images);
}

// Unlike company(), which raises the network failure when it has no copy, assets() answers an
// empty map.
TEST_F(RepoCompanyTest, OfflineWithoutACopyThereAreNoAssets) {
    cutOff();
    EXPECT_TRUE(awaitTask(repo.assets()).empty());
}

TEST_F(RepoCompanyTest, ALaterRowOfTheSameKindWins) {
    // Rows as a backend without the key might hold them.
    cache("assets.c-1", Json::array({{{"kind", "logo"}, {"data", QByteArray("old").toBase64().toStdString()}},
                                     {{"kind", "logo"}, {"data", QByteArray("new").toBase64().toStdString()}}}));
    // With the connection cut, the list just written is what assets() reads. Both rows decode, and
    // "new" takes the place of "old" under the one key "logo".
    cutOff();
    EXPECT_EQ(awaitTask(repo.assets()), (std::map<QString, QByteArray>{{"logo", "new"}}));
}

// The space and '!' are outside the Base64 alphabet. The error names the field and the row's index
// counted from zero, and no partial map is returned.
TEST_F(RepoCompanyTest, DataThatIsNoBase64MakesAssetsFail) {
    backend.tables().insert("company_assets", {{"company_id", cid}, {"kind", "logo"}, {"data", "not base64!"}});
    const auto error = awaitFailure<RecordError>(repo.assets());
    EXPECT_EQ(error.key(), "data");
    EXPECT_EQ(error.row(), std::optional<std::size_t>(0));
}

TEST_F(RepoCompanyTest, SavingAnAssetAgainReplacesItsImage) {
    awaitTask(repo.saveAsset("signature", "first", "image/png"));
    awaitTask(repo.saveAsset("signature", "second", "image/jpeg"));
    // The conflict target is the pair of company and kind, so the second POST overwrites the first
    // row instead of adding one. Its comma travels as %2C.
    EXPECT_EQ(lines().back().toStdString(), "POST /rest/v1/company_assets?on_conflict=company_id%2Ckind");
    const std::vector<Json> rows = backend.tables().rows("company_assets");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["company_id"], cid);
    EXPECT_EQ(rows[0]["mime"], "image/jpeg");
    EXPECT_EQ(rows[0]["data"], QByteArray("second").toBase64().toStdString());
    const Json body = backend.requests().back().request.json();
    // The list comparison depends on order, and these keys are not alphabetical, so the check also
    // needs Json to keep keys in the order they were written.
    QStringList keys;
    for (const auto &[key, value] : body.items()) keys << QString::fromStdString(key);
    EXPECT_EQ(keys, QStringList({"company_id", "kind", "mime", "data", "updated_at"}));
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(body["updated_at"].get<std::string>()), Qt::ISODateWithMs).isValid());
}

TEST_F(RepoCompanyTest, DeletingStampRemovesOnlyThisCompanysStamp) {
    backend.tables().insert("company_assets", Json::array({{{"company_id", cid}, {"kind", "stamp"}, {"data", "AAAA"}},
                                                           {{"company_id", cid}, {"kind", "logo"}, {"data", "AAAA"}},
                                                           {{"company_id", idFor("c-2")}, {"kind", "stamp"}, {"data", "AAAA"}}}));
    // The two rows that remain each share one value with the deleted row, the company or the kind,
    // so the delete must filter on both.
    awaitTask(repo.deleteAsset("stamp"));
    const std::vector<Json> rows = backend.tables().rows("company_assets");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["kind"], "logo");
    EXPECT_EQ(rows[1]["company_id"], idFor("c-2"));
}

} // namespace
} // namespace tesmaro::test
