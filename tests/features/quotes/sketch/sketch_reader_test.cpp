// Reading a sketch through the "read-sketch" server function of the local backend: the request,
// the PDF limit, the error messages, storing the answer on the quote (also after the screen has
// closed), the drafts made from it and the matching of system, glass and colours.
#include "features/quotes/sketch/sketch_reader.h"

#include "data/backend/backend_client.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro::test {
namespace {

// Runs SketchReader from the photo or PDF bytes to the stored row, with a backend fixture playing
// the server. Each backend test sets what the function answers or which fault strikes, builds a
// reader, awaits read(), then compares three places: the logged requests, the rows of sketch_reads
// and the state the reader shows. The matching tests need no server: they hand texts straight to
// match() and look at the chosen ids. The current catalogue is shared by the whole process, so the
// fixtures swap in a small one before a reader is built and put the earlier one back afterwards.
const S kReaderEn(Lang::en);
const S kReaderSq(Lang::sq);
// The reader takes the id as a QString while the JSON rows hold text. qidFor("q-1") and
// idFor("q-1") must name the same id, because the stored quote_id is compared with the latter.
const QString kReaderQuote = qidFor("q-1");

QByteArray readerPhoto(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved below. The black block fills the middle half: for 800 x 600 it starts at
    // (200, 150) and measures 400 x 300.
    QPainter(&image).fillRect(width / 4, height / 4, width / 2, height / 2, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// Gives exactly size bytes, which the limit tests rely on. The header takes 9 of them and filler
// the rest, so size must be at least 9; 4194304 gives 4194295 filler bytes. Beyond the header it
// is no real PDF.
QByteArray readerPdf(qsizetype size) {
    QByteArray pdf("%PDF-1.4\n");
    pdf.append(QByteArray(size - pdf.size(), 'x'));
    return pdf;
}

// Systems, glasses and colours with names like a company's, in catalogue order.
std::shared_ptr<const Catalog> readerCatalog() {
    // The order carries meaning for the matching tests. Two systems contain 76 and the PVC one
    // must come first to win; the clear glass stands before the first low-e one, so a default of
    // g-lowe shows that the choice is not simply the first glass.
    Catalog::Contents c;
    c.systemsRaw.push_back(CatalogSystem{.id = "s-70", .name = "PVC 70 · 5 dhoma"});
    c.systemsRaw.push_back(CatalogSystem{.id = "s-76", .name = "PVC 76 MD"});
    c.systemsRaw.push_back(CatalogSystem{.id = "s-a76", .name = "Alu 76 termik"});
    c.glasses.emplace_back(false, 1.1, "g-klear", "4/16/4 Klear 24 mm", 25, 15, 0.3);
    c.glasses.emplace_back(false, 1.0, "g-lowe", "4/16/4 Low-E", 30, 18, 0.3);
    c.glasses.emplace_back(false, 0.7, "g-triple", "4/12/4/12/4 Low-E 36 mm", 45, 28, 0.3);
    c.colors.emplace_back("c-white", "E bardhë", 0);
    c.colors.emplace_back("c-dark", "Gri e errët", 12);
    c.colors.emplace_back("c-tea", "Çaji i errët", 15);
    c.colors.emplace_back("c-anth", "Antracit RAL 7016", 18);
    c.colors.emplace_back("c-oak", "Golden Oak", 20);
    return std::make_shared<const Catalog>(std::move(c));
}

// One position with a single column as wide as the position itself, so it stays one unit and gives
// one draft. Tests that need coupled units replace the columns.
Json readerPosition(double width = 1200, double height = 1400) {
    return {{"label", "1"}, {"kind", "window"}, {"width_mm", width}, {"height_mm", height},
            {"columns", {{{"width_mm", width}, {"opening", "tilt_turn"}}}}};
}

// The texts fit readerCatalog(): the system leads to s-76, the 24 mm to g-klear, and the empty
// color_out takes over the inside colour. Passing an empty array gives a well-formed reading
// without positions.
Json readerResult(Json positions = Json::array({readerPosition()})) {
    return {{"system", "PVC 76 MD"}, {"glass", "4/16/4 24 mm"}, {"color_in", "E bardhë"}, {"color_out", ""},
            {"notes", "Masat nga jashtë"}, {"customer", "Arben Krasniqi"}, {"positions", std::move(positions)}};
}

class SketchReading : public CompanyBackendTest {
protected:
    // The base class goes first because the rows below need its backend and company id. The
    // default answer is a successful reading, so a test calls answer() only when it wants
    // something else.
    void SetUp() override {
        CompanyBackendTest::SetUp();
        backend.tables().insert(QStringLiteral("quotes"), Json{{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}});
        _previous = Catalog::current();
        Catalog::setCurrent(readerCatalog());
        answer({{"ok", true}, {"result", readerResult()}});
    }

    // Undoes SetUp in reverse: the catalogue goes back before the base class takes down the
    // backend.
    void TearDown() override {
        Catalog::setCurrent(_previous);
        CompanyBackendTest::TearDown();
    }

    // The function answers this, with the status, to every call.
    void answer(Json body, int status = 200) {
        // The handler keeps its own copies of body and status, since it runs long after answer()
        // has returned. A later call replaces the earlier answer, which lets one test go from busy
        // to success between two reads.
        backend.onFunction(QStringLiteral("read-sketch"), [body, status](const Json &, const HttpRequest &) {
            return HttpResponse::json(status, body);
        });
    }

    // With only a photo the reader sends that photo. With a pdf the PDF is sent and the photo is
    // the page picture kept with the quote. readId and result stand for a reading stored earlier,
    // which start() can show.
    std::unique_ptr<SketchReader> reader(QByteArray photo, std::optional<QByteArray> pdf = std::nullopt,
                                         std::optional<QString> readId = std::nullopt,
                                         std::optional<Json> result = std::nullopt) {
        return std::make_unique<SketchReader>(SketchReader::Input{.photo = std::move(photo),
                                                                  .pdf = std::move(pdf),
                                                                  .repo = repo,
                                                                  .quoteId = kReaderQuote,
                                                                  .readId = std::move(readId),
                                                                  .result = std::move(result)});
    }

    // Picks the calls to the function out of the whole request log, so storing the row does not
    // count here. The requests are copied and stay valid while the backend logs more.
    [[nodiscard]] std::vector<HttpRequest> functionCalls() const {
        std::vector<HttpRequest> calls;
        for (const LoggedRequest &logged : backend.requests()) {
            if (logged.request.path() == "/functions/v1/read-sketch") calls.push_back(logged.request);
        }
        return calls;
    }

    // Returns the whole table without filtering by quote, so an empty result means that nothing
    // was stored anywhere.
    [[nodiscard]] std::vector<Json> stored() { return backend.tables().rows(QStringLiteral("sketch_reads")); }

private:
    std::shared_ptr<const Catalog> _previous;
};

TEST_F(SketchReading, SendsTheShrunkPhotoAndStoresTheAnswerOnTheQuote) {
    auto sketch = reader(readerPhoto(4000, 3000));
    awaitTask(sketch->read());

    const std::vector<HttpRequest> calls = functionCalls();
    ASSERT_EQ(calls.size(), 1u);
    const Json body = calls[0].json();
    // Exactly three fields: a further field in the request fails here even if the three checked
    // below are right.
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body["media_type"], "image/jpeg");
    EXPECT_EQ(body["company_id"], cid);
    // The longer side is brought down to 1600 and the ratio kept: 4000 x 3000 times 0.4 is 1600 x
    // 1200. The size is read from the decoded bytes, so this also proves that a valid JPEG was
    // sent.
    const QByteArray sent = QByteArray::fromBase64(QByteArray::fromStdString(body["image"].get<std::string>()));
    EXPECT_EQ(QImage::fromData(sent, "JPEG").size(), QSize(1600, 1200));

    const std::vector<Json> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["company_id"], cid);
    EXPECT_EQ(rows[0]["quote_id"], idFor("q-1"));
    EXPECT_EQ(rows[0]["status"], "open");
    EXPECT_EQ(rows[0]["result"], readerResult());
    EXPECT_EQ(rows[0]["photo"], body["image"]);  // the very bytes that were sent
    // The id comes from the row the backend created; the reader was built without one.
    EXPECT_EQ(sketch->readId(), QString::fromStdString(rows[0]["id"].get<std::string>()));

    // An assertion rather than an expectation, because the lines below dereference the optional.
    ASSERT_TRUE(sketch->drafts().has_value());
    ASSERT_EQ(sketch->drafts()->size(), 1u);
    EXPECT_DOUBLE_EQ(sketch->drafts()->front().width, 1200);
    EXPECT_FALSE(sketch->error().has_value());
    EXPECT_FALSE(sketch->reading());
    EXPECT_EQ(sketch->notes(), QStringLiteral("Masat nga jashtë"));
    EXPECT_EQ(sketch->customer(), QStringLiteral("Arben Krasniqi"));
}

TEST_F(SketchReading, ReadingTakesItsOwnTimeLimitNotTheClients) {
    client().setTimeLimit(std::chrono::milliseconds(100));
    // The answer comes after 400 ms, four times the client's limit of 100 ms. If the reading used
    // the client's limit it would end in an error here.
    backend.fault("POST", "/functions/v1/read-sketch", Fault::delay(400));
    auto sketch = reader(readerPhoto(800, 600));
    awaitTask(sketch->read());
    EXPECT_FALSE(sketch->error().has_value());
    EXPECT_EQ(SketchReader::kReadTimeLimit, std::chrono::seconds(120));
}

struct ReaderPdfCase {
    qsizetype size;
    bool sent;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReaderPdfCase &c, std::ostream *os) { *os << c.size << " bytes"; }

class SketchReadingPdf : public SketchReading, public ::testing::WithParamInterface<ReaderPdfCase> {};

TEST_P(SketchReadingPdf, GoesAsItIsUpTo4MiB) {
    const ReaderPdfCase &c = GetParam();
    const QByteArray page = readerPhoto(300, 400);  // stands for the PNG of the first page
    const QByteArray pdf = readerPdf(c.size);
    auto sketch = reader(page, pdf);
    awaitTask(sketch->read());
    const std::vector<HttpRequest> calls = functionCalls();
    // Too large a PDF is refused before anything is sent, so the request log and the table both
    // stay empty. The limit message comes from the reader itself here, not from a server code.
    if (!c.sent) {
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(sketch->error(), SketchFailure::tooLarge);
        EXPECT_EQ(sketch->errorText(kReaderEn), QStringLiteral("The PDF is too large (up to 4 MB)."));
        EXPECT_TRUE(stored().empty());
        return;
    }
    ASSERT_EQ(calls.size(), 1u);
    const Json body = calls[0].json();
    EXPECT_EQ(body["media_type"], "application/pdf");
    // Unlike a photo, the PDF arrives byte for byte as it was given.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(body["image"].get<std::string>())), pdf);
    ASSERT_EQ(stored().size(), 1u);
    // The row keeps the page picture, not the PDF that was sent, so a stored reading has an image
    // to show.
    EXPECT_EQ(stored()[0]["photo"], page.toBase64().toStdString());
    EXPECT_FALSE(sketch->error().has_value());
}

// The limit is 4 x 1024 x 1024 = 4194304 bytes and includes that value; one byte more is refused.
// It counts the bytes of the file, not the longer base64 text, which would be 5592408 characters
// for the largest PDF allowed.
INSTANTIATE_TEST_SUITE_P(Sizes, SketchReadingPdf,
                         ::testing::Values(ReaderPdfCase{4194304, true}, ReaderPdfCase{4194305, false},
                                           ReaderPdfCase{2000, true}));

// pdf decides which input the reader gets, and with it the wording: the same failure tooLarge has
// one text for a photo and another for a PDF.
struct ReaderCodeCase {
    const char *what;
    Json answer;
    bool pdf;
    SketchFailure failure;
    const char *english;
};

void PrintTo(const ReaderCodeCase &c, std::ostream *os) { *os << c.what; }

class SketchReadingCodes : public SketchReading, public ::testing::WithParamInterface<ReaderCodeCase> {};

TEST_P(SketchReadingCodes, ShowTheirMessageAndStoreNothing) {
    const ReaderCodeCase &c = GetParam();
    answer(c.answer);
    auto sketch = c.pdf ? reader(readerPhoto(300, 400), readerPdf(5000)) : reader(readerPhoto(800, 600));
    awaitTask(sketch->read());
    EXPECT_EQ(sketch->error(), c.failure);
    EXPECT_EQ(sketch->errorText(kReaderEn), QString::fromUtf8(c.english));
    // No value at all means that there is no reading to show; an empty list would mean a reading
    // that found nothing.
    EXPECT_FALSE(sketch->drafts().has_value());
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(sketch->reading());
}

// The first cases carry codes the reader knows; the others must all fall back to unreadable. That
// holds for an unknown code, a code that is not text, and malformed answers. In "ok as text" the
// result is perfectly good, but "true" in quotes is not the boolean, so it must not count as
// success.
INSTANTIATE_TEST_SUITE_P(
    Answers, SketchReadingCodes,
    ::testing::Values(
        ReaderCodeCase{"not configured", {{"ok", false}, {"error", "not_configured"}}, false,
                       SketchFailure::notConfigured, "Reading from photos is not switched on yet."},
        ReaderCodeCase{"busy", {{"ok", false}, {"error", "busy"}}, true, SketchFailure::busy,
                       "The service is busy. Try again shortly."},
        ReaderCodeCase{"too large photo", {{"ok", false}, {"error", "too_large"}}, false, SketchFailure::tooLarge,
                       "The photo is too large."},
        ReaderCodeCase{"too large pdf", {{"ok", false}, {"error", "too_large"}}, true, SketchFailure::tooLarge,
                       "The PDF is too large (up to 4 MB)."},
        ReaderCodeCase{"another code", {{"ok", false}, {"error", "blurry"}}, false, SketchFailure::unreadable,
                       "The photo could not be read. Try a sharper photo."},
        ReaderCodeCase{"a number as code", {{"ok", false}, {"error", 42}}, false, SketchFailure::unreadable,
                       "The photo could not be read. Try a sharper photo."},
        ReaderCodeCase{"no code", {{"ok", false}}, false, SketchFailure::unreadable,
                       "The photo could not be read. Try a sharper photo."},
        ReaderCodeCase{"ok as text", {{"ok", "true"}, {"result", readerResult()}}, false, SketchFailure::unreadable,
                       "The photo could not be read. Try a sharper photo."},
        ReaderCodeCase{"no result", {{"ok", true}}, false, SketchFailure::unreadable,
                       "The photo could not be read. Try a sharper photo."},
        ReaderCodeCase{"a list as result", {{"ok", true}, {"result", Json::array()}}, false, SketchFailure::unreadable,
                       "The photo could not be read. Try a sharper photo."},
        ReaderCodeCase{"positions of the wrong type", {{"ok", true}, {"result", {{"positions", {{{"width_mm", "x"}}}}}}},
                       false, SketchFailure::unreadable, "The photo could not be read. Try a sharper photo."},
        ReaderCodeCase{"a list as answer", Json::array({1, 2}), false, SketchFailure::unreadable,
                       "The photo could not be read. Try a sharper photo."}));

struct ReaderFaultCase {
    const char *what;
    Fault fault;
};

void PrintTo(const ReaderFaultCase &c, std::ostream *os) { *os << c.what; }

class SketchReadingFaults : public SketchReading, public ::testing::WithParamInterface<ReaderFaultCase> {};

// Codes count only in an answer with a success status; every other failure has the general message.
TEST_P(SketchReadingFaults, ShowTheGeneralMessage) {
    backend.fault("POST", "/functions/v1/read-sketch", GetParam().fault);
    auto sketch = reader(readerPhoto(800, 600));
    awaitTask(sketch->read());
    EXPECT_EQ(sketch->error(), SketchFailure::unreadable);
    EXPECT_EQ(sketch->errorText(kReaderSq), QStringLiteral("Fotoja nuk u lexua. Provoni një foto më të qartë."));
    EXPECT_TRUE(stored().empty());
}

// The 503 carries the very body that gives SketchFailure::busy when it comes with status 200. Here
// it must give the general failure, which shows that the status is judged before the body.
INSTANTIATE_TEST_SUITE_P(
    Faults, SketchReadingFaults,
    ::testing::Values(ReaderFaultCase{"503 naming busy", Fault::respond(503, {{"ok", false}, {"error", "busy"}})},
                      ReaderFaultCase{"500", Fault::respond(500, {{"message", "boom"}})},
                      ReaderFaultCase{"closed", Fault::close()}));

TEST_F(SketchReading, AnAnswerThatIsNoJsonShowsTheGeneralMessage) {
    backend.onFunction(QStringLiteral("read-sketch"), [](const Json &, const HttpRequest &) {
        // Status 200 lets this answer past the status check, so it is the parsing that has to fail
        // without an exception reaching the caller.
        return HttpResponse{200, {{"Content-Type", "text/html"}}, "<html>Bad gateway</html>"};
    });
    auto sketch = reader(readerPhoto(800, 600));
    awaitTask(sketch->read());
    EXPECT_EQ(sketch->error(), SketchFailure::unreadable);
    EXPECT_TRUE(stored().empty());
}

// The one failure that comes together with drafts: the error is set and drafts() holds an empty
// list. The reading itself succeeded, so it is stored and gets an id like any other.
TEST_F(SketchReading, AnEmptyReadingSaysSoAndIsStoredAllTheSame) {
    answer({{"ok", true}, {"result", readerResult(Json::array())}});
    auto sketch = reader(readerPhoto(800, 600));
    awaitTask(sketch->read());
    EXPECT_EQ(sketch->error(), SketchFailure::noPositions);
    EXPECT_EQ(sketch->errorText(kReaderEn), QStringLiteral("No positions were found on the photo."));
    ASSERT_TRUE(sketch->drafts().has_value());
    EXPECT_TRUE(sketch->drafts()->empty());
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(sketch->readId().has_value());
}

TEST_F(SketchReading, AFailedStoreIsIgnoredAndTheReadIdKept) {
    // Only storing fails, after the answer has arrived. The user still gets the drafts, and since
    // no new row exists the reader keeps the id it was built with.
    backend.fault("POST", "/rest/v1/sketch_reads", Fault::respond(500, {{"message", "disk full"}}));
    auto sketch = reader(readerPhoto(800, 600), std::nullopt, QStringLiteral("r-earlier"));
    awaitTask(sketch->read());
    EXPECT_FALSE(sketch->error().has_value());
    ASSERT_TRUE(sketch->drafts().has_value());
    EXPECT_EQ(sketch->drafts()->size(), 1u);
    EXPECT_EQ(sketch->readId(), QStringLiteral("r-earlier"));
}

// The bytes must decode as an image before a request is made. The name in the text plays no part;
// it is only content that no image format accepts.
TEST_F(SketchReading, BytesThatAreNoPictureAreRefusedWithoutARequest) {
    auto sketch = reader(QByteArray("Skica.docx, jo foto"));
    awaitTask(sketch->read());
    EXPECT_EQ(sketch->error(), SketchFailure::notAPicture);
    EXPECT_EQ(sketch->errorText(kReaderEn),
              QStringLiteral("The photo could not be opened. Choose a JPG, PNG or WEBP picture, or a PDF."));
    EXPECT_TRUE(functionCalls().empty());
}

TEST_F(SketchReading, CoupledUnitsOfTheAnswerBecomeTwoDrafts) {
    Json coupled = readerPosition(1200, 1400);
    // The columns add up to 2690 mm against a position width of 1200 mm, so they are taken as
    // units side by side, not as parts of one window. Label 1 becomes 1a and 1b, and the second
    // position follows as the third draft.
    coupled["columns"] = {{{"width_mm", 1190}}, {{"width_mm", 1500}}};
    answer({{"ok", true}, {"result", readerResult({coupled, readerPosition(900, 1000)})}});
    auto sketch = reader(readerPhoto(800, 600));
    awaitTask(sketch->read());
    ASSERT_TRUE(sketch->drafts().has_value());
    ASSERT_EQ(sketch->drafts()->size(), 3u);
    EXPECT_EQ((*sketch->drafts())[0].label, QStringLiteral("1a"));
    EXPECT_EQ((*sketch->drafts())[1].label, QStringLiteral("1b"));
    EXPECT_DOUBLE_EQ((*sketch->drafts())[2].width, 900);
}

TEST_F(SketchReading, AStoredReadingShowsWithoutCallingTheServer) {
    auto sketch = reader(readerPhoto(800, 600), std::nullopt, qidFor("r-7"), readerResult());
    // Showing a stored result needs no waiting: the drafts are there when start() returns. The
    // system check proves that the matching runs on this path too, not only after a server answer.
    sketch->start();
    EXPECT_TRUE(functionCalls().empty());
    ASSERT_TRUE(sketch->drafts().has_value());
    EXPECT_EQ(sketch->drafts()->size(), 1u);
    EXPECT_EQ(sketch->readId(), qidFor("r-7"));
    EXPECT_EQ(sketch->system().id, "s-76");
}

TEST_F(SketchReading, AStoredReadingOfAnotherFormatShowsTheGeneralMessage) {
    // The result is an object, but its positions are a text instead of a list. It fails like a bad
    // server answer and does not set off a new reading by itself.
    auto sketch = reader(readerPhoto(800, 600), std::nullopt, qidFor("r-8"), Json{{"positions", "none"}});
    sketch->start();
    EXPECT_EQ(sketch->error(), SketchFailure::unreadable);
    EXPECT_TRUE(functionCalls().empty());
}

TEST_F(SketchReading, TryingAgainReadsAndStoresAnew) {
    answer({{"ok", false}, {"error", "busy"}});
    auto sketch = reader(readerPhoto(800, 600), std::nullopt, QStringLiteral("r-old"), Json{{"positions", "bad"}});
    sketch->start();
    EXPECT_EQ(sketch->error(), SketchFailure::unreadable);
    awaitTask(sketch->read());
    EXPECT_EQ(sketch->error(), SketchFailure::busy);
    // Neither the unusable stored result nor the busy answer left a row, so exactly one is
    // expected after this read. Its id replaces r-old.
    answer({{"ok", true}, {"result", readerResult()}});
    awaitTask(sketch->read());
    EXPECT_FALSE(sketch->error().has_value());
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(sketch->readId(), QString::fromStdString(stored()[0]["id"].get<std::string>()));
}

TEST_F(SketchReading, NoSecondReadingWhileOneRuns) {
    backend.fault("POST", "/functions/v1/read-sketch", Fault::delay(200));
    auto sketch = reader(readerPhoto(800, 600));
    int changes = 0;
    QObject::connect(sketch.get(), &SketchReader::changed, [&changes] { ++changes; });
    // The reading starts at the call, not when it is awaited, so reading() is already true on the
    // next line. The task is kept so that it can be awaited after the second call.
    auto first = sketch->read();
    EXPECT_TRUE(sketch->reading());
    EXPECT_FALSE(sketch->drafts().has_value());
    EXPECT_FALSE(sketch->error().has_value());
    // This call meets the running reading and must neither send, store nor signal a change. If it
    // did, the counts below would be higher than one call, one row and two changes.
    awaitTask(sketch->read());
    awaitTask(std::move(first));
    EXPECT_EQ(functionCalls().size(), 1u);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(changes, 2);  // reading, then shown
}

// The user closes the screen while the server still reads: the reading is stored on the quote
// all the same and the closed screen is never touched (run under ASan).
TEST_F(SketchReading, AReadingThatEndsAfterTheScreenClosedIsStillStored) {
    backend.fault("POST", "/functions/v1/read-sketch", Fault::delay(300));
    auto sketch = reader(readerPhoto(800, 600));
    auto reading = sketch->read();
    // Waits until the server has the request, so that the reader is destroyed in the middle of the
    // call and not before it was sent. The delay of 300 ms leaves time for that.
    ASSERT_TRUE(waitUntil([this] { return !functionCalls().empty(); }, 5000));
    sketch.reset();
    awaitTask(std::move(reading));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]["result"], readerResult());
    EXPECT_EQ(stored()[0]["quote_id"], idFor("q-1"));
}

TEST_F(SketchReading, AScreenClosedWhileStoringIsNotTouched) {
    backend.fault("POST", "/rest/v1/sketch_reads", Fault::delay(300));
    auto sketch = reader(readerPhoto(800, 600));
    auto reading = sketch->read();
    // Closes one step later than the test above: the answer is in and the row is on its way.
    // functionCalls() does not see that request, so the request lines are searched for it.
    ASSERT_TRUE(waitUntil([this] {
        for (const QByteArray &line : backend.requestLines()) {
            if (line.startsWith("POST /rest/v1/sketch_reads")) return true;
        }
        return false;
    }, 5000));
    sketch.reset();
    awaitTask(std::move(reading));
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(SketchReading, AFailingReadingAfterTheScreenClosedEndsQuietly) {
    answer({{"message", "down"}}, 503);
    backend.fault("POST", "/functions/v1/read-sketch", Fault::delay(200));
    auto sketch = reader(readerPhoto(800, 600));
    auto reading = sketch->read();
    // Destroyed right after the call, without waiting for the request to arrive. The failure then
    // has no screen to show it, and it must not escape from the task as an exception either.
    sketch.reset();
    EXPECT_NO_THROW(awaitTask(std::move(reading)));
    EXPECT_TRUE(stored().empty());
}

// The four texts are the ids expected after match(). The result may name just some of the fields,
// and those left out show what happens to the others.
struct ReaderMatchCase {
    const char *what;
    Json result;
    const char *system;
    const char *glass;
    const char *colorIn;
    const char *colorOut;
};

void PrintTo(const ReaderMatchCase &c, std::ostream *os) { *os << c.what; }

// Needs only the catalogue, not the backend, because match() works without a request.
class SketchMatching : public ::testing::TestWithParam<ReaderMatchCase> {
protected:
    void SetUp() override {
        _previous = Catalog::current();
        Catalog::setCurrent(readerCatalog());
    }
    void TearDown() override { Catalog::setCurrent(_previous); }

private:
    std::shared_ptr<const Catalog> _previous;
};

TEST_P(SketchMatching, PicksTheCatalogueEntriesTheSketchNames) {
    const ReaderMatchCase &c = GetParam();
    // The empty photo does no harm here, since read() is never called. The catalogue has to be set
    // by now, as the defaults are chosen from it.
    SketchReader sketch({.photo = {}, .pdf = std::nullopt, .repo = Repo(qidFor("c-1")), .quoteId = kReaderQuote});
    // The defaults: the first system, the first low-e glass, the first colour on both sides.
    EXPECT_EQ(sketch.system().id, "s-70");
    EXPECT_EQ(sketch.glass().id, "g-lowe");
    EXPECT_EQ(sketch.colorIn().id, "c-white");
    sketch.match(c.result);
    EXPECT_EQ(sketch.system().id, c.system);
    EXPECT_EQ(sketch.glass().id, c.glass);
    EXPECT_EQ(sketch.colorIn().id, c.colorIn);
    EXPECT_EQ(sketch.colorOut().id, c.colorOut);
}

// Systems go by the first two digits in a row: "7680" gives 76 and "Sistem 7 dhoma" gives none.
// Glass goes by the number before mm, so "4/16/4 24 mm" finds g-klear and "4-16-4" changes
// nothing. White wins over another colour in the same text, as in "Antracit 7016 / white". An
// outside colour that is missing or empty follows the inside one. Upper case must also match for
// letters such as Ë, and a number is read like its text while null names nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, SketchMatching,
    ::testing::Values(
        ReaderMatchCase{"nothing named", Json::object(), "s-70", "g-lowe", "c-white", "c-white"},
        ReaderMatchCase{"a system's two digits", {{"system", "PVC 76 MD"}}, "s-76", "g-lowe", "c-white", "c-white"},
        ReaderMatchCase{"no two digits in a row", {{"system", "Sistem 7 dhoma"}}, "s-70", "g-lowe", "c-white", "c-white"},
        ReaderMatchCase{"digits no system has", {{"system", "Rehau 82"}}, "s-70", "g-lowe", "c-white", "c-white"},
        ReaderMatchCase{"the first two digits win", {{"system", "7680"}}, "s-76", "g-lowe", "c-white", "c-white"},
        ReaderMatchCase{"glass by its thickness", {{"glass", "4/16/4 24 mm"}}, "s-70", "g-klear", "c-white", "c-white"},
        ReaderMatchCase{"thickness without a blank", {{"glass", "trefish 36MM"}}, "s-70", "g-triple", "c-white", "c-white"},
        ReaderMatchCase{"glass without a thickness", {{"glass", "4-16-4"}}, "s-70", "g-lowe", "c-white", "c-white"},
        ReaderMatchCase{"white in any language", {{"color_in", "Weiß"}, {"color_out", "white"}}, "s-70", "g-lowe",
                        "c-white", "c-white"},
        ReaderMatchCase{"anthracite and white", {{"color_in", "Antracit 7016 / white"}}, "s-70", "g-lowe", "c-white",
                        "c-white"},
        ReaderMatchCase{"anthracite outside, inside kept", {{"color_out", "RAL 7016"}}, "s-70", "g-lowe", "c-white",
                        "c-anth"},
        ReaderMatchCase{"an empty outside takes the inside", {{"color_in", "antracit"}, {"color_out", ""}}, "s-70",
                        "g-lowe", "c-anth", "c-anth"},
        ReaderMatchCase{"a word with ë", {{"color_in", "GRI E ERRËT"}}, "s-70", "g-lowe", "c-dark", "c-dark"},
        ReaderMatchCase{"a word with ç", {{"color_in", "çaji"}, {"color_out", "Golden oak"}}, "s-70", "g-lowe",
                        "c-tea", "c-oak"},
        ReaderMatchCase{"a colour the catalogue lacks", {{"color_in", "Mahagoni"}}, "s-70", "g-lowe", "c-white",
                        "c-white"},
        ReaderMatchCase{"numbers as texts", {{"system", 76}, {"glass", nullptr}}, "s-76", "g-lowe", "c-white",
                        "c-white"}));

TEST(SketchMatchingAgain, KeepsEarlierChoicesWhenTheTextsNameNothing) {
    const std::shared_ptr<const Catalog> previous = Catalog::current();
    Catalog::setCurrent(readerCatalog());
    SketchReader sketch({.photo = {}, .pdf = std::nullopt, .repo = Repo(qidFor("c-1")), .quoteId = kReaderQuote});
    // The earlier catalogue is back before the first match, so the ids below are found only
    // because the reader holds on to the catalogue it was built with.
    Catalog::setCurrent(previous);
    sketch.match({{"system", "Alu 76"}, {"glass", "36 mm"}, {"color_in", "antracit"}});
    // None of these texts names an entry: no two digits, no thickness, no known colour. The
    // choices must then stay as the first match left them and not fall back to the defaults. "Alu
    // 76" had given s-76, since only the digits count and the PVC system comes first.
    sketch.match({{"system", "PVC"}, {"glass", "4-16-4"}, {"color_in", "Mahagoni"}});
    EXPECT_EQ(sketch.system().id, "s-76");
    EXPECT_EQ(sketch.glass().id, "g-triple");
    EXPECT_EQ(sketch.colorIn().id, "c-anth");
    EXPECT_EQ(sketch.colorOut().id, "c-anth");
}

TEST(SketchReaderTexts, TheErrorCodesInThreeLanguages) {
    const S sr(Lang::sr);
    EXPECT_EQ(SketchReader::errorText(kReaderSq, QStringLiteral("busy"), false),
              QStringLiteral("Shërbimi është i zënë. Provoni përsëri pas pak."));
    EXPECT_EQ(SketchReader::errorText(sr, QStringLiteral("too_large"), true), QStringLiteral("PDF je prevelik (do 4 MB)."));
    EXPECT_EQ(SketchReader::errorText(sr, QStringLiteral("too_large"), false), QStringLiteral("Fotografija je prevelika."));
    EXPECT_EQ(SketchReader::errorText(kReaderSq, QStringLiteral("not_configured"), false),
              QStringLiteral("Leximi nga fotoja ende nuk është aktivizuar."));
    // An empty code gives the general message, the same as an unknown one.
    EXPECT_EQ(SketchReader::errorText(sr, QString(), false), QStringLiteral("Fotografija nije pročitana. Pokušajte jasniju."));
    // Finding no positions is a failure of its own kind, so its text is asked for by the failure
    // value and not by a server code.
    EXPECT_EQ(sketchFailureText(sr, SketchFailure::noPositions, false),
              QStringLiteral("Na fotografiji nije pronađena nijedna pozicija."));
}

} // namespace
} // namespace tesmaro::test
