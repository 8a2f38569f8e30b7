// The company tab with its brand images and the system photos, against the local backend.
#include "features/catalog/brand_assets.h"

#include "features/catalog/company_tab.h"
#include "features/catalog/signature_dialog.h"
#include "features/catalog/system_photos.h"
#include "host/platform/file_picker_handler.h"
#include "shared/file_picker.h"
#include "shared/signature_pad.h"
#include "shared/v_button.h"
#include "shared/v_select.h"
#include "tests/features/catalog/catalog_fixture.h"
#include "tests/support/scoped_channel_handler.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include "tests/support/exif_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Encodes in memory through a QBuffer that writes straight into the returned array. The array is
// declared before the buffer and the writer, so it outlives both. A transformation is set only
// when one is given.
QByteArray brandEncoded(const QImage &image, const char *format, QImageIOHandler::Transformations turn = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (turn) writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

// The default fill is #E4521B, the same colour the company tests expect to be saved when no brand
// colour is stored.
QByteArray brandPng(int width = 64, int height = 32, QColor fill = QColor(0xE4, 0x52, 0x1B)) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(fill);
    return brandEncoded(image, "png");
}

// A PNG whose header claims a picture of 30000 × 30000 pixels.
QByteArray brandBombPng() {
    // Starting from a real one-pixel PNG keeps the signature and the chunk layout valid. Only the
    // size fields are overwritten: 8 bytes of signature, 4 of length and 4 of type put the width
    // at offset 16.
    QByteArray png = brandPng(1, 1);
    // IHDR's width and height follow the 8-byte signature and the chunk's length and type.
    qToBigEndian<quint32>(30000, png.data() + 16);
    // The height is the next 4-byte field, so it sits at 16 + 4 = 20.
    qToBigEndian<quint32>(30000, png.data() + 20);
    const quint32 crc = qToBigEndian<quint32>(0); // the reader checks the size before the checksum
    Q_UNUSED(crc);
    return png;
}

// The smallest GIF: one pixel.
const QByteArray kBrandGif = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// Adds a scripted file picker and a view of the stored company_assets rows to the catalogue
// fixture. A typical upload test calls openCompany(), then offerFile(), clicks an upload button,
// reads the toast and compares storedAsset() with what was offered.
class BrandScreen : public CatalogScreenTest {
protected:
    // Writes the bytes to a real file and makes the picker answer with its path, so it has to run
    // before the click that opens the picker. The method returns void because ASSERT_TRUE needs
    // that; a failed assertion leaves only this helper, not the calling test.
    void offerFile(const QByteArray &bytes, const QString &name) {
        const QString path = folder.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Assigning alone would build the new handler while the old one still exists, leaving two
        // on the same channel for a moment. The reset ends the old one first.
        picker.reset();
        // The list argument is ignored, so the offered file is picked whatever the caller asks
        // for. The path is captured by value because the handler runs long after offerFile() has
        // returned.
        picker = std::make_unique<ScopedChannelHandler>(FilePicker::channel, filePickerHandler([path](QStringList) {
            return answer(path);
        }));
    }
    // A coroutine parameter passed by value is copied into the coroutine's own frame, so the path
    // stays valid even if the handler that started it is gone.
    static QCoro::Task<std::optional<QString>> answer(QString path) { co_return path; }

    // Gives null while the tab has not been built; the waits test for that before they touch
    // images().
    BrandAssets *assets() const { return findByName<BrandAssets>(page, QStringLiteral("brandAssets")); }
    // Signs in and stores a system before the page opens, then waits until images() holds a value,
    // which means the first load has answered. Tests that need the state before that load have to
    // open the tab themselves.
    void openCompany(const std::string &role) {
        signInAs(role);
        addSystem("PVC 70", 0);
        // Tab 5 is the company tab.
        open(5);
        (void)waitUntil([this] { return assets() != nullptr && assets()->images().has_value(); }, 5000);
        processEvents();
    }
    // Finds the first company_assets row of a kind by reading the backend's table directly, so it
    // shows what was stored and not what the screen believes. With no such row the result is a
    // JSON null; check is_null() before using at(), which throws on null.
    [[nodiscard]] Json storedAsset(const std::string &kind) {
        for (const Json &row : backend.tables().rows(QStringLiteral("company_assets"))) {
            if (row.value("kind", "") == kind) return row;
        }
        return nullptr;
    }
    void waitQuiet() {
        (void)waitUntil([this] { return !screen->toast().isEmpty(); }, 5000);
        processEvents();
    }

    // Declared before the picker and therefore destroyed after it, so an offered file exists for
    // as long as the handler that names it.
    QTemporaryDir folder;
    std::unique_ptr<ScopedChannelHandler> picker;
};

TEST_F(BrandScreen, TheByteLimitIsTheFileSizeAndTheTypeComesFromTheContent) {
    openCompany("owner");
    QByteArray exact = brandPng();
    // Zero bytes after the end of a PNG do not stop it from decoding, which lets the file reach
    // the limit exactly and still be a valid picture.
    exact.append(QByteArray(BrandAssets::kMaxBytes - exact.size(), '\0'));
    // 500 × 1024 = 512000, the "500 KB" of the refusal text.
    ASSERT_EQ(exact.size(), 512000);
    // The upper-case extension must not matter.
    offerFile(exact, QStringLiteral("Logo.PNG"));
    clickByName(page, QStringLiteral("upload-logo"));
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_EQ(storedAsset("logo").at("mime"), "image/png");
    // Comparing with the padded bytes proves the upload is stored as it came: encoding the picture
    // again would drop the padding.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(storedAsset("logo").at("data").get<std::string>())), exact);

    // One byte more, 512001 in all, is enough to be refused, so the limit itself is inclusive.
    offerFile(exact + "x", QStringLiteral("stamp.png"));
    clickByName(page, QStringLiteral("upload-stamp"));
    EXPECT_EQ(nextToast(), QStringLiteral("The image is too large (500 KB at most)."));
    // A refusal has to come before the write, leaving no row behind.
    EXPECT_TRUE(storedAsset("stamp").is_null());
}

TEST_F(BrandScreen, AnythingButADecodablePngOrJpegOfSanePixelSizeIsRefused) {
    openCompany("admin");
    // The GIF and the plain text carry accepted extensions, so a check by name would let them
    // through. The third file is tiny and passes the byte limit; only its claimed 30000 pixels per
    // side exceed the 6000 allowed.
    const std::vector<std::tuple<QByteArray, const char *, const char *>> cases{
        {kBrandGif, "logo.png", "The file is not a PNG or JPEG image."},
        {QByteArray("not an image"), "logo.jpg", "The file is not a PNG or JPEG image."},
        {brandBombPng(), "logo.png", "The image has too many pixels (6000 × 6000 at most)."},
    };
    for (const auto &[bytes, name, message] : cases) {
        offerFile(bytes, QString::fromUtf8(name));
        clickByName(page, QStringLiteral("upload-logo"));
        // The file name is appended to a failure, though two cases share "logo.png"; the expected
        // message tells those apart.
        EXPECT_EQ(nextToast(), QString::fromUtf8(message)) << name;
    }
    // Must come before the valid upload below, which adds a row to the same table.
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("company_assets")).empty());
    // A JPEG under a name without an extension is stored as what it is.
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    // RGB32 has no alpha channel, which suits JPEG. With no extension in the name, only the
    // content can yield the type.
    offerFile(brandEncoded(photo, "jpeg"), QStringLiteral("stamp"));
    clickByName(page, QStringLiteral("upload-stamp"));
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_EQ(storedAsset("stamp").at("mime"), "image/jpeg");
}

TEST_F(BrandScreen, TheSignatureIsDrawnOnThePadAndStoredAsATransparentPngOfTheWholePad) {
    openCompany("owner");
    saveGrab(screen->scope.get(), QStringLiteral("catalog/assets-empty"));
    clickByName(page, QStringLiteral("draw"));
    processEvents();
    ASSERT_NE(screen->dialog(), nullptr);
    auto *save = requireByName<VButton>(screen->dialog(), QStringLiteral("signatureSave"));
    // Save stays disabled while the pad holds no stroke, so an empty signature cannot be stored.
    EXPECT_FALSE(save->enabled());
    auto *pad = requireByName<SignaturePad>(screen->dialog(), QStringLiteral("signaturePad"));
    const QRectF card = pad->cardRect();
    // Converts pad units, 480 wide and 200 high, into widget pixels within the card. The strokes
    // below therefore keep their place whatever size the dialog gives the pad; at(240, 100) is the
    // middle of the card, cut down to whole pixels.
    const auto at = [&](double x, double y) {
        return QPoint(int(card.left() + x * card.width() / 480), int(card.top() + y * card.height() / 200));
    };
    QTest::mousePress(pad, Qt::LeftButton, {}, at(60, 120));
    // Draws a zigzag: y is 90 at x = 70, jumps to 120 at x = 80, then falls by 10 per step back to
    // 90 at x = 110.
    for (int x = 70; x <= 300; x += 10) QTest::mouseMove(pad, at(x, 120 - (x % 40)));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, at(300, 110));
    processEvents();
    EXPECT_TRUE(save->enabled());
    saveGrab(screen->scope.get(), QStringLiteral("catalog/signature-dialog"));
    // Clearing has to bring the pad back to its empty state, including the disabled Save button.
    clickByName(screen->dialog(), QStringLiteral("signatureClear"));
    processEvents();
    EXPECT_FALSE(save->enabled());
    // A single straight stroke with known ends makes it possible to work out below which pixels
    // must be covered.
    QTest::mousePress(pad, Qt::LeftButton, {}, at(100, 100));
    QTest::mouseMove(pad, at(200, 90));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, at(200, 90));
    processEvents();
    click(save);
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    const Json stored = storedAsset("signature");
    ASSERT_FALSE(stored.is_null());
    EXPECT_EQ(stored.at("mime"), "image/png");
    QImage image;
    ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(stored.at("data").get<std::string>()))));
    // The stored picture has two pixels per pad unit: 480 × 200 becomes 960 × 400. It covers the
    // whole pad and is not cropped to the stroke.
    EXPECT_EQ(image.size(), QSize(960, 400));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(959, 399)), 0);
    // The guide line is never part of the picture.
    EXPECT_EQ(qAlpha(image.pixel(480, 2 * (200 - 48))), 0);
    // Pixel (300, 190) is pad point (150, 95), halfway along that stroke: y falls from 100 to 90,
    // so it is 95 in the middle.
    EXPECT_GT(qAlpha(image.pixel(300, 190)), 0); // on the stroke from (100,100) to (200,90)
    processEvents();
    saveGrab(screen->scope.get(), QStringLiteral("catalog/assets-loaded"));
    // A delete button belongs only to a kind that has an image: the signature was just stored, a
    // logo never was.
    EXPECT_NE(findByName(page, QStringLiteral("delete-signature")), nullptr);
    EXPECT_EQ(findByName(page, QStringLiteral("delete-logo")), nullptr);
    // The wait that follows needs both conditions. The row disappears from the backend before the
    // screen has dealt with the answer, and the button can only be checked once the screen is
    // done.
    clickByName(page, QStringLiteral("delete-signature"));
    (void)waitUntil([this] { return storedAsset("signature").is_null() && !assets()->busy(QStringLiteral("signature")); }, 5000);
    processEvents();
    EXPECT_EQ(findByName(page, QStringLiteral("delete-signature")), nullptr);
}

TEST(SignatureImage, ADotIsDrawnAndTheCornersStayClear) {
    // One stroke of one point has no line segment to draw, so the dot needs handling of its own.
    // Pad point (240, 100) lands on pixel (480, 200) at two pixels per unit.
    const auto png = SignatureDialog::png({{QPointF(240, 100)}});
    ASSERT_TRUE(png.has_value());
    QImage image;
    ASSERT_TRUE(image.loadFromData(*png));
    EXPECT_EQ(image.size(), QSize(960, 400));
    EXPECT_GT(qAlpha(image.pixel(480, 200)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 399)), 0);
}

TEST_F(BrandScreen, AViewerSeesTheImagesWithoutButtonsAndTheFirstLoadShowsSpinners) {
    // The steps of openCompany() are written out here because that helper waits for the images,
    // and this test has to look at the screen before they arrive.
    signInAs("sales");
    addSystem("PVC 70", 0);
    backend.tables().insert(QStringLiteral("company_assets"), {{"company_id", companyId}, {"kind", "logo"},
                                                               {"mime", "image/png"}, {"data", brandPng().toBase64().toStdString()}});
    // The delay has to be in place before the tab opens, since it is meant for the very first load
    // of the images.
    backend.fault("GET", "/rest/v1/company_assets", Fault::delay(400, 1));
    open(5);
    (void)waitUntil([this] { return assets() != nullptr; }, 5000);
    processEvents();
    // Makes sure the grab that follows really shows the loading state. If the images were already
    // there, the test stops here.
    ASSERT_FALSE(assets()->images().has_value());
    saveGrab(screen->scope.get(), QStringLiteral("catalog/assets-busy"));
    (void)waitUntil([this] { return assets()->images().has_value(); }, 5000);
    processEvents();
    EXPECT_EQ(assets()->images()->count(QStringLiteral("logo")), 1u);
    // The sales role gets the picture but none of the controls that would change it or the
    // company's details.
    EXPECT_EQ(findByName(page, QStringLiteral("upload-logo")), nullptr);
    EXPECT_EQ(findByName(page, QStringLiteral("draw")), nullptr);
    EXPECT_EQ(findByName(page, QStringLiteral("editCompany")), nullptr);
    saveGrab(screen->scope.get(), QStringLiteral("catalog/assets-viewer"));
}

TEST_F(BrandScreen, OfTwoQuickWritesTheScreenEndsWithTheLastOne) {
    openCompany("owner");
    const QByteArray first = brandPng(10, 10, Qt::red);
    const QByteArray second = brandPng(12, 12, Qt::blue);
    // The load after the first write is slow; the one after the second is not.
    backend.fault("GET", "/rest/v1/company_assets", Fault::delay(500, 1));
    // Calls store() directly, without picker or clicks, so the second write starts before the
    // event loop has handled any answer to the first.
    assets()->store(QStringLiteral("logo"), first, QStringLiteral("image/png"));
    assets()->store(QStringLiteral("logo"), second, QStringLiteral("image/png"));
    (void)waitUntil([this] { return !assets()->busy(QStringLiteral("logo")); }, 5000);
    // Longer than the delay of 500 set above, so a late answer to the first load would have
    // arrived by now and, if it were accepted, would have put the red image back.
    QTest::qWait(700);
    ASSERT_TRUE(assets()->images().has_value());
    // The two pictures differ in size and colour, so their bytes cannot be equal by chance.
    EXPECT_EQ(assets()->images()->at(QStringLiteral("logo")), second);
}

TEST_F(BrandScreen, TheCompanyFormKeepsTheOtherBankAccountsAndDefaults) {
    // Leaves the row inserted next as the only company, which is why front() below is sure to be
    // that one.
    backend.tables().clear(QStringLiteral("companies"));
    backend.tables().insert(QStringLiteral("companies"),
                            {{"id", companyId}, {"name", "Dritare"}, {"address", "Rruga 1"}, {"vat_rate", 20.4},
                             {"quote_texts", {{"en", {{"intro", "Hello"}}}}},
                             {"bank_accounts", Json::array({{{"bank", "BKT"}, {"iban", "AL01"}}, {{"bank", "Raiffeisen"}, {"iban", "AL02"}}})}});
    openCompany("owner");
    (void)waitUntil([this] { return findByName(page, QStringLiteral("companyDetails")) != nullptr; }, 5000);
    // Reads the value shown in one numbered line of the details; the checks depend on the order of
    // those lines.
    auto value = [this](int line) {
        return requireByName<VLabel>(requireByName(page, QStringLiteral("detail-%1").arg(line)), QStringLiteral("value"))->text();
    };
    EXPECT_EQ(value(4), QStringLiteral("Rruga 1"));
    // Only the first of the two accounts is shown.
    EXPECT_EQ(value(7), QStringLiteral("BKT · AL01"));
    // The stored 20.4 is rounded for display only.
    EXPECT_EQ(value(8), QStringLiteral("20%"));
    saveGrab(screen->scope.get(), QStringLiteral("catalog/company-filled"));
    clickByName(page, QStringLiteral("editCompany"));
    processEvents();
    saveGrab(screen->scope.get(), QStringLiteral("catalog/company-form"));
    // The IBAN is left as the form filled it in, so the first account should change its bank and
    // keep AL01.
    typeField("bank", QStringLiteral("NLB"));
    typeField("vat_rate", QString());
    // From here on the log holds only what the save sends, so writes().front() is the company's
    // own request.
    backend.clearRequests();
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    const Json row = backend.tables().rows(QStringLiteral("companies")).front();
    // The form edits the first account; the second must come back unchanged, or saving would lose
    // it.
    EXPECT_EQ(row.at("bank_accounts"),
              Json::array({{{"bank", "NLB"}, {"iban", "AL01"}}, {{"bank", "Raiffeisen"}, {"iban", "AL02"}}}));
    // An emptied VAT field falls back to 18, not to the 20.4 stored before.
    EXPECT_EQ(row.at("vat_rate"), 18.0);
    EXPECT_EQ(row.at("brand_color"), "#E4521B");
    EXPECT_EQ(row.at("quote_texts")["en"]["intro"], "Hello");
    const nlohmann::json body = nlohmann::json::parse(writes().front().request.body.toStdString());
    // The form has no field for the quote texts, so they are left out of the request and the
    // stored ones survive. The empty city, in contrast, is sent as an explicit null.
    EXPECT_FALSE(body.contains("quote_texts"));
    EXPECT_EQ(body["city"], nullptr);
}

// A stored brand colour, what the form shows chosen, and what a save without changes stores.
struct BrandCase {
    const char *stored; // nullptr: none stored
    int chosen;         // the select's index, -1 for none
    const char *saved;
};
// GoogleTest finds this overload through the type's namespace and uses it to describe a case. The
// null check is needed because streaming a null char pointer is undefined.
void PrintTo(const BrandCase &c, std::ostream *out) { *out << (c.stored != nullptr ? c.stored : "none"); }

// The fixture already brings GoogleTest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class CompanyBrand : public BrandScreen, public ::testing::WithParamInterface<BrandCase> {};

TEST_P(CompanyBrand, ASaveKeepsTheStoredColour) {
    const BrandCase &c = GetParam();
    backend.tables().clear(QStringLiteral("companies"));
    Json company{{"id", companyId}, {"name", "Dritare"}};
    // Without a colour the key is missing from the row altogether, which is the "none stored"
    // case.
    if (c.stored != nullptr) company["brand_color"] = c.stored;
    backend.tables().insert(QStringLiteral("companies"), company);
    openCompany("owner");
    (void)waitUntil([this] { return findByName(page, QStringLiteral("companyDetails")) != nullptr; }, 5000);
    clickByName(page, QStringLiteral("editCompany"));
    processEvents();
    // Checked before saving, because the dialog is on its way out afterwards.
    EXPECT_EQ(requireByName<VSelect>(screen->dialog(), QStringLiteral("field-brand_color"))->selectedIndex(), c.chosen);
    if (c.chosen < 0) saveGrab(screen->scope.get(), QStringLiteral("catalog/company-form-own-colour"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_EQ(backend.tables().rows(QStringLiteral("companies")).front().at("brand_color"), c.saved);
}

// A colour from the list is recognised without regard to case or a missing "#" and is saved in the
// list's own form: "17181A" selects index 7 and becomes "#17181A". A colour outside the list
// selects nothing and is kept exactly as stored, even without its "#".
INSTANTIATE_TEST_SUITE_P(Stored, CompanyBrand,
                         ::testing::Values(BrandCase{nullptr, 0, "#E4521B"}, BrandCase{"#1F5FA8", 1, "#1F5FA8"},
                                           BrandCase{"#1f5fa8", 1, "#1F5FA8"}, BrandCase{"17181A", 7, "#17181A"},
                                           BrandCase{"#123ABC", -1, "#123ABC"}, BrandCase{"123ABC", -1, "123ABC"}));

TEST(CompanyValues, AnEmptyIbanDropsOnlyTheFirstAccount) {
    CompanyInfo info;
    info.bankAccounts = {Json{{"bank", "BKT"}, {"iban", "AL01"}}, Json{{"iban", "AL02"}}};
    // The form values hold a bank but no IBAN. The bank alone does not keep the first account,
    // while the second one stays although it has no bank.
    const Json values = CompanyTab::companyValues({{QStringLiteral("name"), QStringLiteral("D")}, {QStringLiteral("bank"), QStringLiteral("BKT")}}, info);
    EXPECT_EQ(values.at("bank_accounts"), Json::array({Json{{"iban", "AL02"}}}));
    CompanyInfo single;
    single.bankAccounts = {Json{{"iban", "AL09"}}};
    // Without a bank the line is just the IBAN, with no separator in front.
    EXPECT_EQ(CompanyTab::bankLine(single), QStringLiteral("AL09"));
    // No account and no IBAN give an empty array, not null.
    EXPECT_EQ(CompanyTab::companyValues({{QStringLiteral("name"), QStringLiteral("D")}}, CompanyInfo()).at("bank_accounts"),
              Json::array());
}

// --- system photos ---------------------------------------------------------------------------

class PhotoScreen : public BrandScreen {
protected:
    // Null while the systems tab is not there yet, so waits have to test it first.
    SystemPhotos *photos() const { return findByName<SystemPhotos>(page, QStringLiteral("systemPhotos")); }
    // Opens the systems tab with two systems, of which the first is kept for kind(). No photo is
    // stored whose arrival could be awaited, so a fixed 200 ms wait with the event loop running
    // stands in for a condition.
    void openSystems(const std::string &role) {
        signInAs(role);
        system = addSystem("PVC 70", 0);
        addSystem("Alu 80", 1);
        open(3);
        processEvents();
        QTest::qWait(200);
        processEvents();
    }
    // Builds the asset kind for one view of the kept system. The system must have been set before,
    // because at("id") throws on a null value. View 1 is the outside photo, 2 the inside one.
    QString kind(int view) const { return SystemPhotos::kindOf(system.at("id").get<std::string>(), view); }
    Json system;
};

TEST_F(PhotoScreen, ARotatedPhotoIsStoredUprightAt1600AndAnUnreadableFileIsRefused) {
    openSystems("owner");
    saveGrab(screen->scope.get(), QStringLiteral("catalog/photos-manager-empty"));
    QImage side(2400, 3200, QImage::Format_RGB32);
    side.fill(Qt::gray);
    // EXIF orientation 6 means the picture must be turned by 90° to stand upright: 2400 × 3200
    // becomes 3200 × 2400. Limiting the long side to 1600 halves both sides, giving 1600 × 1200;
    // if the orientation were ignored, the result would be upright the wrong way, 1200 × 1600.
    offerFile(withExifOrientation(brandEncoded(side, "jpeg"), 6), QStringLiteral("IMG_0001.JPG"));
    click(requireByName(page, QStringLiteral("box-") + kind(1)));
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    const Json stored = storedAsset(kind(1).toStdString());
    ASSERT_FALSE(stored.is_null());
    EXPECT_EQ(stored.at("mime"), "image/jpeg");
    QImage image;
    ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(stored.at("data").get<std::string>()))));
    EXPECT_EQ(image.size(), QSize(1600, 1200));
    processEvents();
    saveGrab(screen->scope.get(), QStringLiteral("catalog/photos-manager-loaded"));

    // The name promises a JPEG but the content is text. It goes to the other view, so the photo
    // already stored cannot hide a wrongly written row.
    offerFile(QByteArray("no photo"), QStringLiteral("notes.jpg"));
    click(requireByName(page, QStringLiteral("box-") + kind(2)));
    EXPECT_EQ(nextToast(), QStringLiteral("The photo could not be read."));
    EXPECT_TRUE(storedAsset(kind(2).toStdString()).is_null());
}

TEST_F(PhotoScreen, RemovingTheOutsidePhotoLeavesTheInsideOne) {
    signInAs("owner");
    system = addSystem("PVC 70", 0);
    // Both photos are stored before the page opens, so the first load brings them together.
    for (int view : {1, 2}) {
        backend.tables().insert(QStringLiteral("company_assets"),
                                {{"company_id", companyId}, {"kind", kind(view).toStdString()}, {"mime", "image/jpeg"},
                                 {"data", brandEncoded(QImage(40, 30, QImage::Format_RGB32), "jpeg").toBase64().toStdString()}});
    }
    open(3);
    (void)waitUntil([this] { return photos() != nullptr && photos()->images().size() == 2; }, 5000);
    processEvents();
    // As with the signature, the wait covers both the shorter list and the end of the busy state
    // before the remaining photo is checked.
    clickByName(page, QStringLiteral("remove-") + kind(1));
    (void)waitUntil([this] { return photos()->images().size() == 1 && !photos()->busy(kind(1)); }, 5000);
    EXPECT_EQ(photos()->images().count(kind(2)), 1u);
    EXPECT_FALSE(storedAsset(kind(2).toStdString()).is_null());
}

TEST_F(PhotoScreen, AViewerSeesDashesAndClicksDoNothing) {
    openSystems("accountant");
    auto *box = requireByName(page, QStringLiteral("box-") + kind(1));
    // Clicking the box is what starts an upload for an owner; for the accountant it must leave the
    // table empty.
    click(box);
    processEvents();
    EXPECT_EQ(findByName(page, QStringLiteral("remove-") + kind(1)), nullptr);
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("company_assets")).empty());
    saveGrab(screen->scope.get(), QStringLiteral("catalog/photos-viewer"));
}

} // namespace
} // namespace tesmaro::test
