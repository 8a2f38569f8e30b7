/*
 * Turns a sketch into draft positions and catalogue choices, either by asking the server or from a
 * stored result. Both ways go through draftsOf, which may throw, and then showDrafts, which sets
 * the state and emits changed. Failures of a reading or a stored result end in fail, which records
 * the reason and emits the same signal. The server reading is a coroutine that may outlast its
 * object, so it works on local copies and checks a guarded pointer after each wait.
 */
#include "features/quotes/sketch/sketch_reader.h"

#include "data/backend/backend_client.h"
#include "engine/json_reader.h"
#include "shared/shrink_photo.h"

#include <QPointer>
#include <QRegularExpression>

#include <exception>
#include <utility>

namespace tesmaro {
namespace {

const QString kReaderPdfType = QStringLiteral("application/pdf");

// A value that is no string is written out as JSON, so the number 7016 reads as "7016" and can
// still be matched.
QString readerTextOf(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// The text under a key of the result, lower-cased for matching; missing reads as empty.
QString readerLowerText(const Json &result, const char *key) {
    const auto found = result.find(key);
    return found == result.end() ? QString() : readerTextOf(*found).toLower();
}

QString readerPlainText(const Json &result, const char *key) {
    const auto found = result.find(key);
    return found == result.end() ? QString() : readerTextOf(*found);
}

bool readerNameHas(const std::string &name, const QString &word) {
    return QString::fromStdString(name).toLower().contains(word);
}

// A catalogue without systems, glasses or colours is not expected; a blank choice keeps the
// screen standing instead of failing on it.
SystemRef readerFirstSystem(const Catalog &catalog) {
    if (!catalog.systems().empty()) return catalog.systems().front();
    return SystemRef(std::nullopt, {}, {}, SystemGeometry::fromJson(Json()), PriceMode::costPlus, {});
}

// The first glass with "low-e" in its name wins, then the first of the catalogue, then a blank
// one.
GlassRef readerDefaultGlass(const Catalog &catalog) {
    for (const GlassRef &glass : catalog.glasses()) {
        if (readerNameHas(glass.name, QStringLiteral("low-e"))) return glass;
    }
    if (!catalog.glasses().empty()) return catalog.glasses().front();
    return GlassRef(false, std::nullopt, {}, {}, 0, std::nullopt, 0);
}

ColorRef readerFirstColor(const Catalog &catalog) {
    if (!catalog.colors().empty()) return catalog.colors().front();
    return ColorRef({}, {}, 0);
}

// The colour a text names, else the fallback.
ColorRef readerColorNamed(const Catalog &catalog, const QString &text, const ColorRef &fallback) {
    // Expects lower-case text, as the words and the separators below know only small letters.
    // "white ral 9016" gives the words "bardh", "white" and "9016"; "ral" is dropped for having
    // only three letters.
    if (text.isEmpty()) return fallback;
    QStringList words;
    if (text.contains(QLatin1String("bardh")) || text.contains(QLatin1String("white")) ||
        text.contains(QLatin1String("wei"))) {
        words << QStringLiteral("bardh");
    }
    if (text.contains(QLatin1String("antra")) || text.contains(QLatin1String("7016"))) {
        words << QStringLiteral("antra") << QStringLiteral("7016");
    }
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9ëç]+"));
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        if (piece.size() > 3) words << piece;
    }
    // Each word is tried on the whole catalogue before the next one, so the order of the words
    // ranks the matches, not the order of the colours.
    for (const QString &word : words) {
        for (const ColorRef &color : catalog.colors()) {
            if (readerNameHas(color.name, word)) return color;
        }
    }
    return fallback;
}

Json readerResultOf(const Json &answer) {
    if (!answer.is_object()) throw FormatError("The reading's answer is no object");
    const auto result = answer.find("result");
    if (result == answer.end() || !result->is_object()) throw FormatError("The reading's result is no object");
    return *result;
}

} // namespace

// The catalogue is declared before the choices in the class and so is set first; the choices are
// read from it here, and that order must stay. Holding the shared pointer keeps this one catalogue
// for the reader's whole life.
SketchReader::SketchReader(Input input, QObject *parent)
    : QObject(parent),
      _catalog(Catalog::current()),
      _photo(std::move(input.photo)),
      _pdf(std::move(input.pdf)),
      _repo(std::move(input.repo)),
      _quoteId(std::move(input.quoteId)),
      _result(std::move(input.result)),
      _readId(std::move(input.readId)),
      _system(readerFirstSystem(*_catalog)),
      _glass(readerDefaultGlass(*_catalog)),
      _colorIn(readerFirstColor(*_catalog)),
      _colorOut(readerFirstColor(*_catalog)) {}

void SketchReader::start() {
    // A QCoro task starts at once and runs on when its handle is dropped, so the result is not
    // needed here; read reports through changed.
    if (!_result) {
        (void)read();
        return;
    }
    try {
        show(*_result);
    } catch (const std::exception &) {
        fail(SketchFailure::unreadable);
    }
}

QCoro::Task<> SketchReader::read() {
    // One reading at a time: a second call returns without a signal. The flag is lowered again by
    // fail and showDrafts, so an early exit must go through one of them.
    if (_reading) co_return;
    _reading = true;
    _error.reset();
    _drafts.reset();
    Q_EMIT changed();

    // Everything the reading needs once the screen may be gone is copied out of it: the request,
    // the picture to store, the repository and the quote.
    Json body;
    QByteArray stored;
    if (_pdf) {
        // Checked before encoding, since base64 makes four characters of three bytes: a PDF at the
        // limit of 4194304 bytes still passes and travels as 5592408 characters.
        if (_pdf->size() > kMaxPdfBytes) {
            fail(SketchFailure::tooLarge);
            co_return;
        }
        body = {{"image", _pdf->toBase64().toStdString()}, {"media_type", kReaderPdfType.toStdString()}};
        // The server reads the PDF itself, but what is stored with the reading is its picture.
        stored = _photo;
    } else {
        const ShrunkPhoto shrunk = shrinkPhoto(_photo);
        // Bytes that are no picture would only come back unread; say so here instead.
        if (!shrunk.decoded) {
            fail(SketchFailure::notAPicture);
            co_return;
        }
        body = {{"image", shrunk.bytes.toBase64().toStdString()}, {"media_type", shrunk.mime.toStdString()}};
        stored = shrunk.bytes;
    }
    body["company_id"] = _repo.companyId().toStdString();
    const Repo repo = _repo;
    const QString quoteId = _quoteId;
    // Turns null when the reader is destroyed during a wait. After the first co_await, members may
    // be touched only once this has been checked.
    QPointer<SketchReader> self(this);

    Json result;
    std::vector<DraftPosition> drafts;
    try {
        const Json answer = co_await BackendClient::instance().invoke(kFunction, std::move(body), kReadTimeLimit);
        // Anything but a true "ok", a missing one included, counts as a refusal, and its code
        // picks the message. An answer that is no object passes this test and is caught by
        // readerResultOf, which throws.
        if (answer.is_object() && answer.value("ok", Json()) != Json(true)) {
            const auto code = answer.find("error");
            if (self) self->fail(code == answer.end() ? SketchFailure::unreadable : sketchFailureOf(readerTextOf(*code)));
            co_return;
        }
        result = readerResultOf(answer);
        // Read before storing: an answer that cannot be reviewed is not left waiting on the quote.
        drafts = draftsOf(result);
    } catch (const std::exception &) {
        if (self) self->fail(SketchFailure::unreadable);
        co_return;
    }

    // Stored whether or not the screen is still open, so that the reading waits on the quote.
    std::optional<QString> storedId;
    try {
        storedId = co_await repo.saveSketchRead(QString::fromLatin1(stored.toBase64()), quoteId, result);
    } catch (const std::exception &) {
        // The review goes on; there is just no stored reading to come back to.
    }
    // The drafts are dropped if the screen went away during the storing; the stored reading is
    // unaffected.
    if (!self) co_return;
    // Without a new id the former one stays.
    if (storedId) _readId = std::move(storedId);
    showDrafts(result, std::move(drafts));
}

void SketchReader::show(const Json &result) {
    if (!result.is_object()) throw FormatError("The reading's result is no object");
    showDrafts(result, draftsOf(result));
}

std::vector<DraftPosition> SketchReader::draftsOf(const Json &result) {
    std::vector<DraftPosition> drafts;
    const JsonReader reader(result, "The reading's result");
    // A result without positions is valid and gives an empty list, which showDrafts reports as
    // noPositions; a malformed one throws.
    if (reader.find("positions") == nullptr) return drafts;
    int place = 0;
    for (const Json &position : reader.list("positions")) {
        DraftPosition read = DraftPosition::fromJson(position);
        // Set before the split, and counting positions rather than drafts: the third position gets
        // "2" however many drafts the first two became.
        read.key = QString::number(place++);
        for (DraftPosition &draft : read.splitCoupled()) drafts.push_back(std::move(draft));
    }
    return drafts;
}

void SketchReader::showDrafts(const Json &result, std::vector<DraftPosition> drafts) {
    _reading = false;
    match(result);
    _notes = readerPlainText(result, "notes");
    _customer = readerPlainText(result, "customer");
    // Asked before the move below, after which the vector's content can no longer be relied on.
    const bool none = drafts.empty();
    _drafts = std::move(drafts);
    if (none) {
        _error = SketchFailure::noPositions;
    } else {
        _error.reset();
    }
    // Emitted last, so that listeners find choices, notes, drafts and error already belonging
    // together.
    Q_EMIT changed();
}

void SketchReader::match(const Json &result) {
    const Catalog &catalog = *_catalog;
    static const QRegularExpression twoDigits(QStringLiteral("\\d{2}"));
    // Only the first two digits in a row count: "series 70 md" looks for "70" and takes the first
    // system whose name contains it.
    const QRegularExpressionMatch system = twoDigits.match(readerLowerText(result, "system"));
    if (system.hasMatch()) {
        for (const SystemRef &each : catalog.systems()) {
            if (readerNameHas(each.name, system.captured(0))) {
                _system = each;
                break;
            }
        }
    }
    _colorIn = readerColorNamed(catalog, readerLowerText(result, "color_in"), _colorIn);
    // Falls back to the inside colour just matched, so a sketch naming one colour inside gets it
    // on both sides. This line must therefore follow the one above.
    _colorOut = readerColorNamed(catalog, readerLowerText(result, "color_out"), _colorIn);
    // The unit is required, so that "4/16/4 24 mm" yields "24" and not the "16" of the build-up.
    static const QRegularExpression thickness(QStringLiteral("(\\d{2})\\s*mm"));
    const QRegularExpressionMatch glass = thickness.match(readerLowerText(result, "glass"));
    if (glass.hasMatch()) {
        for (const GlassRef &each : catalog.glasses()) {
            if (readerNameHas(each.name, glass.captured(1))) {
                _glass = each;
                break;
            }
        }
    }
}

QString SketchReader::errorText(const S &s) const {
    return _error ? sketchFailureText(s, *_error, isPdf()) : QString();
}

QString SketchReader::errorText(const S &s, const QString &code, bool pdf) {
    return sketchFailureText(s, sketchFailureOf(code), pdf);
}

void SketchReader::setSystem(SystemRef system) {
    _system = std::move(system);
    Q_EMIT changed();
}

void SketchReader::setGlass(GlassRef glass) {
    _glass = std::move(glass);
    Q_EMIT changed();
}

void SketchReader::setColorIn(ColorRef color) {
    _colorIn = std::move(color);
    Q_EMIT changed();
}

void SketchReader::setColorOut(ColorRef color) {
    _colorOut = std::move(color);
    Q_EMIT changed();
}

void SketchReader::fail(SketchFailure failure) {
    // Leaves the drafts alone; read has already cleared them before it can fail.
    _reading = false;
    _error = failure;
    Q_EMIT changed();
}

} // namespace tesmaro
