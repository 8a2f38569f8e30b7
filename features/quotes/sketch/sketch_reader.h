#pragma once

#include "data/catalog/catalog.h"
#include "data/repo.h"
#include "engine/color_ref.h"
#include "engine/format_error.h"
#include "engine/glass_ref.h"
#include "engine/system_ref.h"
#include "features/quotes/editor/draft_position.h"
#include "features/quotes/sketch/sketch_failure.h"
#include "l10n/s.h"

#include <QByteArray>
#include <QLatin1String>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tesmaro {

// The reading behind the sketch-import screen: it sends the photo or PDF to the server function
// "read-sketch", stores the answer on the quote for later review, turns it into draft positions
// and matches the system, glass and colours the sketch names to the catalogue. The screen owns
// it and draws from its state after each `changed`. A reading outlives a closed screen only as
// far as storing its answer on the quote.
class SketchReader : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1String kFunction{"read-sketch"};
    // A PDF travels as it is and must stay small; photos are shrunk instead.
    static constexpr qint64 kMaxPdfBytes = 4194304;
    // Reading an image takes the server far longer than a table call.
    static constexpr std::chrono::milliseconds kReadTimeLimit{120000};

    struct Input {
        QByteArray photo;                 // shown and stored: the photo, or the PNG of a PDF's first page
        std::optional<QByteArray> pdf;    // the chosen PDF itself
        Repo repo;
        QString quoteId;
        std::optional<QString> readId{};  // a stored reading reopened
        std::optional<Json> result{};     // its result, shown without calling the server
    };

    // Takes the current catalogue; the catalogue must hold a system, a glass and a colour.
    explicit SketchReader(Input input, QObject *parent = nullptr);

    // Shows the stored result when one was given, else reads the sketch.
    void start();
    // Reads the sketch through the server function; also the action of "Try again". Does
    // nothing while a reading runs.
    QCoro::Task<> read();
    // Matches the choices and makes the drafts of a result. Throws FormatError when the result
    // does not follow the answer format; the state is then unchanged.
    void show(const Json &result);
    // Sets system, glass and colours from the texts of a result; a name the catalogue lacks
    // keeps the present choice.
    void match(const Json &result);

    [[nodiscard]] const std::shared_ptr<const Catalog> &catalog() const { return _catalog; }
    [[nodiscard]] bool isPdf() const { return _pdf.has_value(); }
    [[nodiscard]] bool reading() const { return _reading; }
    // None while reading; the positions to review once shown.
    [[nodiscard]] const std::optional<std::vector<DraftPosition>> &drafts() const { return _drafts; }
    // The review cards edit the drafts in place.
    [[nodiscard]] std::optional<std::vector<DraftPosition>> &drafts() { return _drafts; }
    [[nodiscard]] std::optional<SketchFailure> error() const { return _error; }
    // The message shown instead of the positions, or an empty text.
    [[nodiscard]] QString errorText(const S &s) const;
    [[nodiscard]] const QString &notes() const { return _notes; }
    [[nodiscard]] const QString &customer() const { return _customer; }
    [[nodiscard]] const std::optional<QString> &readId() const { return _readId; }

    [[nodiscard]] const SystemRef &system() const { return _system; }
    [[nodiscard]] const GlassRef &glass() const { return _glass; }
    [[nodiscard]] const ColorRef &colorIn() const { return _colorIn; }
    [[nodiscard]] const ColorRef &colorOut() const { return _colorOut; }
    void setSystem(SystemRef system);
    void setGlass(GlassRef glass);
    void setColorIn(ColorRef color);
    void setColorOut(ColorRef color);

    // The message of an error code of the reading's answer, for a PDF or a photo.
    [[nodiscard]] static QString errorText(const S &s, const QString &code, bool pdf);

Q_SIGNALS:
    void changed();

private:
    // The drafts of a result, or FormatError.
    [[nodiscard]] static std::vector<DraftPosition> draftsOf(const Json &result);
    void showDrafts(const Json &result, std::vector<DraftPosition> drafts);
    void fail(SketchFailure failure);

    std::shared_ptr<const Catalog> _catalog;
    QByteArray _photo;
    std::optional<QByteArray> _pdf;
    Repo _repo;
    QString _quoteId;
    std::optional<Json> _result;

    bool _reading = false;
    std::optional<std::vector<DraftPosition>> _drafts;
    std::optional<SketchFailure> _error;
    QString _notes;
    QString _customer;
    std::optional<QString> _readId;
    SystemRef _system;
    GlassRef _glass;
    ColorRef _colorIn;
    ColorRef _colorOut;
};

} // namespace tesmaro
