// The article import: mapping lines to articles, the template, and the whole import through the
// open dialog, the confirmation and the batched writes against the local backend.
#include "features/catalog/article_import.h"

#include "features/catalog/import_progress.h"
#include "host/platform/file_picker_handler.h"
#include "shared/file_picker.h"
#include "shared/v_button.h"
#include "tests/features/catalog/catalog_fixture.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// An inner {} gives a row with no cells, while {""} gives a row with one empty cell. The header
// search has to cope with both.
SheetRows importRows(std::initializer_list<std::initializer_list<const char *>> rows) {
    SheetRows out;
    for (const auto &row : rows) {
        std::vector<QString> cells;
        for (const char *cell : row) cells.push_back(QString::fromUtf8(cell));
        out.push_back(std::move(cells));
    }
    return out;
}

// A catalogue with a single article. Its code is in small letters, so a file with "AB-9" tests
// matching without regard to case, and its kind differs from the one that file gives.
Catalog importCatalog() {
    Catalog::Contents contents;
    CatalogArticle sill{.id = "a-sill", .code = "ab-9", .name = "Prag", .kind = "sill", .unit = "m"};
    contents.articles.push_back(sill);
    return Catalog(std::move(contents));
}

TEST(ImportNumbers, ReadPriceCells) {
    // With both separators present, the last one is the decimal mark: "1.234,50" and "1,234.50"
    // both give 1234.5. One separator repeated, as in "1.000.000", is refused and not taken for
    // thousands. A minus counts only in front. Letters are dropped, so "2e3" reads as 23 and not
    // as an exponent.
    const std::vector<std::pair<const char *, std::optional<double>>> cases{
        {"1.234,50", 1234.5}, {"1,234.50", 1234.5}, {"95,00 €", 95}, {"1,2,3", std::nullopt}, {"12-3", std::nullopt},
        {"", std::nullopt},   {"abc", std::nullopt}, {"-4,5", -4.5}, {"7.8", 7.8},
        {"-", std::nullopt},  {".5", 0.5},           {"1.000.000", std::nullopt}, {"2e3", 23}};
    // 10 to the power of 400 is beyond the range of double, about 1.8e308. The result must be no
    // value, not infinity.
    const std::string tooLarge = "1" + std::string(400, '0');
    EXPECT_EQ(ArticleImport::_num(QString::fromStdString(tooLarge)), std::nullopt);
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(ArticleImport::_num(QString::fromUtf8(text)), expected) << text;
    }
    // Header texts are trimmed, put in lower case and stripped of dots, colons and underscores,
    // while spaces between words stay. That is why "Sell_Price" becomes "sellprice" in one word.
    EXPECT_EQ(ArticleImport::_norm(QStringLiteral("  Artikulli Nr. ")), QStringLiteral("artikulli nr"));
    EXPECT_EQ(ArticleImport::_norm(QStringLiteral("CODE:")), QStringLiteral("code"));
    EXPECT_EQ(ArticleImport::_norm(QStringLiteral("Sell_Price")), QStringLiteral("sellprice"));
    EXPECT_EQ(ArticleImport::_norm(QString::fromUtf8("  ÇMIMI i Shitjes: ")), QString::fromUtf8("çmimi i shitjes"));
    EXPECT_EQ(ArticleImport::_norm(QString::fromUtf8("ŠIFRA")), QString::fromUtf8("šifra"));
    // The lower case of İ is two code points, an i and a combining dot. Taking the expected text
    // from toLower on the whole string avoids spelling that out.
    EXPECT_EQ(ArticleImport::_norm(QString::fromUtf8("İ.Ω")), QString::fromUtf8("İ.Ω").toLower().remove(QLatin1Char('.')));
}

TEST(ImportTemplate, HasItsExactBytes) {
    // A hex escape in a C++ literal swallows every hex digit that follows it. The escapes here are
    // followed by other characters; if a word changes so that a letter from a to f or a digit
    // comes next, split the literal there.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + "Kodi;Emri;Lloji;Nj\xC3\xABsia;\xC3\x87mimi;Kosto\r\n" +
                                "P70-R;Rama PVC 70;frame;m;7,80;4,90\r\n" +
                                "DOR-01;Dorez\xC3\xAB dritareje e bardh\xC3\xAB;handle;cop\xC3\xAB;9,00;4,20\r\n" +
                                "ROL-ALU;Rolet\xC3\xAB e jashtme alumini;shutter;m2;95,00;61,00\r\n";
    // The semicolons belong with the decimal commas: a price such as 7,80 would fall into two
    // cells if commas separated them.
    EXPECT_EQ(ArticleImport::importTemplate(), expected);
}

TEST(ImportMapping, TheTemplateGivesThreeNewArticles) {
    const auto mapped = ArticleImport::mapRows(readCsv(ArticleImport::importTemplate()), Catalog(Catalog::Contents{}));
    // The outcome stays empty when mapping succeeds. Otherwise it holds the reason, "header" or
    // "empty" in the tests below.
    ASSERT_FALSE(mapped.outcome.has_value());
    ASSERT_EQ(mapped.rows.size(), 3u);
    const auto &r = mapped.rows;
    EXPECT_EQ(r[0].kind, QStringLiteral("frame"));
    EXPECT_EQ(r[0].unit, QStringLiteral("m"));
    EXPECT_EQ(r[0].price, 7.8);
    EXPECT_EQ(r[0].cost, 4.9);
    EXPECT_EQ(r[1].kind, QStringLiteral("handle"));
    // The file says "copë"; the mapping turns unit words into the stored unit codes.
    EXPECT_EQ(r[1].unit, QStringLiteral("pcs"));
    EXPECT_EQ(r[2].unit, QStringLiteral("m2"));
    EXPECT_EQ(r[2].cost, 61);
    EXPECT_FALSE(r[2].existingId.has_value());
}

TEST(ImportMapping, FindsTheHeaderWithinFifteenRowsLeftmostCellFirst) {
    // The header is the fourth row, below a title, a row without cells and a row with an empty
    // cell. "Artikulli Nr." and "CODE:" both name the code column, and the left one wins. Had the
    // right one won, X-1 would have no code and the row would be dropped. The second "Emri" loses
    // in the same way.
    auto mapped = ArticleImport::mapRows(
        importRows({{"Lista e çmimeve"}, {}, {""}, {"Artikulli Nr.", "CODE:", "Emri", "Sell_Price", "Emri"}, {"X-1", "", "Dorezë", "5", "other"}}),
        importCatalog());
    ASSERT_EQ(mapped.rows.size(), 1u);
    EXPECT_EQ(mapped.rows[0].code, QStringLiteral("X-1"));
    EXPECT_EQ(mapped.rows[0].name, QStringLiteral("Dorezë"));
    EXPECT_EQ(mapped.rows[0].price, std::nullopt); // "sellprice" names no column
    // Fifteen title rows push the header to row 16, one past the rows that are searched.
    SheetRows late(15, std::vector<QString>{QStringLiteral("title")});
    late.push_back({QStringLiteral("Kodi"), QStringLiteral("Emri")});
    late.push_back({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(ArticleImport::mapRows(late, importCatalog()).outcome, QStringLiteral("header"));
    // The first row lacks a name and the second a code. Both are skipped, and with nothing left
    // the outcome is "empty" even though the header was found.
    EXPECT_EQ(ArticleImport::mapRows(importRows({{"Kodi", "Emri"}, {"A", ""}, {"", "B"}}), importCatalog()).outcome,
              QStringLiteral("empty"));
}

TEST(ImportMapping, KindsUnitsAndExistingArticles) {
    // Rows with an empty kind get one from their name: T-1 and S-1 both begin with "Prag", and the
    // rest of the name decides between threshold and sill. An unknown unit such as "xyz" falls
    // back to "pcs", and the kind "Transom" ends as "other".
    const auto mapped = ArticleImport::mapRows(importRows({{"Kodi", "Emri", "Lloji", "Njësia"},
                                                           {"T-1", "Prag dere alumini", "", ""},
                                                           {"S-1", "Prag dritareje", "", "kom."},
                                                           {"H-1", "Dorezë e bardhë", "", "xyz"},
                                                           {"O-1", "Pjesë", "Transom", ""},
                                                           {"G-1", "Float", "glass", "shufër"},
                                                           {"AB-9", "Prag i ri", "handle", "kg"},
                                                           {"ab-1", "First", "", ""},
                                                           {"AB-1", "Second", "", ""}}),
                                               importCatalog());
    // Eight rows go in and seven come out, because AB-1 repeats ab-1 in another letter case.
    ASSERT_EQ(mapped.rows.size(), 7u);
    const auto &r = mapped.rows;
    EXPECT_EQ(r[0].kind, QStringLiteral("threshold"));
    EXPECT_EQ(r[1].kind, QStringLiteral("sill"));
    EXPECT_EQ(r[1].unit, QStringLiteral("pcs"));
    EXPECT_EQ(r[2].kind, QStringLiteral("handle"));
    EXPECT_EQ(r[2].unit, QStringLiteral("pcs"));
    EXPECT_EQ(r[3].kind, QStringLiteral("other"));
    EXPECT_EQ(r[4].kind, QStringLiteral("glass"));
    EXPECT_EQ(r[4].unit, QStringLiteral("bar"));
    // Another letter case of a catalogue code updates that article and keeps its kind.
    EXPECT_EQ(r[5].existingId, QStringLiteral("a-sill"));
    // The file says "handle", but the kind of the catalogue article wins.
    EXPECT_EQ(r[5].kind, QStringLiteral("sill"));
    // The mapped row still carries the unit from the file. That the stored unit survives is tested
    // through the screen, in AnExistingArticleKeepsItsCodeKindAndUnit.
    EXPECT_EQ(r[5].unit, QStringLiteral("kg"));
    EXPECT_EQ(r[6].name, QStringLiteral("First"));
    EXPECT_EQ(r[6].line, 8);
}

// --- the whole import ------------------------------------------------------------------------

class ImportScreen : public CatalogScreenTest {
protected:
    void SetUp() override {
        CatalogScreenTest::SetUp();
        // Gives the backend the rule of one code per company. The test of a refused row relies on
        // it: without it the second C-4 would simply be stored.
        backend.tables().addUnique(QStringLiteral("articles"), {QStringLiteral("company_id"), QStringLiteral("code")});
        signInAs("owner");
        addSystem("PVC 70", 0);
    }

    // The open dialog answers with a file of these bytes under this name.
    void offerFile(const QByteArray &bytes, const QString &name) {
        // The ending of the name matters as well as the bytes, since it decides whether the file
        // is read as text or as a workbook.
        const QString path = folder.filePath(name);
        QFile file(path);
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        picker.reset(); // the old one puts back what was there before it
        // Assigning without the reset above would build the new handler first and destroy the old
        // one afterwards, and the old one's restore would then undo the new registration.
        picker = std::make_unique<ScopedChannelHandler>(FilePicker::channel, filePickerHandler([this, path](QStringList) {
            ++dialogs;
            return answer(path);
        }));
    }
    // A coroutine of its own with the path taken by value: the parameter lives in the coroutine
    // frame, so the path does not depend on the captures of the calling lambda.
    static QCoro::Task<std::optional<QString>> answer(QString path) { co_return path; }

    // A press ends in one of two ways, the confirmation dialog or a toast with a message, so the
    // wait accepts either. Running out of time is not reported here; the caller's checks have to
    // notice it.
    void pressImport() {
        clickByName(page, QStringLiteral("import"));
        processEvents();
        (void)waitUntil([this] { return screen->dialog() != nullptr || !screen->toast().isEmpty(); }, 5000);
        processEvents();
    }
    // Relies on the title being the first VLabel that findChild meets in the dialog. Without a
    // dialog the result is an empty string, so a comparison fails and nothing crashes.
    [[nodiscard]] QString dialogTitle() const {
        auto *title = screen->dialog() != nullptr ? screen->dialog()->findChild<VLabel *>() : nullptr;
        return title != nullptr ? title->text() : QString();
    }
    // Looked up afresh on each call and null while no progress panel is shown, which is why
    // waitFinished tests the pointer before asking it anything.
    ImportProgress *progress() const { return findByName<ImportProgress>(screen->navigator, QStringLiteral("importProgress")); }
    // Waits in two steps, first for the panel to report its end and then for the toast, so tests
    // can check both afterwards. Like pressImport it does not fail on a timeout.
    void waitFinished() const {
        (void)waitUntil([this] { return progress() != nullptr && progress()->finished(); }, 20000);
        (void)waitUntil([this] { return !screen->toast().isEmpty(); }, 5000);
        processEvents();
    }

    QTemporaryDir folder;
    // Declared after the folder and therefore destroyed before it, so the handler is gone before
    // the files it offers are deleted.
    std::unique_ptr<ScopedChannelHandler> picker;
    // Counts how often the open dialog was asked for, which shows whether a press got as far as
    // choosing a file.
    int dialogs = 0;
};

TEST_F(ImportScreen, TheTemplateImportsInBatchesOfNewAndExistingRowsWithTheirCosts) {
    // The catalogue's first load added the shutter ROL-ALU: the template updates it.
    offerFile(ArticleImport::importTemplate(), QStringLiteral("tesmaro-artikujt.csv"));
    open(0);
    pressImport();
    EXPECT_EQ(dialogTitle(), QStringLiteral("Import 3 articles"));
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("importCounts"))->text(),
              QStringLiteral("2 new, 1 existing (name and price are updated)."));
    // Up to this point nothing may be written; the dialog only announces what the import would do.
    pressInDialog("importGo");
    waitFinished();
    EXPECT_EQ(screen->toast(), QStringLiteral("Saved"));
    EXPECT_EQ(progress()->summaryText(), QStringLiteral("2 created, 1 updated."));
    QList<QByteArray> lines;
    for (const LoggedRequest &r : writes()) lines << r.request.line();
    // New articles go first and existing ones second, each batch followed by its costs. A cost row
    // is keyed by article_id, so its article has to be stored before it; select=* asks for the new
    // rows back, and with them their ids.
    EXPECT_EQ(lines, QList<QByteArray>({"POST /rest/v1/articles?select=*", "POST /rest/v1/article_costs?on_conflict=article_id",
                                        "POST /rest/v1/articles?on_conflict=id",
                                        "POST /rest/v1/article_costs?on_conflict=article_id"}));
    const Json frame = storedArticle("P70-R");
    EXPECT_EQ(frame.at("kind"), "frame");
    EXPECT_EQ(frame.at("sell_price"), 7.8);
    const Json shutter = storedArticle("ROL-ALU");
    EXPECT_EQ(shutter.at("sell_price"), 95.0);
    EXPECT_EQ(shutter.at("name"), "Roletë e jashtme alumini");
    for (const Json &cost : backend.tables().rows(QStringLiteral("article_costs"))) {
        if (cost.at("article_id") == frame.at("id")) EXPECT_EQ(cost.at("cost_price"), 4.9);
        if (cost.at("article_id") == shutter.at("id")) EXPECT_EQ(cost.at("cost_price"), 61.0);
    }
    // A second import of the same file updates all three.
    pressImport();
    // P70-R and DOR-01 were new the first time. Now they must be found too, so the screen has to
    // know the articles it has just created.
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("importCounts"))->text(),
              QStringLiteral("0 new, 3 existing (name and price are updated)."));
}

TEST_F(ImportScreen, ASecondPressWhileAnImportRunsImportsNothing) {
    offerFile(ArticleImport::importTemplate(), QStringLiteral("list.csv"));
    open(0);
    pressImport();
    ASSERT_NE(screen->dialog(), nullptr);
    auto *button = requireByName<VButton>(page, QStringLiteral("import"));
    // The button stays busy while the confirmation is open, not just while rows are written.
    EXPECT_TRUE(button->busy());
    click(button);
    processEvents();
    // Still one: the second click never reached the file picker.
    EXPECT_EQ(dialogs, 1);
    pressInDialog("importCancel");
    (void)waitUntil([this] { return !requireByName<VButton>(page, QStringLiteral("import"))->busy(); }, 5000);
    // Cancelling must release the button, or no further import could be started from this screen.
    EXPECT_FALSE(requireByName<VButton>(page, QStringLiteral("import"))->busy());
    EXPECT_TRUE(screen->toast().isEmpty()); // a cancelled confirmation says nothing
    EXPECT_TRUE(writes().empty());
}

TEST_F(ImportScreen, ASwitchedOffCodeIsSwitchedOnAgainKeepingItsKindAndUnit) {
    // Kind and unit differ from the "handle" and "pcs" that the template gives for this code, so
    // the checks at the end can tell which side won.
    addArticle("DOR-01", "Old handle", "hardware", 3, nullptr, {{"is_active", false}, {"unit", "set"}});
    offerFile(ArticleImport::importTemplate(), QStringLiteral("list.csv"));
    open(0);
    pressImport();
    // The two existing ones are ROL-ALU and the switched-off DOR-01. An inactive article counts as
    // existing; if it were sent as new, the unique code would refuse it.
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("importCounts"))->text(),
              QStringLiteral("1 new, 2 existing (name and price are updated)."));
    pressInDialog("importGo");
    waitFinished();
    EXPECT_EQ(screen->toast(), QStringLiteral("Saved"));
    const Json revived = storedArticle("DOR-01");
    EXPECT_EQ(revived.at("is_active"), true);
    EXPECT_EQ(revived.at("name"), "Dorezë dritareje e bardhë");
    EXPECT_EQ(revived.at("kind"), "hardware");
    EXPECT_EQ(revived.at("unit"), "set");
    EXPECT_EQ(revived.at("sell_price"), 9.0);
}

TEST_F(ImportScreen, AnExistingArticleKeepsItsCodeKindAndUnit) {
    // A profile sold by the bar: a file in metres and in small letters changes its name and price only.
    addArticle("AB-9", "Profile", "frame", 30, nullptr, {{"unit", "bar"}});
    // The row differs from the stored article in every column. Only the name and the price may get
    // through.
    offerFile(QByteArray("Kodi;Emri;Lloji;Njësia;Çmimi\nab-9;Profile 70;handle;m;31\n"), QStringLiteral("list.csv"));
    open(0);
    pressImport();
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("importCounts"))->text(),
              QStringLiteral("0 new, 1 existing (name and price are updated)."));
    pressInDialog("importGo");
    waitFinished();
    EXPECT_EQ(screen->toast(), QStringLiteral("Saved"));
    const Json profile = storedArticle("AB-9");
    ASSERT_FALSE(profile.is_null());
    EXPECT_EQ(profile.at("unit"), "bar");
    EXPECT_EQ(profile.at("kind"), "frame");
    EXPECT_EQ(profile.at("name"), "Profile 70");
    EXPECT_EQ(profile.at("sell_price"), 31.0);
    // The code is stored as it was, in capitals. The row in small letters neither renamed the
    // article nor created a second one beside it.
    EXPECT_TRUE(storedArticle("ab-9").is_null());
}

TEST_F(ImportScreen, StopEndsTheWritesAfterTheBatchUnderWay) {
    QByteArray csv("Kodi;Emri;Çmimi\n");
    // With 500 rows to a batch this is 1100 rows in three batches: 500, 500 and 100. Stopping
    // during the first leaves 600 rows. The texts below spell out 500 and 600, so they must change
    // along with kBatch.
    const int lines = 2 * ArticleImport::kBatch + 100;
    for (int i = 1; i <= lines; ++i) csv += QByteArray("S-") + QByteArray::number(i) + ";Artikull;5\n";
    offerFile(csv, QStringLiteral("list.csv"));
    open(0);
    pressImport();
    // The first batch is under way when Stop is pressed.
    backend.fault("POST", "/rest/v1/articles", Fault::delay(400, 1));
    pressInDialog("importGo");
    auto *stop = requireByName<VButton>(screen->navigator, QStringLiteral("importStop"));
    ASSERT_TRUE(stop->isVisible());
    saveGrab(screen->scope.get(), QStringLiteral("catalog/import-running"));
    // A stop does not take back the request already sent. That batch is finished and counted, and
    // the next one is not started.
    click(stop);
    processEvents();
    // The button shows that the press was taken in while the batch is still running; once the
    // import has ended it is hidden.
    EXPECT_TRUE(stop->busy());
    waitFinished();
    EXPECT_EQ(screen->toast(), QStringLiteral("Saved"));
    EXPECT_EQ(progress()->summaryText(),
              QStringLiteral("500 created, 0 updated. Stopped: 600 rows were not imported."));
    EXPECT_FALSE(requireByName<VButton>(screen->navigator, QStringLiteral("importStop"))->isVisible());
    // S-500 is the last row of the first batch and S-501 the first of the second, so these two
    // lines pin the exact border.
    EXPECT_FALSE(storedArticle("S-500").is_null());
    EXPECT_TRUE(storedArticle("S-501").is_null());
    saveGrab(screen->scope.get(), QStringLiteral("catalog/import-stopped"));
}

TEST_F(ImportScreen, ARefusalAtRowKKeepsTheRowsBeforeItAndSaysWhichRowFailed) {
    QByteArray csv("Kodi;Emri;Çmimi\n");
    for (int i = 1; i <= 6; ++i) csv += QByteArray("C-") + QByteArray::number(i) + ";Artikull " + QByteArray::number(i) + ";5\n";
    offerFile(csv, QStringLiteral("list.csv"));
    open(0);
    // Another member stored C-4 meanwhile: the batch is refused for its duplicate.
    addArticle("C-4", "Taken", "other", 1);
    pressImport();
    pressInDialog("importGo");
    waitFinished();
    EXPECT_EQ(screen->toast(), QStringLiteral("Something went wrong. Please try again. (code exists)"));
    // All six rows fit into one batch, which the duplicate makes the backend refuse. C-1 to C-3
    // must be stored all the same, so the import cannot simply give up the whole batch.
    EXPECT_FALSE(storedArticle("C-3").is_null());
    // C-5 and C-6 would be valid by themselves. They are left out because the import ends at the
    // first refused row.
    EXPECT_TRUE(storedArticle("C-5").is_null());
    EXPECT_TRUE(storedArticle("C-6").is_null());
    EXPECT_EQ(progress()->summaryText(), QStringLiteral("3 created, 0 updated."));
    EXPECT_TRUE(progress()->refusalText().startsWith(QStringLiteral("Row 5 (C-4) was refused: ")));
    EXPECT_TRUE(progress()->refusalText().endsWith(QStringLiteral("The rows after it were not imported.")));
}

TEST_F(ImportScreen, MessagesForFilesWithoutHeaderRowsOrThatCannotBeRead) {
    open(0);
    // One case for each way to fail before the confirmation: no header, a header but no usable row
    // (";x" has a name and no code), and bytes that are no workbook. "list.XLSX" also shows that
    // the ending is matched in capitals.
    const std::vector<std::tuple<QByteArray, const char *, const char *>> cases{
        {"a;b\n1;2\n", "list.csv", "Columns \"Code\" and \"Name\" were not found. Download the template for an example."},
        {"Kodi;Emri\n;x\n", "list.txt", "The file has no rows with a code and a name."},
        {"not a workbook", "list.XLSX", "The file could not be read. Use .xlsx or .csv."},
    };
    for (const auto &[bytes, name, message] : cases) {
        offerFile(bytes, QString::fromUtf8(name));
        pressImport();
        EXPECT_EQ(screen->toast(), QString::fromUtf8(message)) << name;
        EXPECT_EQ(screen->dialog(), nullptr);
        // Each case needs a fresh screen. A toast left over from the case before would end the
        // wait in pressImport at once, and the old message would be compared.
        screen.reset();
        open(0);
    }
    EXPECT_TRUE(writes().empty());
}

TEST_F(ImportScreen, TwentyRowsShowEightAndHowManyMore) {
    QByteArray csv("Kodi;Emri\n");
    for (int i = 1; i <= 20; ++i) csv += QByteArray("K-") + QByteArray::number(i) + ";Emri\n";
    offerFile(csv, QStringLiteral("list.csv"));
    open(0);
    pressImport();
    // The row names count from 0, so importRow-7 is the eighth and last row shown, and 20 - 8
    // leaves the 12 in the line below.
    EXPECT_NE(findByName(screen->dialog(), QStringLiteral("importRow-7")), nullptr);
    EXPECT_EQ(findByName(screen->dialog(), QStringLiteral("importRow-8")), nullptr);
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("importMore"))->text(), QStringLiteral("… and 12 more"));
    saveGrab(screen->scope.get(), QStringLiteral("catalog/import-confirm"));
    pressInDialog("importGo");
    waitFinished();
    saveGrab(screen->scope.get(), QStringLiteral("catalog/import-done"));
}

} // namespace
} // namespace tesmaro::test
