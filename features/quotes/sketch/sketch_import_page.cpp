/*
 * Shows the positions read from a sketch with its photo, lets the user correct, split and remove
 * them, and answers the priced items for the quote. The two entry functions at the end make the
 * page, and openSketchImport shows it and waits for the answer. The reader holds the drafts and
 * the chosen materials; the cards point straight into those drafts. A change queues a rebuild,
 * which makes body and footer anew from the reader, and cards must be detached before the list of
 * drafts changes.
 */
#include "features/quotes/sketch/sketch_import_page.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/catalog/glass_look.h"
#include "features/quotes/editor/draft_card.h"
#include "features/quotes/editor/draft_materials.h"
#include "features/quotes/editor/draft_message.h"
#include "features/quotes/sketch/sketch_file.h"
#include "features/quotes/sketch/sketch_photo.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/show_v_toast.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"

#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <any>

namespace tesmaro {

namespace {

[[nodiscard]] S sketchPageStrings(QWidget *page) { return StringsX::s(page); }

} // namespace

// The input is copied into the reader and not moved, because the photo widget still takes its
// picture from it.
SketchImportPage::SketchImportPage(SketchReader::Input input, QWidget *parent)
    : QWidget(parent), _reader(new SketchReader(input, this)), _photo(new SketchPhoto(input.photo, this)) {
    setObjectName(QStringLiteral("sketchImportPage"));
    _photo->hide();
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // Added once and kept on top; rebuild appends body and footer after it.
    _column->addWidget(header());
    // Connected before the reader starts, so that a change reported during the start is not
    // missed.
    connect(_reader, &SketchReader::changed, this, &SketchImportPage::scheduleRebuild);
    // Without a system, glass and colour nothing can be drawn or priced: the page says so
    // instead of reading a sketch it could not show.
    if (!catalogIncomplete()) _reader->start();
    rebuild();
}

// The guard for pricing: priced and total ask it first, and body returns before it gets to cards,
// so none of them prices with one of the three lists empty.
bool SketchImportPage::catalogIncomplete() const {
    const Catalog &catalog = *_reader->catalog();
    return catalog.systems().empty() || catalog.glasses().empty() || catalog.colors().empty();
}

// Made anew at each call from the reader's present choices, so no stored prices have to be
// refreshed when a material changes.
DraftPricing SketchImportPage::pricing() const {
    return DraftPricing(_reader->catalog(), DraftChoices{.system = _reader->system(),
                                                         .glass = _reader->glass(),
                                                         .colorIn = _reader->colorIn(),
                                                         .colorOut = _reader->colorOut()});
}

// One item per draft in the same order, which lets add pair items with keys by their index.
std::vector<ConfiguredItem> SketchImportPage::priced() const {
    std::vector<ConfiguredItem> items;
    if (!_reader->drafts().has_value() || catalogIncomplete()) return items;
    const S s = StringsX::s(const_cast<SketchImportPage *>(this));
    const DraftPricing p = pricing();
    for (const DraftPosition &draft : *_reader->drafts()) items.push_back(p.priced(s, draft));
    return items;
}

double SketchImportPage::total() const {
    if (!_reader->drafts().has_value() || catalogIncomplete()) return 0;
    return pricing().total(StringsX::s(const_cast<SketchImportPage *>(this)), *_reader->drafts());
}

void SketchImportPage::add() {
    if (_finished) return;
    std::vector<QString> keys;
    // The same condition as in priced, so both lists have equal length: three drafts give three
    // items and three keys, and a page that is not ready gives none of either.
    if (_reader->drafts().has_value() && !catalogIncomplete()) {
        for (const DraftPosition &draft : *_reader->drafts()) keys.push_back(draft.key);
    }
    finish(SketchImport{.items = priced(), .readId = _reader->readId(), .keys = std::move(keys)});
}

void SketchImportPage::close() { finish(std::nullopt); }

void SketchImportPage::finish(std::optional<SketchImport> result) {
    if (_finished) return;
    // Set before the signal goes out, so that a slot calling add or close in answer to it returns
    // at once and the page answers only once.
    _finished = true;
    Q_EMIT finished(result);
    // Inside a layer the navigator has to be told as well: pop carries the result to the co_await
    // in openSketchImport, and dismiss ends it without one. A page used outside a layer answers by
    // the signal alone.
    if (OverlayLayer::enclosing(this) != nullptr) {
        if (result.has_value()) {
            Navigator::pop(this, std::any(std::move(*result)));
        } else {
            Navigator::dismiss(this);
        }
    }
}

void SketchImportPage::scheduleRebuild() {
    // Changes that come before the queued rebuild runs are covered by it, since it reads the
    // reader's state only then.
    if (_rebuildQueued) return;
    _rebuildQueued = true;
    // A card reports from inside its own control's handler: the cards are made anew after it.
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that a change reported during the rebuild can queue the next one.
        _rebuildQueued = false;
        rebuild();
    });
}

// Each card was given a pointer to its draft inside the reader's vector. Inserting or erasing
// moves the elements, while the old cards live on until the queued rebuild, so they have to let go
// beforehand.
void SketchImportPage::detachCards() {
    if (_body == nullptr) return;
    for (DraftCard *card : _body->findChildren<DraftCard *>()) card->detach();
}

void SketchImportPage::split(std::size_t index, int field) {
    auto &drafts = _reader->drafts();
    if (!drafts.has_value() || index >= drafts->size()) return;
    detachCards();
    std::optional<DraftPosition> rest = (*drafts)[index].splitAt(field);
    if (!rest.has_value()) return;
    rest->addDoubt(QStringLiteral("height"));
    // The new part goes right after the one it came from: splitting index 1 of three drafts gives
    // indexes 1 and 2, and the old 2 becomes 3. The queued rebuild gives the cards their new
    // indexes.
    drafts->insert(drafts->begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(*rest));
    scheduleRebuild();
}

void SketchImportPage::remove(std::size_t index) {
    auto &drafts = _reader->drafts();
    if (!drafts.has_value() || index >= drafts->size()) return;
    detachCards();
    // Later drafts move down one place; the queued rebuild makes cards with matching indexes and
    // draft pointers.
    drafts->erase(drafts->begin() + static_cast<std::ptrdiff_t>(index));
    scheduleRebuild();
}

QWidget *SketchImportPage::header() {
    const S s = sketchPageStrings(this);
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 24, 12);
    row->setSpacing(12);
    // The local button hides the method of the same name, hence this-> inside the handler.
    auto *close = new VIconButton(VIcons::close(), [this] { this->close(); }, QStringLiteral("×"));
    close->setObjectName(QStringLiteral("sketchClose"));
    row->addWidget(close, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = new VLabel(QString(), VText::headingM, &VColors::text);
    _title->setObjectName(QStringLiteral("sketchTitle"));
    texts->addWidget(_title);
    _subtitle = new VLabel(QString(), VText::bodyS, &VColors::textSecondary);
    _subtitle->setObjectName(QStringLiteral("sketchSubtitle"));
    texts->addWidget(_subtitle);
    // Needs both labels to exist. The same method changes their texts in place when the language
    // changes.
    retitle(s);
    row->addLayout(texts, 1);
    return bar;
}

void SketchImportPage::retitle(const S &s) {
    // The header is the part that rebuild does not make anew, so its texts are set here and the
    // language is kept for followLanguage to compare.
    _lang = s.lang();
    _title->setText(s.t(QStringLiteral("Pozicionet nga fotoja"), QStringLiteral("Positions from the photo"),
                        QStringLiteral("Pozicije sa fotografije")));
    _subtitle->setText(
        s.t(QStringLiteral("Kontrolloni çdo masë. Vlerat me portokalli duhen parë me kujdes. Mund ta mbyllni dhe ta "
                           "kontrolloni më vonë, edhe në kompjuter, te kjo ofertë."),
            QStringLiteral("Check every size. Values in orange need a careful look. You can close this and check it "
                           "later, also on a computer, on this quote."),
            QStringLiteral("Proverite svaku meru. Vrednosti u narandžastoj pažljivo pogledajte.")));
}

void SketchImportPage::followLanguage() {
    // Made before it had a parent, the page spoke the fallback language until now.
    const S s = sketchPageStrings(this);
    // Showing the page again in the same language therefore costs no rebuild.
    if (s.lang() == _lang) return;
    retitle(s);
    rebuild();
}

void SketchImportPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    followLanguage();
}

void SketchImportPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) followLanguage();
}

// Needs a complete catalogue and existing drafts; body checks both before calling.
QWidget *SketchImportPage::cards() {
    const S s = sketchPageStrings(this);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const DraftPricing p = pricing();
    column->addWidget(new DraftMaterials(
        {.customer = _reader->customer(),
         .catalog = _reader->catalog(),
         .choices = p.choices(),
         .notes = _reader->notes(),
         .onChanged =
             [self = QPointer<SketchImportPage>(this)](DraftChoices c) {
                 if (!self) return;
                 // All four choices are written before the queued rebuild prices every card with
                 // them. Should a setter report a change of its own, the queue flag folds it into
                 // the same rebuild.
                 self->_reader->setSystem(c.system);
                 self->_reader->setGlass(c.glass);
                 self->_reader->setColorIn(c.colorIn);
                 self->_reader->setColorOut(c.colorOut);
                 self->scheduleRebuild();
             }},
        this));
    if (_wide) {
        // The photo stands beside the list.
    } else {
        // In the narrow layout the photo sits between the materials and the cards and scrolls with
        // them.
        _photo->setFixedHeight(kNarrowPhoto);
        column->addWidget(_photo);
        _photo->show();
    }
    const std::optional<std::uint32_t> look = glassLook(std::string_view(_reader->glass().name));
    // A reference and not a copy, because the cards keep the addresses of its elements after this
    // method returns.
    auto &drafts = *_reader->drafts();
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        const ConfiguredItem item = p.priced(s, drafts[i]);
        QPointer<SketchImportPage> self(this);
        column->addWidget(new DraftCard({.paneLook = look,
                                         .name = QString::fromStdString(item.name),
                                         .onSplit = [self, i](int field) { if (self) self->split(i, field); },
                                         .index = static_cast<int>(i),
                                         .draft = &drafts[i],
                                         .geometry = _reader->system().geometry,
                                         .price = item.result.total,
                                         .onChanged = [self] { if (self) self->scheduleRebuild(); },
                                         .onRemove = [self, i] { if (self) self->remove(i); }},
                                        this));
    }
    // Takes up the spare height, so that a few cards stay at the top and are not spread out.
    column->addStretch(1);
    return list;
}

// Shows the first state that applies: incomplete catalogue, error, still reading, then the list.
// The order matters: a reader that was not started and has no drafts would otherwise look as if it
// were still reading.
QWidget *SketchImportPage::body() {
    const S s = sketchPageStrings(this);
    if (catalogIncomplete()) {
        return new DraftMessage(s.t(QStringLiteral("Katalogu nuk ka ende sistem, xham dhe ngjyrë. Shtojini te "
                                                   "Katalogu dhe cilësimet."),
                                    QStringLiteral("The catalogue has no system, glass and colour yet. Add them under "
                                                   "Catalogue and settings."),
                                    QStringLiteral("Katalog još nema sistem, staklo i boju. Dodajte ih u Katalog i "
                                                   "podešavanja.")),
                                nullptr, false);
    }
    const QString error = _reader->errorText(s);
    if (!error.isEmpty()) {
        auto *retry = new VButton({.label = s.t(QStringLiteral("Provo përsëri"), QStringLiteral("Try again"),
                                                QStringLiteral("Pokušaj ponovo")),
                                   .onPressed = [self = QPointer<SketchImportPage>(this)] {
                                       // The task is not awaited; the page follows the reader
                                       // through its changed signal.
                                       if (self) (void)self->_reader->read();
                                   },
                                   .kind = VButtonKind::secondary,
                                   .icon = VIcons::refresh()});
        retry->setObjectName(QStringLiteral("sketchRetry"));
        return new DraftMessage(error, retry, false);
    }
    if (!_reader->drafts().has_value()) {
        return new DraftMessage(s.t(QStringLiteral("Po lexohet skica…"), QStringLiteral("Reading the sketch…"),
                                    QStringLiteral("Čita se skica…")),
                                nullptr, true);
    }
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 16);
    row->setSpacing(16);
    if (_wide) {
        // The narrow layout's fixed height set both limits. Unless both are lifted, the photo
        // would keep that height after the window has been widened.
        _photo->setMinimumHeight(0);
        _photo->setMaximumHeight(QWIDGETSIZE_MAX);
        // Shares the width 4 to 6 with the list: of 1000 px the photo gets about 400.
        row->addWidget(_photo, 4);
        _photo->show();
    }
    _scroll = new VScrollArea;
    _scroll->setObjectName(QStringLiteral("sketchScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(cards());
    row->addWidget(_scroll, 6);
    return box;
}

QWidget *SketchImportPage::footer() {
    const S s = sketchPageStrings(this);
    // Read without a check, because rebuild makes a footer only when there are drafts.
    const auto count = _reader->drafts()->size();
    const QString n = QString::number(count);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("sketchFooter"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 10, 24, 14);
    row->setSpacing(12);
    // A text made once; a changed count or sum shows because rebuild replaces the whole footer.
    auto *sum = new VLabel(n + QLatin1Char(' ') +
                               s.t(QStringLiteral("pozicione"), QStringLiteral("positions"), QStringLiteral("pozicija")) +
                               QStringLiteral(" · ") + euro(total()),
                           VText::body, &VColors::text);
    sum->setObjectName(QStringLiteral("sketchTotal"));
    row->addWidget(sum, 1);
    auto *add = new VButton({.label = s.t(QStringLiteral("Shto ") + n + QStringLiteral(" pozicione në ofertë"),
                                          QStringLiteral("Add ") + n + QStringLiteral(" positions to the quote"),
                                          QStringLiteral("Dodaj ") + n + QStringLiteral(" pozicija u ponudu")),
                             .onPressed = [self = QPointer<SketchImportPage>(this)] { if (self) self->add(); },
                             .kind = VButtonKind::accent});
    add->setObjectName(QStringLiteral("sketchAdd"));
    row->addWidget(add);
    return bar;
}

void SketchImportPage::rebuild() {
    // Set before body, which chooses the layout by it; resizeEvent later compares the new width
    // with it.
    _wide = width() >= kWide;
    // Read while the old scroll area is still there, so that an edit far down the list does not
    // throw the user back to the top.
    const int scrolled = _scroll ? _scroll->verticalScrollBar()->value() : 0;
    // The photo keeps its zoom across rebuilds: it is taken out before the old body goes.
    _photo->hide();
    _photo->setParent(this);
    if (_body != nullptr) {
        // The old body lives until the event loop deletes it, so its cards are detached and it is
        // hidden now.
        for (DraftCard *card : _body->findChildren<DraftCard *>()) card->detach();
        _column->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
    }
    if (_footer != nullptr) {
        _column->removeWidget(_footer);
        _footer->hide();
        _footer->deleteLater();
        _footer = nullptr;
    }
    // Cleared so that it is set afterwards only when body makes a list; a message in its place has
    // no scroll position to restore.
    _scroll = nullptr;
    _body = body();
    _column->addWidget(_body, 1);
    // An empty list still gets the list body but no footer, so once the last position is removed
    // there is no button to add nothing.
    const bool hasDrafts = !catalogIncomplete() && _reader->error() == std::nullopt &&
                           _reader->drafts().has_value() && !_reader->drafts()->empty();
    if (hasDrafts) {
        _footer = footer();
        _column->addWidget(_footer);
    }
    if (_scroll) {
        QPointer<VScrollArea> scroll = _scroll;
        // The new scroll area has no proper range before it is laid out, and a value set now would
        // be cut down to that range. The guarded pointer covers another rebuild in between.
        QTimer::singleShot(0, this, [scroll, scrolled] {
            if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
}

void SketchImportPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Only crossing kWide changes the arrangement; the layouts handle the other resizes.
    if ((width() >= kWide) != _wide) rebuild();
}

void SketchImportPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    painter.fillRect(rect(), p.bg);
    // The dividing line belongs to the page's own painting and shows only while there is a footer.
    if (_footer != nullptr) painter.fillRect(QRect(0, _footer->y(), width(), 1), p.line);
}

QCoro::Task<std::optional<SketchImport>> openSketchImport(QWidget *context, SketchImportPage *page) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) {
        // The page was made without a parent and no layer has taken it, so it would leak if it
        // were not deleted here.
        delete page;
        co_return std::nullopt;
    }
    // Fills the whole area without dimming or fading, so the import looks like a page and not like
    // a dialog.
    auto *layer = new OverlayLayer(page, {.dim = 0, .fadeMs = 0, .placement = [](const QRect &area, QWidget *) {
                                              return area;
                                          }});
    const std::optional<std::any> answer = co_await navigator->open(layer);
    if (!answer.has_value()) co_return std::nullopt;
    // The pointer form of any_cast gives null for another type where the reference form would
    // throw; such an answer counts as cancelled.
    if (const auto *result = std::any_cast<SketchImport>(&*answer)) co_return *result;
    co_return std::nullopt;
}

QCoro::Task<std::optional<SketchImport>> importFromPhoto(QWidget *context, QString quoteId, Repo repo) {
    // The context can be destroyed while the file dialog is open, so after the wait it is reached
    // only through this guard.
    QPointer<QWidget> guard(context);
    const S s = stringsOf(context);
    SketchPick pick;
    try {
        pick = co_await pickSketchFile(s);
    } catch (const std::exception &) {
        if (guard) showVToast(guard, sketchFailureText(s, SketchFailure::unreadable, false), true);
        co_return std::nullopt;
    }
    if (!guard) co_return std::nullopt;
    // A refusal has a text and no file. A cancelled dialog has neither and ends below without a
    // message.
    if (!pick.refusal.isEmpty()) {
        showVToast(guard, pick.refusal, true);
        co_return std::nullopt;
    }
    if (!pick.file.has_value() || pick.file->photo.isEmpty()) co_return std::nullopt;
    auto *page = new SketchImportPage(
        {.photo = pick.file->photo, .pdf = pick.file->pdf, .repo = std::move(repo), .quoteId = std::move(quoteId)});
    co_return co_await openSketchImport(guard, page);
}

QCoro::Task<std::optional<SketchImport>> openSavedSketch(QWidget *context, QString quoteId, Repo repo, Json read) {
    if (context == nullptr) co_return std::nullopt;
    // A reading whose photo is missing or not a string still opens, with an empty picture.
    const std::string photo = read.contains("photo") && read["photo"].is_string() ? read["photo"].get<std::string>()
                                                                                  : std::string();
    std::optional<QString> id;
    if (read.contains("id") && read["id"].is_string()) id = QString::fromStdString(read["id"].get<std::string>());
    std::optional<Json> result;
    // A missing result stays empty, while a stored null is handed to the reader as a JSON null.
    if (read.contains("result")) result = read["result"];
    auto *page = new SketchImportPage({.photo = QByteArray::fromBase64(QByteArray::fromStdString(photo)),
                                       .pdf = std::nullopt,
                                       .repo = std::move(repo),
                                       .quoteId = std::move(quoteId),
                                       .readId = std::move(id),
                                       .result = std::move(result)});
    co_return co_await openSketchImport(context, page);
}

} // namespace tesmaro
