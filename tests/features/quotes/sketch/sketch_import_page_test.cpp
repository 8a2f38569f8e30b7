// The sketch import screen against the local backend: a reopened reading shown without a call,
// the footer's sum, the materials changing every price, splitting and removing drafts, closing,
// an error with "Try again", an empty catalogue, and grabs in both palettes.
#include "features/quotes/sketch/sketch_import_page.h"

#include "core/formatting.h"
#include "features/quotes/editor/draft_card.h"
#include "shared/v_label.h"
#include "shared/mm_field.h"
#include "shared/overlay_layer.h"
#include "shared/v_select.h"
#include "tests/features/quotes/quote_block_sheet.h"
#include "tests/support/await_task.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/wait_until.h"
#include "shared/file_picker.h"
#include "shared/v_toast_host.h"

#include <QJsonObject>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Puts a SketchImportPage over a fake read-sketch function that returns `answer` and counts
// `calls`. open() gives the page either a saved result, shown without asking the backend, or a
// bare photo that has to be read. The tests press widgets found by name and compare what is shown,
// in cards() and the footer, with priced() and the reader's drafts. Changes on a card take effect
// after the event that made them, so settle() comes between press and check, and cards are fetched
// anew. The outcome leaves through `finished` or through the task of openSavedSketch or
// importFromPhoto.
QByteArray importPhoto() {
    QImage image(900, 1200, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF1, 0xE8));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkBlue, 6));
    painter.drawRect(150, 200, 600, 700);
    painter.drawLine(450, 200, 450, 900);
    painter.drawText(QRect(150, 950, 600, 80), Qt::AlignCenter, QStringLiteral("2000 x 1500"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The width is shared evenly among the columns: 3000 over 3 gives three of 1000 mm. `uncertain`
// names the sizes the reading doubts, such as "height".
Json importPosition(const char *label, double width, int columns, Json uncertain = Json::array()) {
    Json cols = Json::array();
    for (int i = 0; i < columns; ++i) cols.push_back({{"width_mm", width / columns}, {"opening", "tilt_turn"}});
    return {{"label", label}, {"kind", "window"}, {"width_mm", width}, {"height_mm", 1400},
            {"quantity", 1},  {"columns", cols},  {"uncertain", std::move(uncertain)}};
}

Json importResult() {
    // The first position carries a word as its label and the other two carry their own number, so
    // a test can tell which labels end up in the item's name.
    return {{"notes", "Masat nga jashtë"},
            {"customer", "Arben Krasniqi"},
            {"positions",
             Json::array({importPosition("Sallon", 2000, 2, Json::array({"height"})), importPosition("2", 900, 1),
                          importPosition("3", 3000, 3)})}};
}

class SketchImportScreen : public CompanyBackendTest {
protected:
    void SetUp() override {
        CompanyBackendTest::SetUp();
        // The current catalogue is shared by the whole program, so the one found here is kept and
        // put back in TearDown(); the tests are priced from the demo catalogue unless they set
        // another.
        _previous = Catalog::current();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        // The handler reads `answer` when a call arrives, so a test may change it between a failed
        // reading and its retry.
        backend.onFunction(QStringLiteral("read-sketch"), [this](const Json &, const HttpRequest &) {
            ++calls;
            return HttpResponse::json(200, answer);
        });
    }
    void TearDown() override {
        sheet.reset();
        Catalog::setCurrent(_previous);
        CompanyBackendTest::TearDown();
    }

    // The page in English, full size in a navigator; a reopened reading unless `fresh`.
    SketchImportPage *open(QSize size = {1200, 900}, bool fresh = false) {
        // Replacing the sheet destroys the one before, so open() may be called several times in
        // one test.
        sheet = std::make_unique<QuoteBlockSheet>(Lang::en, size);
        SketchReader::Input input{.photo = importPhoto(), .pdf = std::nullopt, .repo = repo, .quoteId = QStringLiteral("q-1")};
        // A read id with a result makes this a reopened reading; without them the page has only
        // the photo and needs the function to read it.
        if (!fresh) {
            input.readId = QStringLiteral("r-7");
            input.result = importResult();
        }
        page = new SketchImportPage(std::move(input), sheet->navigator);
        sheet->navigator->setPage(page);
        // setPage() has put the import page where the sheet's own page was, so the sheet's
        // pointers are cleared. Its add() and show() work on the column and may not be called from
        // here on, which is why the scope is shown directly.
        sheet->page = nullptr;
        sheet->column = nullptr;
        showAndWait(sheet->scope.get());
        page->rebuild();
        processEvents();
        return page;
    }

    [[nodiscard]] QString footerText() const {
        auto *total = findByName<VLabel>(page, QStringLiteral("sketchTotal"));
        return total != nullptr ? total->text() : QString();
    }
    [[nodiscard]] std::vector<DraftCard *> cards() const {
        std::vector<DraftCard *> all;
        for (DraftCard *c : page->findChildren<DraftCard *>()) {
            if (c->isVisible()) all.push_back(c);
        }
        // findChildren does not promise the order on screen, so the cards are sorted by their top
        // edge in the window, and cards().at(2) is the third from the top.
        std::sort(all.begin(), all.end(), [](DraftCard *a, DraftCard *b) { return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y(); });
        return all;
    }
    void settle() {
        // The short wait runs the event loop, so that work put off by a timer or a queued call is
        // done before the next check.
        QTest::qWait(10);
        processEvents();
    }

    Json answer = {{"ok", true}, {"result", importResult()}};
    int calls = 0;
    std::unique_ptr<QuoteBlockSheet> sheet;
    SketchImportPage *page = nullptr;

private:
    std::shared_ptr<const Catalog> _previous;
};

TEST_F(SketchImportScreen, AReopenedReadingShowsWithoutACallAndAddsItsPositionsInOrder) {
    open();
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(cards().size(), 3u);
    const std::vector<ConfiguredItem> items = page->priced();
    ASSERT_EQ(items.size(), 3u);
    double sum = 0;
    for (const ConfiguredItem &item : items) sum += item.result.total * item.qty;
    EXPECT_DOUBLE_EQ(page->total(), sum);
    EXPECT_EQ(footerText(), QStringLiteral("3 positions · ") + euro(sum));
    EXPECT_NE(findByName(page, QStringLiteral("materialCustomer")), nullptr);

    std::optional<SketchImport> result;
    QObject::connect(page, &SketchImportPage::finished, [&](std::optional<SketchImport> r) { result = std::move(r); });
    clickByName(page, QStringLiteral("sketchAdd"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->readId, std::optional<QString>(QStringLiteral("r-7")));
    ASSERT_EQ(result->items.size(), 3u);
    // The field count is left out for a single field, and the label is left out when it is just
    // the position's number: label "2" with one column gives "Window".
    EXPECT_EQ(result->items[0].name, "Window · 2 fields · Sallon");
    EXPECT_EQ(result->items[1].name, "Window");
    EXPECT_EQ(result->items[2].name, "Window · 3 fields");
    // The reading is closed by whoever saves the positions, after saving them.
    settle();
    for (const LoggedRequest &logged : backend.requests()) EXPECT_FALSE(logged.request.path().contains("sketch_reads"));
}

TEST_F(SketchImportScreen, AnotherGlassChangesEveryPriceAndTheTotal) {
    open();
    const std::vector<ConfiguredItem> before = page->priced();
    const double totalBefore = page->total();
    const Catalog &catalog = *Catalog::current();
    auto *glass = findByName<VSelect>(page, QStringLiteral("materialGlass"));
    ASSERT_NE(glass, nullptr);
    // Takes the last glass if the first is chosen and the first otherwise, which differs as long
    // as the catalogue has two.
    const int other = glass->selectedIndex() == 0 ? static_cast<int>(catalog.glasses().size()) - 1 : 0;
    // Set on the reader and not through the select, so the page has to be rebuilt by hand. The
    // select is then looked up again below, because the old pointer may belong to a replaced
    // widget.
    page->reader().setGlass(catalog.glasses().at(other));
    page->rebuild();
    settle();
    const std::vector<ConfiguredItem> after = page->priced();
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NE(after[i].result.total, before[i].result.total);
    EXPECT_NE(page->total(), totalBefore);
    EXPECT_EQ(footerText(), QStringLiteral("3 positions · ") + euro(page->total()));
    EXPECT_EQ(findByName<VSelect>(page, QStringLiteral("materialGlass"))->selectedIndex(), other);
}

TEST_F(SketchImportScreen, SplittingInsertsTheRestAfterItWithItsHeightDoubted) {
    open();
    DraftCard *third = cards().at(2);
    ASSERT_EQ(third->draft().columns.size(), 3u);
    clickByName(third, QStringLiteral("draftSplit"));
    processEvents();
    // This entry splits after the first column, so three columns become one and two, and the new
    // draft stands directly after the old one.
    clickByName(sheet->navigator->topLayer(), QStringLiteral("menu-1"));
    settle();
    const auto &drafts = *page->reader().drafts();
    ASSERT_EQ(drafts.size(), 4u);
    EXPECT_EQ(drafts[2].columns.size(), 1u);
    EXPECT_EQ(drafts[3].columns.size(), 2u);
    EXPECT_TRUE(drafts[3].isUncertain(QStringLiteral("height")));
    EXPECT_EQ(footerText().left(11), QStringLiteral("4 positions"));
}

TEST_F(SketchImportScreen, EveryDraftKeepsItsKeyThroughARemovalAndASplit) {
    // The keys name the read position (and the splits after it), not the place in the list, so
    // that a reading reviewed again saves each draft over the position it became before.
    open();
    clickByName(cards().front(), QStringLiteral("draftRemove"));
    settle();
    DraftCard *last = cards().at(1);
    ASSERT_EQ(last->draft().columns.size(), 3u);
    clickByName(last, QStringLiteral("draftSplit"));
    processEvents();
    clickByName(sheet->navigator->topLayer(), QStringLiteral("menu-1"));
    settle();
    std::optional<SketchImport> result;
    QObject::connect(page, &SketchImportPage::finished, [&](std::optional<SketchImport> r) { result = std::move(r); });
    clickByName(page, QStringLiteral("sketchAdd"));
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->items.size(), 3u);
    // Removing the first draft leaves the keys 1 and 2, counted from 0. The draft with key 2 is
    // then split: its first part keeps 2 and the part split off becomes 2/1, although they stand
    // at places 1 and 2 of the list.
    EXPECT_EQ(result->keys, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2/1")}));
}

TEST_F(SketchImportScreen, RemovingTheLastDraftRemovesTheFooter) {
    open();
    for (int i = 0; i < 3; ++i) {
        clickByName(cards().front(), QStringLiteral("draftRemove"));
        settle();
    }
    EXPECT_TRUE(page->reader().drafts()->empty());
    EXPECT_EQ(findByName(page, QStringLiteral("sketchFooter")), nullptr);
    EXPECT_NE(findByName(page, QStringLiteral("draftMaterials")), nullptr);
}

TEST_F(SketchImportScreen, AnEditOnACardRepricesAfterTheEvent) {
    open();
    DraftCard *first = cards().front();
    const double before = page->priced()[0].result.total;
    clickByName(first, QStringLiteral("draftShutter"));
    settle();
    EXPECT_GT(page->priced()[0].result.total, before);
    EXPECT_TRUE(cards().front()->draft().shutter);
}

TEST_F(SketchImportScreen, AValueTypedWhileAnotherDraftGoesLandsOnItsOwnDraft) {
    open();
    const std::vector<DraftPosition> before = *page->reader().drafts();
    // The third card's width is being typed when the first card is removed twice in a row.
    auto *width = findByName<MmField>(cards().at(2), QStringLiteral("draftWidth"));
    ASSERT_NE(width, nullptr);
    width->editor()->setFocus();
    width->editor()->selectAll();
    typeText(width->editor(), QStringLiteral("2500"));
    auto *remove = findByName(cards().front(), QStringLiteral("draftRemove"));
    click(remove);
    // The second press hits the same button before settle() and must not take a further draft:
    // three become two, and the first one left is the former second.
    click(remove);
    settle();
    const auto &drafts = *page->reader().drafts();
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_EQ(drafts[0], before[1]);
    EXPECT_EQ(drafts[1].label, before[2].label);
    // The typed width goes to the third position, now second in the list, and its number of
    // columns stays the same.
    EXPECT_EQ(drafts[1].width, 2500);
    EXPECT_EQ(drafts[1].columns.size(), before[2].columns.size());
}

TEST_F(SketchImportScreen, CloseAnswersNothing) {
    open();
    // The outer optional tells whether the signal came, the inner one is its answer. Assigning an
    // empty answer still sets the outer one, so closing can be told from no signal at all.
    std::optional<std::optional<SketchImport>> result;
    QObject::connect(page, &SketchImportPage::finished, [&](std::optional<SketchImport> r) { result = std::move(r); });
    clickByName(page, QStringLiteral("sketchClose"));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

TEST_F(SketchImportScreen, AFailedReadingOffersTryAgain) {
    answer = {{"ok", false}, {"error", "busy"}};
    open({900, 700}, true);
    ASSERT_TRUE(waitUntil([&] { return findByName(page, QStringLiteral("sketchRetry")) != nullptr; }, 5000));
    EXPECT_EQ(findByName<VLabel>(page, QStringLiteral("draftMessageText"))->text(),
              QStringLiteral("The service is busy. Try again shortly."));
    EXPECT_EQ(findByName(page, QStringLiteral("sketchFooter")), nullptr);
    settle();
    sheet->grab(QStringLiteral("sketch_import_error"));
    // Changed before the press, because the retry calls the function again; the two calls counted
    // below are the failed reading and this one.
    answer = {{"ok", true}, {"result", importResult()}};
    clickByName(page, QStringLiteral("sketchRetry"));
    ASSERT_TRUE(waitUntil([&] { return findByName(page, QStringLiteral("sketchFooter")) != nullptr; }, 5000));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(page->reader().drafts()->size(), 3u);
}

TEST_F(SketchImportScreen, AnEmptyCatalogueShowsAnErrorWithoutReading) {
    // Takes the place of the demo catalogue from SetUp() and has to be set before the page is
    // made. The page is a fresh one, so zero calls show that it stops before the reading.
    Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::Contents{}));
    open({900, 700}, true);
    settle();
    EXPECT_EQ(calls, 0);
    auto *text = findByName<VLabel>(page, QStringLiteral("draftMessageText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("The catalogue has no system")));
    EXPECT_TRUE(page->priced().empty());
    EXPECT_EQ(findByName(page, QStringLiteral("sketchFooter")), nullptr);
}

TEST_F(SketchImportScreen, OpenSavedSketchAnswersThePositionsThroughTheNavigator) {
    sheet = std::make_unique<QuoteBlockSheet>(Lang::en, QSize(1100, 800));
    sheet->show();
    const Json read = {{"id", "r-9"},
                       {"result", importResult()},
                       {"photo", importPhoto().toBase64().toStdString()},
                       {"created_at", "2026-12-16T10:00:00Z"}};
    // The task ends when the page is answered, so the test cannot simply wait for it here.
    // captureOutcome puts its end into the shared outcome while the test goes on to press the
    // buttons.
    auto outcome = std::make_shared<TaskOutcome<std::optional<SketchImport>>>();
    QCoro::Task<> running =
        captureOutcome(openSavedSketch(sheet->page, QStringLiteral("q-1"), repo, read), outcome);
    ASSERT_TRUE(waitUntil([&] { return sheet->navigator->layerCount() == 1; }, 2000));
    auto *opened = findByName<SketchImportPage>(sheet->navigator->topLayer(), QStringLiteral("sketchImportPage"));
    ASSERT_NE(opened, nullptr);
    processEvents();
    clickByName(opened, QStringLiteral("sketchAdd"));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }, 2000));
    ASSERT_TRUE(outcome->value.has_value() && outcome->value->has_value());
    EXPECT_EQ((*outcome->value)->readId, std::optional<QString>(QStringLiteral("r-9")));
    EXPECT_EQ((*outcome->value)->items.size(), 3u);
    EXPECT_EQ(calls, 0);
}

TEST_F(SketchImportScreen, APageOpenedOverTheEditorSpeaksItsLanguage) {
    // Made before it hangs under the screen's language, the page takes it on when shown.
    sheet = std::make_unique<QuoteBlockSheet>(Lang::en, QSize(1100, 800));
    sheet->show();
    // The saved read below has no "result", unlike the one in the test before, so the page has to
    // call the function. The delay keeps that reading under way while the texts are checked.
    backend.fault("POST", "/functions/v1/read-sketch", Fault::delay(3000, 1));
    const Json read = {{"id", "r-9"}, {"photo", importPhoto().toBase64().toStdString()}};
    auto outcome = std::make_shared<TaskOutcome<std::optional<SketchImport>>>();
    QCoro::Task<> running = captureOutcome(openSavedSketch(sheet->page, QStringLiteral("q-1"), repo, read), outcome);
    ASSERT_TRUE(waitUntil([&] { return sheet->navigator->layerCount() == 1; }, 2000));
    auto *opened = findByName<SketchImportPage>(sheet->navigator->topLayer(), QStringLiteral("sketchImportPage"));
    ASSERT_NE(opened, nullptr);
    processEvents();
    EXPECT_EQ(findByName<VLabel>(opened, QStringLiteral("sketchTitle"))->text(), QStringLiteral("Positions from the photo"));
    EXPECT_TRUE(findByName<VLabel>(opened, QStringLiteral("sketchSubtitle"))->text().startsWith(QStringLiteral("Check every size.")));
    bool reading = false;
    for (VLabel *label : opened->findChildren<VLabel *>()) reading |= label->isVisible() && label->text() == QStringLiteral("Reading the sketch…");
    EXPECT_TRUE(reading);
    sheet->grab(QStringLiteral("sketch_import_opened_en"));
    clickByName(opened, QStringLiteral("sketchClose"));
    // Closing ends the task while the reply is still held back: this wait is shorter than the
    // delay.
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }, 2000));
}

// The open dialog answering one file, or nothing when `bytes` is none.
ChannelHandler importPicker(std::optional<std::pair<QString, QByteArray>> file) {
    // The file is kept in the handler by value. Null is the reply of a cancelled dialog, which the
    // first case below uses.
    return [file](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        if (!file.has_value()) co_return QJsonValue(QJsonValue::Null);
        co_return QJsonValue(QJsonObject{{FilePicker::replyName, file->first},
                                         {FilePicker::replySize, static_cast<double>(file->second.size())},
                                         {FilePicker::replyBytes, QString::fromLatin1(file->second.toBase64())}});
    };
}

TEST_F(SketchImportScreen, ImportFromPhotoOpensThePageForAPictureOnly) {
    sheet = std::make_unique<QuoteBlockSheet>(Lang::en, QSize(1100, 800));
    sheet->show();
    QStringList toasts;
    QObject::connect(sheet->navigator->messages(), &VToastHost::toastShown, [&](const QString &t) { toasts << t; });
    {
        // Cancelled: nothing opens.
        const ScopedChannelHandler served(FilePicker::channel, importPicker(std::nullopt));
        EXPECT_FALSE(awaitTask(importFromPhoto(sheet->page, QStringLiteral("q-1"), repo)).has_value());
        EXPECT_EQ(sheet->navigator->layerCount(), 0);
    }
    {
        // A ".png" that begins with "%PDF" is a PDF; one that does not render only shows the toast.
        const ScopedChannelHandler served(FilePicker::channel,
                                          importPicker(std::pair{QStringLiteral("skica.png"), QByteArray("%PDF-1.4 broken")}));
        EXPECT_FALSE(awaitTask(importFromPhoto(sheet->page, QStringLiteral("q-1"), repo)).has_value());
        EXPECT_EQ(sheet->navigator->layerCount(), 0);
        EXPECT_EQ(toasts, QStringList{QStringLiteral("The PDF could not be opened.")});
        EXPECT_EQ(calls, 0);
    }
    {
        // A photo opens the page, which reads it; closing answers nothing.
        const ScopedChannelHandler served(FilePicker::channel,
                                          importPicker(std::pair{QStringLiteral("skica.JPG"), importPhoto()}));
        auto outcome = std::make_shared<TaskOutcome<std::optional<SketchImport>>>();
        QCoro::Task<> running = captureOutcome(importFromPhoto(sheet->page, QStringLiteral("q-1"), repo), outcome);
        ASSERT_TRUE(waitUntil([&] { return sheet->navigator->layerCount() == 1; }, 3000));
        auto *opened = findByName<SketchImportPage>(sheet->navigator->topLayer(), QStringLiteral("sketchImportPage"));
        ASSERT_NE(opened, nullptr);
        // The footer appears once the positions are there, so it shows that the photo has been
        // read; one call is counted for the three cases together.
        ASSERT_TRUE(waitUntil([&] { return findByName(opened, QStringLiteral("sketchFooter")) != nullptr; }, 5000));
        EXPECT_EQ(calls, 1);
        clickByName(opened, QStringLiteral("sketchClose"));
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }, 2000));
        ASSERT_TRUE(outcome->value.has_value());
        EXPECT_FALSE(outcome->value->has_value());
    }
}

TEST_F(SketchImportScreen, GrabsWideAndNarrowInBothPalettes) {
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        // The palette is set before open(), so the widgets are built as well as painted with it.
        // Two palettes and three sizes make six grabs, such as sketch_import_1200_light.
        PaletteScope scope(*palette);
        for (const QSize size : {QSize(1200, 900), QSize(1000, 800), QSize(760, 900)}) {
            open(size);
            settle();
            EXPECT_EQ(cards().front()->parentWidget() != nullptr, true);
            sheet->grab(QStringLiteral("sketch_import_%1%2").arg(size.width()).arg(QString::fromLatin1(suffix)));
        }
    }
    answer = {{"ok", false}, {"error", "busy"}};
    // The delay holds the reply back, so the grab shows the spinner and not the error that
    // `answer` would bring.
    backend.fault("POST", "/functions/v1/read-sketch", Fault::delay(3000, 1));
    open({900, 700}, true);
    settle();
    EXPECT_NE(findByName(page, QStringLiteral("draftSpinner")), nullptr);
    sheet->grab(QStringLiteral("sketch_import_reading"));
}

} // namespace
} // namespace tesmaro::test
