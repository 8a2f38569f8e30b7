#pragma once

#include "data/repo.h"
#include "engine/format_error.h"
#include "features/configurator/page/configured_item.h"
#include "features/quotes/editor/draft_pricing.h"
#include "features/quotes/sketch/sketch_import.h"
#include "features/quotes/sketch/sketch_reader.h"
#include "l10n/s.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;
class QScrollBar;

namespace tesmaro {

class SketchPhoto;
class VLabel;
class VScrollArea;

// The full-screen review of a photographed or scanned sketch: it has the sketch read (or shows
// a stored reading), shows the photo beside one card per read position, prices every draft
// live and answers the positions when the user adds them.
class SketchImportPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWide = 1000;        // from here the photo stands left of the cards
    static constexpr int kNarrowPhoto = 280;  // the photo's height above the cards when narrower

    explicit SketchImportPage(SketchReader::Input input, QWidget *parent = nullptr);

    [[nodiscard]] SketchReader &reader() { return *_reader; }
    // The choices and catalogue every draft is priced with now.
    [[nodiscard]] DraftPricing pricing() const;
    // The positions the drafts become now, in order.
    [[nodiscard]] std::vector<ConfiguredItem> priced() const;
    // Unit prices times quantities, as the footer shows.
    [[nodiscard]] double total() const;
    // The catalogue lacks a system, a glass or a colour: nothing can be priced.
    [[nodiscard]] bool catalogIncomplete() const;

    // The footer's action: answers the positions and the reading's id.
    void add();
    // The close button: answers nothing; a stored reading stays open.
    void close();
    // Draws the page from the reader's state now (a change asks for it after the event).
    void rebuild();

Q_SIGNALS:
    // Once, with the positions added or none when closed.
    void finished(std::optional<SketchImport> result);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleRebuild();
    void finish(std::optional<SketchImport> result);
    // Cards let go of their drafts before the list changes.
    void detachCards();
    void split(std::size_t index, int field);
    void remove(std::size_t index);
    [[nodiscard]] QWidget *header();
    void retitle(const S &s);
    // Texts anew when the page's language is not the one they were made in.
    void followLanguage();
    [[nodiscard]] QWidget *body();
    [[nodiscard]] QWidget *cards();
    [[nodiscard]] QWidget *footer();

    SketchReader *_reader;
    SketchPhoto *_photo;
    QVBoxLayout *_column;
    QWidget *_body = nullptr;
    QWidget *_footer = nullptr;
    QPointer<VScrollArea> _scroll;
    VLabel *_title = nullptr;
    VLabel *_subtitle = nullptr;
    Lang _lang = Lang::sq;
    bool _rebuildQueued = false;
    bool _finished = false;
    bool _wide = false;
};

// Shows `page` full-screen over `context` and answers what it closes with.
[[nodiscard]] QCoro::Task<std::optional<SketchImport>> openSketchImport(QWidget *context, SketchImportPage *page);
// Lets the user choose a photo or PDF of a sketch and review what was read; none when the
// dialog was cancelled, the file was refused or the review closed.
[[nodiscard]] QCoro::Task<std::optional<SketchImport>> importFromPhoto(QWidget *context, QString quoteId, Repo repo);
// Reviews a stored reading ("id", "result", "photo") again without reading the sketch anew.
[[nodiscard]] QCoro::Task<std::optional<SketchImport>> openSavedSketch(QWidget *context, QString quoteId, Repo repo,
                                                                       Json read);

} // namespace tesmaro
