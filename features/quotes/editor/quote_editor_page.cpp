/*
 * Shows one quote for editing and renews the parts of the page whose content changed. The page
 * state holds the quote, positions, costs and busy mark; its change signal leads through follow to
 * showState, which compares a text key per part with the key last shown. User input goes the other
 * way: a control hands an action to the state's _run, and the state's next change brings the
 * result to the screen. Nothing is built before the first showing. Longer work holds the busy mark
 * and keeps weak pointers, since the page may be gone when it resumes.
 */
#include "features/quotes/editor/quote_editor_page.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/quotes/editor/commit_text.h"
#include "features/quotes/editor/header_field.h"
#include "features/quotes/editor/header_pick.h"
#include "features/quotes/editor/item_row.h"
#include "features/quotes/editor/position_editing.h"
#include "features/quotes/list/quote_chip.h"
#include "features/quotes/cost/quote_cost.h"
#include "features/quotes/cost/quote_cost_line.h"
#include "features/quotes/cost/cost_view.h"
#include "features/quotes/documents/quote_documents.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "features/quotes/editor/quote_icons.h"
#include "features/quotes/documents/quote_settings.h"
#include "features/quotes/documents/quote_template.h"
#include "features/quotes/editor/services_block.h"
#include "features/quotes/documents/template_names.h"
#include "features/quotes/editor/total_row.h"
#include "app/build_settings.h"
#include "data/log_text.h"
#include "l10n/plural.h"
#include "l10n/strings_scope.h"
#include "shared/error_text.h"
#include "shared/f.h"
#include "shared/form_options.h"
#include "shared/load_message.h"
#include "shared/preview_pdf.h"
#include "shared/quote_number_text.h"
#include "shared/save_file.h"
#include "shared/show_form.h"
#include "shared/show_v_toast.h"
#include "shared/busy_controls.h"
#include "shared/counting_text.h"
#include "shared/hairline.h"
#include "shared/mm_field.h"
#include "shared/overline.h"
#include "shared/page_header.h"
#include "shared/swap_widget.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_toggle_switch.h"
#include "shared/v_wrap_layout.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

constexpr int kEditorBusyBar = 2;
constexpr int kEditorFieldSpacing = 24;
constexpr int kEditorFieldRunSpacing = 16;
constexpr int kEditorBannerPadding = 12;
constexpr int kEditorIconSize = 18;
constexpr int kEditorSignatureWidth = 120;
constexpr int kEditorSignatureHeight = 48;
constexpr double kEditorRadius = 10;
constexpr double kEditorBannerBorder = 0.4;
constexpr int kEditorDiscountWidth = 90;
// The upper limit handed to the discount field, in percent.
constexpr double kEditorDiscountMax = 50;

// A box painted in colours read from the palette at every paint: a tint with an optional
// border, holding whatever its layout holds.
class EditorBox : public QWidget {
public:
    EditorBox(VColorRef fill, VColorRef border, double borderOpacity = 1.0)
        : _fill(fill), _border(border), _borderOpacity(borderOpacity) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VPaint::box(painter, QRectF(rect()), kEditorRadius, _fill.resolve(),
                    VPaint::withOpacity(_border.resolve(), _borderOpacity), 1);
    }

private:
    VColorRef _fill;
    VColorRef _border;
    double _borderOpacity;
};

// A line icon in a palette colour.
class EditorIcon : public QWidget {
public:
    EditorIcon(VIcon icon, VColorRef color) : _icon(std::move(icon)), _color(color) {
        setFixedSize(kEditorIconSize, kEditorIconSize);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _icon.paint(painter, QRectF(rect()), kEditorIconSize, _color.resolve());
    }

private:
    VIcon _icon;
    VColorRef _color;
};

// The customer's signature on white, as on paper, in both palettes.
class EditorSignature : public QWidget {
public:
    explicit EditorSignature(QImage image) : _image(std::move(image)) {
        setFixedSize(kEditorSignatureWidth, kEditorSignatureHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        VPaint::box(painter, QRectF(rect()), 6, Qt::white, VThemeX::v().line, 1);
        // QImage::fromData gives a null image for bytes it cannot read; the white box then stays
        // empty.
        if (_image.isNull()) return;
        // The image is fitted into the box less 4 pixels on each side, 112 by 40, and centred. A
        // signature of 300 by 100 becomes 112 by 37 and is drawn at (4, 5).
        const QSize fitted = _image.size().scaled(size() - QSize(8, 8), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, _image);
    }

private:
    QImage _image;
};

// The thin bar under the header while an action runs.
class EditorBusyBar : public QWidget {
public:
    EditorBusyBar() { setFixedHeight(kEditorBusyBar); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().accent); }
};

// The stretch between the two groups pushes the right one to the far edge. The row becomes the
// parent of the widgets, so they are deleted with it.
QWidget *editorRow(std::vector<QWidget *> left, std::vector<QWidget *> right, int spacing = 8) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : left) layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    for (QWidget *widget : right) layout->addWidget(widget, 0, Qt::AlignVCenter);
    return row;
}

// The object name is more than a label for tests: showTotals finds its texts again by it.
VLabel *editorText(const QString &text, const VTextStyle &style, VColorRef color, const QString &name = {}) {
    auto *label = new VLabel(text, style, color);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// A draft, sent or viewed quote's total can be set by hand.
bool editorTotalEditable(const std::string &status) {
    // In the other statuses, such as accepted or converted, neither the pencil nor a press on the
    // amount opens the total.
    return status == "draft" || status == "sent" || status == "viewed";
}

// Takes UTF-8 literals in the order Albanian, English, Serbian. Texts that also have a German form
// go to s.t directly with four arguments.
QString editorText3(const S &s, const char *sq, const char *en, const char *sr) {
    return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
}

// The plus sign keeps a text that is present apart from a missing one: the text "-" gives "+-", an
// empty text "+", and no text "-".
QString editorOptional(const std::optional<std::string> &text) {
    return text.has_value() ? u'+' + QString::fromStdString(*text) : QStringLiteral("-");
}

QString editorOptional(const std::optional<QDateTime> &when) {
    return when.has_value() ? when->toString(Qt::ISODateWithMs) : QStringLiteral("-");
}

// What the header shows: it is made anew only when one of these changes.
QString editorHeaderKey(const std::optional<QuoteRow> &quote, bool shown, bool hasPositions) {
    // The single dash stands for a header without subtitle and actions. A loaded draft with
    // positions gives "draft|1", so adding the first position or deleting the last one makes the
    // header anew.
    if (!quote.has_value() || !shown) return QStringLiteral("-");
    // Number and date are not part of it: when the backend numbers a draft made offline (and
    // dates it by its own clock), title and subtitle change in place and the buttons stay.
    return QStringList{QString::fromStdString(quote->status), hasPositions ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'|');
}

// The key has to name everything headerFields reads from the quote. Status and number are in it
// because they decide whether the link button is there and whether it can be pressed. A value
// shown there but missing here would stay on the screen after a change.
QString editorFieldsKey(const QuoteRow &quote) {
    return QStringList{quote.customer.has_value() ? QString::fromStdString(quote.customer->name) : QStringLiteral("-"),
                       QString::fromStdString(quote.status), editorOptional(quote.validUntil),
                       QString::fromStdString(quote.templateName), QString::fromStdString(quote.language),
                       quote.numbered() ? QStringLiteral("n") : QStringLiteral("-")}
        .join(u'|');
}

// Why a quote without its number has no documents yet, short (a message, a button's tip) and
// in full (the note under the header).
QString editorUnnumberedText(const S &s) {
    return s.t(QStringLiteral("Oferta e merr numrin kur të arrijë në server."),
               QStringLiteral("The quote gets its number when it reaches the server."),
               QStringLiteral("Ponuda dobija broj kada stigne na server."),
               QStringLiteral("Das Angebot erhält seine Nummer, sobald es den Server erreicht."));
}

QString editorUnnumberedNote(const S &s) {
    return s.t(QStringLiteral("Ende pa numër. "), QStringLiteral("No number yet. "), QStringLiteral("Još bez broja. "),
               QStringLiteral("Noch ohne Nummer. ")) +
           editorUnnumberedText(s) + u' ' +
           s.t(QStringLiteral("Parapamja, PDF-ja, e-maili dhe lidhja për klientin presin deri atëherë."),
               QStringLiteral("Preview, PDF, e-mail and the customer link wait until then."),
               QStringLiteral("Pregled, PDF, e-mail i link za kupca čekaju do tada."),
               QStringLiteral("Vorschau, PDF, E-Mail und Kundenlink warten bis dahin."));
}

// The header's buttons that make a document or send the quote: none works before its number.
constexpr const char *kEditorDocumentButtons[] = {"preview", "pdf", "sketches", "email"};

// The signature enters as a hash, which keeps its bytes out of a key that is compared at each
// showing.
QString editorAnswerKey(const QuoteRow &quote) {
    return QStringList{QString::fromStdString(quote.status), editorOptional(quote.acceptedName),
                       editorOptional(quote.acceptedAt), editorOptional(quote.rejectedReason),
                       QString::number(quote.signatureData.has_value() ? qHash(*quote.signatureData) : 0)}
        .join(u'|');
}

// Everything a position's row shows.
QString editorItemKey(const QuoteItem &item) {
    // The rows' callbacks work on a copy of the item taken when the row was made. The key
    // therefore has to cover what editing needs as well as what is visible, or a press would open
    // an outdated copy. Missing notes and empty notes give the same key.
    Json extras = Json::array();
    for (const ItemExtra &extra : item.extras) extras.push_back(extra.toJson());
    const Json key{item.id,        item.position,     item.name,      item.kind,          item.qty,
                   item.unitPrice, item.lineTotal,    item.manualPrice, item.notes.value_or(std::string()),
                   item.design.toJson(), item.meta.toJson(), extras};
    return QString::fromStdString(key.dump());
}

} // namespace

// Makes the helpers but no visible part. The state comes first because the positions and the
// settings are built on it. It is a child of the page and the positions are a child of the state,
// so both go when the page goes.
QuoteEditorPage::QuoteEditorPage(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("quoteEditorPage"));
    _state = new QuoteEditorPageState(_config.repo, _config.company, _config.quoteId, this);
    _positions = new PositionEditing(_state, _config.openConfigurator, _config.reviewSketch);
    _settings = new QuoteSettings(_state);
    _controls = new BusyControls(this);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // Changes told before the page is built are dropped by follow; build shows the state of that
    // moment itself.
    connect(_state, &QuoteEditorPageState::changed, this, [this] { follow(); });
}

// While the quote is still missing, the role alone decides.
bool QuoteEditorPage::readOnly() const {
    // A quote sent to production, or a role that reads quotes but changes none (production).
    return !_config.company.canMakeQuotes() || (_state->quote().has_value() && _state->quote()->status == "converted");
}

bool QuoteEditorPage::busy() const {
    return _state->busy();
}

// Answers true only when the window has crossed the limit since the last call, so that the caller
// can leave the page alone on other resizes. The window counts here, not the width of the page
// itself.
bool QuoteEditorPage::followWidth() {
    const bool narrow = window()->width() < kNarrowWidth;
    if (narrow == _narrow) return false;
    _narrow = narrow;
    return true;
}

void QuoteEditorPage::build() {
    // Set before initState: follow ignores every change while this is false, and initState may
    // already bring one.
    _built = true;
    (void)followWidth();
    // The busy bar and the scroll area are added here, and showHeader later inserts the header at
    // index 0. From top to bottom the column is then header, bar, content.
    _busyBar = new EditorBusyBar;
    _busyBar->setObjectName(QStringLiteral("busyBar"));
    _busyBar->hide();
    _column->addWidget(_busyBar);

    _scroll = new VScrollArea;
    _scroll->setObjectName(QStringLiteral("quoteScroll"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("quoteContent"));
    _content = new QVBoxLayout(content);
    _content->setSpacing(0);
    _scroll->setContent(content);
    // Hidden until showState finds a loaded quote; before that the message box takes the room.
    _scroll->hide();
    _column->addWidget(_scroll, 1);
    _state->initState();
    // Shows the state as it is right after initState, whether or not a change was signalled. It is
    // forced because no part has been shown yet.
    follow(true);
}

void QuoteEditorPage::follow(bool force) {
    if (!_built) return;
    // A change told while the screen is being shown is shown right after it.
    if (_following) {
        // A nested call only leaves a note, so showState never runs inside itself. The forced mark
        // is collected with "or": a plain change after a forced one must not weaken it. Both
        // together lead to one more round, a forced one.
        _followAgain = true;
        _followForced = _followForced || force;
        return;
    }
    _following = true;
    showState(force);
    while (_followAgain) {
        _followAgain = false;
        // The mark is taken and cleared before the round runs, so a forced change arriving during
        // that round is kept for the next one.
        const bool forced = std::exchange(_followForced, false);
        showState(forced);
    }
    _following = false;
}

// Brings the whole page in line with the state. Header and number come first because they show in
// every state; then either the message or the content is shown. Within the content the order upper
// part, texts, services, totals matters on the first run, as each part finds its place in the
// layout behind the ones before it.
void QuoteEditorPage::showState(bool force) {
    const bool loaded = _state->quote().has_value() && !_state->loading();
    const bool failed = _state->error().has_value();
    // Busy is no part of any key: it only turns controls on and off in place, so that a press
    // that began before a commit finds its button at the release.
    const QString headerKey = editorHeaderKey(_state->quote(), loaded && !failed, !_state->positions().empty());
    if (force || headerKey != _headerKey || _header.isNull()) {
        showHeader();
        _headerKey = headerKey;
    }
    // Runs after a possible rebuild, so a new header and a kept one both end with the current
    // title, date, tips and enabled buttons.
    showNumber();
    _busyBar->setVisible(busy() && loaded && !failed);
    if (failed || !loaded) {
        showMessage();
        // The content is hidden, not deleted. Its fields and their keys are still there when the
        // quote can be shown again.
        _scroll->hide();
        _controls->setBusy(busy());
        return;
    }
    if (_message) {
        _message->hide();
        _message->deleteLater();
    }
    // What is rebuilt below may shrink the content for a moment; the user's place stays.
    const int scrolled = _scroll->verticalScrollBar()->value();
    _scroll->show();
    const int side = padding();
    _content->setContentsMargins(side, side, side, side + 24);
    // Two digits, narrow and read-only: "10" is a narrow page that can be edited, "01" a wide one
    // that is locked. Either change alters the controls themselves, so the whole upper part is
    // built again.
    const QString upperKey = QString::number(_narrow ? 1 : 0) + QString::number(readOnly() ? 1 : 0);
    showUpper(force || upperKey != _upperKey);
    _upperKey = upperKey;
    showTexts();
    // A role that sees no prices is shown neither the services with their prices nor the totals;
    // the texts end the page, and the rows above keep their own height.
    if (_config.company.seesPrices()) {
        showServices();
        showTotals();
    } else if (!_endsWithTexts) {
        // The stretch may be added only once, as each further one would stay in the layout; the
        // flag remembers it.
        _content->addStretch(1);
        _endsWithTexts = true;
    }
    keepScrolled(scrolled);
    // Last: a press that came while a change was being saved runs once the editor shows it.
    _controls->setBusy(busy());
}

// Puts the scroll bar back after a rebuild. A bar limits a value to its range: if the user was at
// 900 and the content reaches only 600 for now, setting 900 ends at 600. The mismatch is noticed
// and the value is set once more from the event loop.
void QuoteEditorPage::keepScrolled(int value) {
    QScrollBar *bar = _scroll->verticalScrollBar();
    if (bar->value() == value) return;
    if (QWidget *content = _scroll->widget()) {
        // Lays the content out at once, so that the first attempt already sees as much of the new
        // height as possible.
        if (QLayout *layout = content->layout()) layout->activate();
    }
    bar->setValue(value);
    if (bar->value() == value) return;
    // The content reaches its height only after the posted layout requests.
    QPointer<QScrollBar> later(bar);
    QTimer::singleShot(0, this, [later, value] {
        if (later) later->setValue(value);
    });
}

// Controls bound here are made without an action of their own. Their presses go through the
// helper, which also turns them off and on with the busy mark, so a control given its action
// directly as well would have two ways to start it.
void QuoteEditorPage::bindBusy(VAbstractButton *control, std::function<void()> action, bool enabled) {
    _controls->bind(control, std::move(action), enabled);
}

// Makes a new header and puts it in the old one's place. While the quote is loading or has failed,
// the header holds only the back button and the plain title, so the user can still leave.
void QuoteEditorPage::showHeader() {
    const S s = StringsX::s(this);
    const std::optional<QuoteRow> &quote = _state->quote();
    // The callback is copied into the button, so the press does not need the page's configuration.
    auto *back = new VButton({.label = s.back(),
                              .onPressed = [onBack = _config.onBack] { if (onBack) onBack(); },
                              .kind = VButtonKind::ghost,
                              .icon = VIcons::back()});
    back->setObjectName(QStringLiteral("back"));
    PageHeader::Config config{.title = headerTitle(), .leading = back};
    const bool shown = quote.has_value() && !_state->loading() && !_state->error().has_value();
    if (shown) {
        config.subtitle = _date(quote->createdAt);
        config.actions = headerActions();
    }
    auto *header = new PageHeader(std::move(config));
    header->setObjectName(QStringLiteral("quoteHeader"));
    // headerActions only collects the bindings; they are made after the header has taken its
    // buttons. The list is cleared for the next rebuild, since it points at buttons of this
    // header.
    for (auto &[button, action, enabled] : _headerBound) bindBusy(button, std::move(action), enabled);
    _headerBound.clear();
    if (_header) {
        // The change that leads here may come from a press on one of the old header's buttons.
        // Deleting that button inside its own handler would pull it away, so it is hidden now and
        // deleted from the event loop.
        _header->hide();
        _header->deleteLater();
    }
    _header = header;
    _column->insertWidget(0, header);
}

QString QuoteEditorPage::headerTitle() const {
    // The strings are looked up through a non-const widget; the cast changes nothing in the page.
    const S s = StringsX::s(const_cast<QuoteEditorPage *>(this));
    const std::optional<QuoteRow> &quote = _state->quote();
    const bool shown = quote.has_value() && !_state->loading() && !_state->error().has_value();
    return shown ? s.quote() + u' ' + quoteNumberText(quote->number, s) : s.quote();
}

bool QuoteEditorPage::numbered() const {
    return _state->quote().has_value() && _state->quote()->numbered();
}

// Updates the kept header in place and turns the document buttons on once the quote has both a
// number and at least one position. A draft with positions but no number shows them disabled, with
// the reason as their tip; when the number arrives the tip is cleared.
void QuoteEditorPage::showNumber() {
    if (_header.isNull()) return;
    // In place: the backend numbered a draft made offline while it was open.
    auto *header = static_cast<PageHeader *>(_header.data());
    header->setTitle(headerTitle());
    if (_state->quote().has_value()) header->setSubtitle(_date(_state->quote()->createdAt));
    const bool has = !_state->positions().empty();
    const QString why = numbered() ? QString() : editorUnnumberedText(StringsX::s(this));
    for (const char *name : kEditorDocumentButtons) {
        auto *button = _header->findChild<VButton *>(QString::fromUtf8(name));
        // Roles without prices have no preview and PDF button, and the e-mail button needs a role
        // that makes quotes, so a name may well find nothing.
        if (button == nullptr) continue;
        _controls->setEnabled(button, has && numbered());
        button->setToolTip(why);
    }
}

// Makes the buttons in the order shown, chosen by role and status. The quote must be loaded, as it
// is read without a check. Bound buttons are also noted in _headerBound, which showHeader works
// off afterwards.
std::vector<QWidget *> QuoteEditorPage::headerActions() {
    const S s = StringsX::s(this);
    const QuoteRow &quote = *_state->quote();
    const bool has = !_state->positions().empty();
    const std::string &status = quote.status;
    QPointer<QuoteEditorPage> self(this);
    std::vector<QWidget *> actions;
    // `busyBound`: enabled only while not busy, turned on and off in place.
    const auto add = [&](const char *name, QString label, VIcon icon, bool enabled, std::function<void()> action,
                         VButtonKind kind = VButtonKind::secondary, bool busyBound = true) {
        auto *button = new VButton({.label = std::move(label),
                                    .onPressed = enabled && !busyBound ? action : std::function<void()>(),
                                    .kind = kind,
                                    .icon = std::move(icon)});
        button->setObjectName(QString::fromUtf8(name));
        if (busyBound) _headerBound.push_back({button, std::move(action), enabled});
        actions.push_back(button);
    };
    // The documents and the e-mail wait for the quote's number (showNumber turns them on).
    const bool documents = has && quote.numbered();
    // The quote's document shows its prices: not for a role that sees none.
    if (_config.company.seesPrices()) {
        add("preview", editorText3(s, "Shiko", "Preview", "Pregled"), QuoteIcons::eye(), documents,
            [self] { if (self) self->_pdf(true); });
        add("pdf", QStringLiteral("PDF"), QuoteIcons::pdf(), documents, [self] { if (self) self->_pdf(false); });
    }
    add("sketches", editorText3(s, "Skicat", "Sketches", "Skice"), QuoteIcons::drawing(), documents,
        [self] { if (self) self->_sketches(); });
    if (_config.company.canSeeCosts()) {
        add("cost", s.t(QStringLiteral("Kosto"), QStringLiteral("Cost"), QStringLiteral("Trošak"), QStringLiteral("Kosten")),
            VIcons::lock(), has, [self] { if (self) self->_showCost(); }, VButtonKind::secondary, false);
    }
    // Each action only for the roles whose procedures and writes take it.
    const Company &company = _config.company;
    if (company.canMakeQuotes()) {
        add("email", editorText3(s, "Dërgo me e-mail", "Send by e-mail", "Pošalji e-mailom"), QuoteIcons::mail(), documents,
            [self] { if (self) self->_email(); });
    }
    const Repo repo = _config.repo;
    const QString id = _config.quoteId;
    // Works in two steps: called with a status it gives the handler of a button, and that handler
    // makes the action for _run when pressed. Repository, id and status are copied, so the action
    // itself does not depend on the page.
    const auto setStatus = [self, repo, id](QString next) {
        return [self, repo, id, next] {
            if (!self) return;
            QuoteEditorPageState::Action action = [repo, id, next] { return repo.setQuoteStatus(id, next); };
            self->_state->_run(std::move(action));
        };
    };
    if (status == "draft" && company.canMakeQuotes()) {
        add("markSent", editorText3(s, "Shëno si e dërguar", "Mark as sent", "Označi kao poslato"), QuoteIcons::send(),
            has, setStatus(QStringLiteral("sent")));
    }
    // Unlike the other status buttons this one does not ask for positions: the customer's answer
    // can be recorded on any sent or viewed quote.
    if ((status == "sent" || status == "viewed") && company.canMakeQuotes()) {
        add("markAccepted", editorText3(s, "Klienti pranoi", "Customer accepted", "Kupac prihvatio"), QuoteIcons::check(),
            true, setStatus(QStringLiteral("accepted")));
    }
    // An accepted quote passes this test, and so does one that is only sent or viewed.
    if (status != "draft" && status != "converted" && company.canSendToProduction()) {
        add("toProduction", editorText3(s, "Dërgo në prodhim", "Send to production", "Pošalji u proizvodnju"),
            QuoteIcons::factory(), has, [self] { if (self) self->_toProduction(); }, VButtonKind::accent);
    }
    return actions;
}

// Serves both the loading and the failed state: the error handed over is empty while the quote is
// still on its way.
void QuoteEditorPage::showMessage() {
    if (_message) {
        // The reload is started by a button inside this box and may lead straight back here, so
        // the old box is deleted only after that press has ended.
        _message->hide();
        _message->deleteLater();
    }
    // The quote can be loaded again from here, without leaving it.
    QPointer<QuoteEditorPageState> state = _state;
    auto *box = new LoadMessage(StringsX::s(this), _state->error(), [state] { if (state) state->_load(); });
    _message = box;
    _column->addWidget(box, 1);
}

// Builds the line of fields above the positions from the current quote. It holds no state: when
// the key from editorFieldsKey changes, refill throws the widget away and takes a new one.
QWidget *QuoteEditorPage::headerFields() {
    const S s = StringsX::s(this);
    const QuoteRow &quote = *_state->quote();
    const bool locked = readOnly();
    QPointer<QuoteEditorPage> self(this);
    auto *fields = new QWidget;
    fields->setObjectName(QStringLiteral("headerFields"));
    auto *flow = new VWrapLayout(kEditorFieldSpacing, kEditorFieldRunSpacing, VWrapLayout::Alignment::start, fields);
    flow->setContentsMargins(0, 0, 0, 0);

    // Without a customer the pick shows the invitation to choose one, in the accent colour. When
    // locked it has neither arrow nor action and is plain text to the user.
    const bool hasCustomer = quote.customer.has_value();
    auto *customer = new HeaderPick(hasCustomer ? QString::fromStdString(quote.customer->name) : s.chooseCustomer(),
                                    hasCustomer ? VColorRef(&VColors::text) : VColorRef(&VColors::accentInk),
                                    locked ? VIcon() : QuoteIcons::chevronDown(),
                                    locked ? std::function<void()>() : [self] {
                                        if (self) self->_settings->_changeCustomer();
                                    });
    customer->setObjectName(QStringLiteral("customerPick"));
    flow->addWidget(new HeaderField(s.customer(), customer));

    auto *status = new QWidget;
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 2, 0, 2);
    statusLayout->addWidget(quoteChip(this, QString::fromStdString(quote.status)));
    flow->addWidget(new HeaderField(s.status(), status));

    if (quote.validUntil.has_value()) {
        flow->addWidget(new HeaderField(s.validUntil(), editorText(_date(*quote.validUntil),
                                                                    VText::weight(VText::body, 500), &VColors::text,
                                                                    QStringLiteral("validUntil"))));
    }
    // A role that changes no quotes is offered no pick at all.
    const bool picks = _config.company.canMakeQuotes();
    // Made without an action because the binding below supplies it.
    auto *design = new HeaderPick(templateName(s, QuoteTemplates::of(quote.templateName)), &VColors::text,
                                  picks ? QuoteIcons::chevronDown() : VIcon(), {});
    design->setObjectName(QStringLiteral("designPick"));
    // Changeable in every status, also when converted, by the roles that change quotes.
    bindBusy(design, [self] { if (self) self->_settings->_pickTemplate(); }, picks);
    flow->addWidget(new HeaderField(editorText3(s, "Dizajni i PDF-së", "PDF design", "Dizajn PDF-a"), design));

    auto *language = new HeaderPick(Lang::fromCode(QString::fromStdString(quote.language)).label(), &VColors::text,
                                    picks ? QuoteIcons::chevronDown() : VIcon(), {});
    language->setObjectName(QStringLiteral("languagePick"));
    // The menu opens at this widget, which a refill of the fields may have replaced by the time
    // the action runs; the weak pointer then turns the press into nothing.
    QPointer<HeaderPick> anchor(language);
    // The language follows the lock of the whole quote: once the quote is converted it stays,
    // while the design above can still be changed.
    bindBusy(language, [self, anchor] {
        if (self && anchor) self->_settings->openLanguageMenu(anchor.data());
    }, !locked);
    flow->addWidget(new HeaderField(editorText3(s, "Gjuha e ofertës", "Quote language", "Jezik ponude"), language));

    // The customer's link opens the quote with its prices, and waits for the number: the portal shows it.
    if (quote.status != "draft" && _config.company.seesPrices()) {
        // Before the number exists the button is there but does nothing, and its tip tells why.
        // The number is part of the fields' key, so its arrival makes the button anew with its
        // action.
        auto *link = new VButton({.label = s.copyLink(),
                                  .onPressed = quote.numbered() ? std::function<void()>([self] { if (self) self->_copyLink(); })
                                                                : std::function<void()>(),
                                  .kind = VButtonKind::ghost});
        link->setObjectName(QStringLiteral("copyLink"));
        if (!quote.numbered()) link->setToolTip(editorUnnumberedText(s));
        flow->addWidget(link);
    }
    return fields;
}

// Shown by showUpper as long as the quote has no number. It carries the long text, while toasts
// and tips use the short one.
QWidget *QuoteEditorPage::numberNote() {
    auto *note = new EditorBox(&VColors::infoSoft, &VColors::info, kEditorBannerBorder);
    note->setObjectName(QStringLiteral("numberNote"));
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(kEditorBannerPadding, kEditorBannerPadding, kEditorBannerPadding, kEditorBannerPadding);
    row->setSpacing(10);
    row->addWidget(new EditorIcon(VIcons::cloudUpload(), &VColors::info), 0, Qt::AlignTop);
    auto *text = editorText(editorUnnumberedNote(StringsX::s(this)), VText::body, &VColors::text,
                            QStringLiteral("numberNoteText"));
    row->addWidget(text, 1, Qt::AlignVCenter);
    return note;
}

// Answers nullptr when the customer has neither declined nor accepted by name, and showUpper then
// hides the holder. The rejected status is looked at first, so an accepted name left on a rejected
// quote is not shown as an acceptance.
QWidget *QuoteEditorPage::answerBanner() {
    const S s = StringsX::s(this);
    const QuoteRow &quote = *_state->quote();
    const bool declined = quote.status == "rejected";
    if (!declined && !quote.acceptedName.has_value()) return nullptr;
    auto *banner = declined ? new EditorBox(&VColors::dangerSoft, &VColors::danger, 0.3)
                            : new EditorBox(&VColors::successSoft, &VColors::success, 0.3);
    banner->setObjectName(declined ? QStringLiteral("declinedBanner") : QStringLiteral("acceptedBanner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(kEditorBannerPadding, kEditorBannerPadding, kEditorBannerPadding, kEditorBannerPadding);
    row->setSpacing(10);
    row->addWidget(declined ? new EditorIcon(QuoteIcons::noEntry(), &VColors::danger)
                            : new EditorIcon(QuoteIcons::verified(), &VColors::success),
                   0, Qt::AlignVCenter);
    QString text;
    if (declined) {
        text = editorText3(s, "Klienti e refuzoi ofertën.", "The customer declined the quote.", "Kupac je odbio ponudu.");
        // A missing reason and an empty one are treated alike: the sentence about the refusal then
        // stands alone.
        const QString reason = QString::fromStdString(quote.rejectedReason.value_or(std::string()));
        if (!reason.isEmpty()) text += u' ' + editorText3(s, "Arsyeja", "Reason", "Razlog") + QStringLiteral(": ") + reason;
    } else {
        const QString name = QString::fromStdString(*quote.acceptedName);
        // An acceptance without a time leaves this empty, and the shorter sentence without a date
        // is used.
        const QString on = quote.acceptedAt.has_value() ? _date(*quote.acceptedAt) : QString();
        text = on.isEmpty()
                   ? editorText3(s, "Pranuar online nga ", "Accepted online by ", "Prihvaćeno online od ") + name + u'.'
                   : s.t(QStringLiteral("Pranuar online nga ") + name + QStringLiteral(" më ") + on + u'.',
                         QStringLiteral("Accepted online by ") + name + QStringLiteral(" on ") + on + u'.',
                         QStringLiteral("Prihvaćeno online od ") + name + QStringLiteral(" dana ") + on + u'.');
    }
    auto *label = editorText(text, VText::body, &VColors::text, QStringLiteral("answerText"));
    row->addWidget(label, 1, Qt::AlignVCenter);
    if (quote.signatureData.has_value()) {
        auto *signature = new EditorSignature(QImage::fromData(*quote.signatureData));
        signature->setObjectName(QStringLiteral("signature"));
        row->addWidget(signature, 0, Qt::AlignVCenter);
    }
    return banner;
}

// Offers a stored sketch reading for checking or discarding. The count comes from the list under
// "result" and "positions": two entries give "2 positions to check". A result of another shape
// counts as 0 and the banner still appears, so the reading can be discarded.
QWidget *QuoteEditorPage::sketchBanner(const Json &read) {
    const S s = StringsX::s(this);
    const QString readId = QString::fromStdString(read.value("id", std::string()));
    int count = 0;
    const Json result = read.value("result", Json());
    if (result.is_object() && result.contains("positions") && result["positions"].is_array()) {
        count = static_cast<int>(result["positions"].size());
    }
    auto *banner = new EditorBox(&VColors::infoSoft, &VColors::info, kEditorBannerBorder);
    banner->setObjectName(QStringLiteral("sketchBanner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(kEditorBannerPadding, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(new EditorIcon(QuoteIcons::camera(), &VColors::info), 0, Qt::AlignVCenter);
    const QString n = countOf(s, count, {QStringLiteral("pozicion pret"), QStringLiteral("pozicione presin")},
                              {QStringLiteral("position"), QStringLiteral("positions")},
                              {QStringLiteral("pozicija"), QStringLiteral("pozicija"), QStringLiteral("pozicije")});
    row->addWidget(editorText(s.t(QStringLiteral("Skicë e lexuar nga fotoja · ") + n + QStringLiteral(" kontrollin"),
                                  QStringLiteral("Sketch read from a photo · ") + n + QStringLiteral(" to check"),
                                  QStringLiteral("Skica sa fotografije · ") + n + QStringLiteral(" za proveru")),
                              VText::body, &VColors::text, QStringLiteral("sketchText")),
                   1, Qt::AlignVCenter);
    QPointer<QuoteEditorPage> self(this);
    auto *check = new VButton({.label = editorText3(s, "Kontrollo", "Check", "Proveri"),
                               .kind = VButtonKind::secondary,
                               .height = 32});
    check->setObjectName(QStringLiteral("sketchCheck"));
    // The whole reading is copied into the action, photo included, because the review is opened
    // from it and not from the list in the state, which a reload replaces.
    bindBusy(check, [self, read] { if (self) self->_positions->_fromPhoto(read); }, true);
    row->addWidget(check, 0, Qt::AlignVCenter);
    const Repo repo = _config.repo;
    QPointer<QuoteEditorPageState> state = _state;
    auto *discard = new VIconButton(
        VIcons::close(),
        [repo, readId, state] {
            // No busy mark and no message: a failure leaves the banner as it is.
            [](Repo repo, QString id, QPointer<QuoteEditorPageState> state) -> QCoro::Task<> {
                // Repository, id and state come in as parameters, which the coroutine keeps in its
                // own frame. As captures they would end with the temporary lambda at the first
                // suspension.
                try {
                    co_await repo.closeSketchRead(id, false);
                } catch (...) {
                    co_return;
                }
                // Reached only after the reading was closed. The reload then takes the banner
                // away, unless the page and its state are gone by now.
                if (state) co_await state->_load();
            }(repo, readId, state);
        },
        editorText3(s, "Hidhe", "Discard", "Odbaci"));
    discard->setObjectName(QStringLiteral("sketchDiscard"));
    row->addWidget(discard, 0, Qt::AlignVCenter);
    return banner;
}

// Builds the list of positions, or the invitation to add the first one. Every call makes all rows
// anew; showUpper calls it only when the positions' key has changed or a rebuild is forced.
QWidget *QuoteEditorPage::positionsBox() {
    const S s = StringsX::s(this);
    const std::vector<QuoteItem> &items = _state->positions();
    auto *box = new EditorBox(&VColors::surface, &VColors::line);
    box->setObjectName(QStringLiteral("positionsBox"));
    auto *column = new QVBoxLayout(box);
    QPointer<QuoteEditorPage> self(this);
    if (items.empty()) {
        column->setContentsMargins(24, 32, 24, 32);
        column->setSpacing(12);
        auto *text = editorText(editorText3(s, "Ende pa pozicione. Shtoni dritaren e parë.",
                                            "No positions yet. Add the first window.",
                                            "Još nema pozicija. Dodajte prvi prozor."),
                                VText::body, &VColors::textSecondary, QStringLiteral("positionsEmpty"));
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text, 0, Qt::AlignHCenter);
        // A reader gets the text alone, without a button that could not save anything.
        if (readOnly()) return box;
        auto *add = new VButton({.label = s.addPosition(),
                                 .onPressed = [self] { if (self) self->_positions->_configure(); },
                                 .kind = VButtonKind::accent,
                                 .icon = VIcons::plus()});
        add->setObjectName(QStringLiteral("emptyAddPosition"));
        column->addWidget(add, 0, Qt::AlignHCenter);
        return box;
    }
    // Leaves one pixel free at the edge, where the box paints its border, so the rows do not cover
    // it.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    const bool locked = readOnly();
    const Repo repo = _config.repo;
    const QString quoteId = _config.quoteId;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A copy, not a reference: the callbacks below outlive this call, and the state's list may
        // be replaced by a reload before one of them runs.
        const QuoteItem item = items[i];
        auto *row = new ItemRow({.item = item,
                                 .last = i + 1 == items.size(),
                                 .readOnly = locked,
                                 .compact = _narrow,
                                 .prices = _config.company.seesPrices(),
                                 .onEdit = [self, item] { if (self) self->_positions->_configure(item); },
                                 .onPrice = [self, item] { if (self) self->_positions->_editPrice(item); },
                                 .onRename = [self, item] { if (self) self->_positions->_editName(item); },
                                 .onDuplicate =
                                     [self, repo, quoteId, item] {
                                         if (!self) return;
                                         // An action answers nothing, so this small coroutine
                                         // waits for the copy and drops whatever the repository
                                         // answers. The delete below can return its task directly.
                                         QuoteEditorPageState::Action copy = [repo, quoteId, item]() -> QCoro::Task<> {
                                             co_await repo.duplicateItem(quoteId, item);
                                         };
                                         self->_state->_run(std::move(copy));
                                     },
                                 .onDelete =
                                     [self, repo, quoteId, item] {
                                         if (!self) return;
                                         const QString itemId = QString::fromStdString(item.id);
                                         QuoteEditorPageState::Action remove = [repo, quoteId, itemId] {
                                             return repo.deleteItem(quoteId, itemId);
                                         };
                                         self->_state->_run(std::move(remove));
                                     }});
        column->addWidget(row);
    }
    return box;
}

// Builds the frame of the upper part: headings, their buttons and empty holders in fixed order. It
// fills in no quote data; showUpper does that next and must refill every holder, since the new
// ones are empty.
void QuoteEditorPage::buildUpper() {
    const S s = StringsX::s(this);
    QPointer<QuoteEditorPage> self(this);
    auto *upper = new QWidget;
    upper->setObjectName(QStringLiteral("quoteUpper"));
    auto *column = new QVBoxLayout(upper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Each holder owns a column layout without margins, which refill relies on when it casts the
    // layout. An empty holder is hidden there and takes no room.
    const auto holder = [column](const char *name) {
        auto *box = new QWidget;
        box->setObjectName(QString::fromUtf8(name));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        column->addWidget(box);
        return box;
    };
    _fieldsHolder = holder("fieldsHolder");
    _numberHolder = holder("numberHolder");
    _answerHolder = holder("answerHolder");
    column->addSpacing(24);
    _sketchHolder = holder("sketchHolder");

    // The positions heading and the quote texts' heading stay as long as the quote is editable
    // (or as long as it is not); their buttons are turned on and off in place.
    const bool locked = readOnly();
    // The old buttons go with the old upper part. When the new one is locked no others take their
    // place, and showUpper would otherwise set labels on buttons about to be deleted.
    _photo = nullptr;
    _add = nullptr;
    _saveStandard = nullptr;
    QWidget *trailing = nullptr;
    if (!locked) {
        _photo = new VButton({.label = editorText3(s, "Foto / PDF", "Photo / PDF", "Foto / PDF"),
                              .kind = VButtonKind::secondary,
                              .icon = QuoteIcons::camera(),
                              .height = 32});
        _photo->setObjectName(QStringLiteral("fromPhoto"));
        _add = new VButton({.label = s.addPosition(), .kind = VButtonKind::primary, .icon = VIcons::plus(), .height = 32});
        _add->setObjectName(QStringLiteral("addPosition"));
        trailing = editorRow({}, {_photo, _add});
    }
    // The heading starts empty; showUpper writes it with the number of positions, at this build
    // and at each later showing.
    _positionsHeading = new Overline(QString(), trailing);
    _positionsHeading->setObjectName(QStringLiteral("positionsHeading"));
    column->addWidget(_positionsHeading);
    column->addSpacing(8);
    _positionsHolder = holder("positionsHolder");
    column->addSpacing(24);
    if (!locked) {
        bindBusy(_photo, [self] { if (self) self->_positions->_fromPhoto(); }, true);
        bindBusy(_add, [self] { if (self) self->_positions->_configure(); }, true);
    }
    // The standard texts are the company's, which its owners and admins keep.
    if (!locked && _config.company.canManageCompany()) {
        // Has no label yet, because showUpper adds the quote's language code to it and that may
        // change while the button stays.
        _saveStandard = new VButton({.kind = VButtonKind::ghost, .height = 32});
        _saveStandard->setObjectName(QStringLiteral("saveStandard"));
        bindBusy(_saveStandard, [self] { if (self) self->_settings->_saveStandardTexts(); }, true);
    }
    _textsHeading = new Overline(editorText3(s, "Tekstet e ofertës", "Quote texts", "Tekstovi ponude"), _saveStandard);
    _textsHeading->setObjectName(QStringLiteral("textsHeading"));
    column->addWidget(_textsHeading);
    column->addSpacing(8);
    if (_upper) {
        // The swap keeps the new part at the old one's index, 0, from which showTexts counts its
        // own places.
        swapWidget(_content, _upper, upper);
    } else {
        _content->insertWidget(0, upper);
    }
    _upper = upper;
}

// Replaces what a holder shows. The gaps apply to each part: two sketch banners with 0 and 12 give
// banner, 12, banner, 12. An empty list hides the holder, so that no gap is left behind.
void QuoteEditorPage::refill(QWidget *holder, std::vector<QWidget *> parts, int gapBefore, int gapAfter) {
    auto *layout = static_cast<QVBoxLayout *>(holder->layout());
    // takeAt hands over the layout item but not the widget in it, so both are disposed of: the
    // item at once, the widget later, as the change may have begun with a press inside it.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    for (QWidget *part : parts) {
        layout->addSpacing(gapBefore);
        layout->addWidget(part);
        layout->addSpacing(gapAfter);
    }
    holder->setVisible(!parts.empty());
}

// Renews those holders whose key changed and updates headings and labels in place. A field or
// button in an untouched holder therefore keeps its focus and a press in progress. The quote must
// be loaded.
void QuoteEditorPage::showUpper(bool force) {
    const S s = StringsX::s(this);
    const QuoteRow &quote = *_state->quote();
    const bool locked = readOnly();
    if (_upper.isNull() || force) {
        buildUpper();
        // New holders are empty, so the old keys no longer say what is on the screen and every
        // part has to be filled.
        force = true;
    }
    // Compares and stores in one step: after a true answer the caller must refill, because the new
    // key already counts as shown.
    const auto changed = [force](QString &shown, const QString &now) {
        if (!force && shown == now) return false;
        shown = now;
        return true;
    };
    if (changed(_fieldsKey, editorFieldsKey(quote))) refill(_fieldsHolder, {headerFields()});
    if (changed(_numberKey, quote.numbered() ? QStringLiteral("n") : QStringLiteral("-"))) {
        std::vector<QWidget *> note;
        if (!quote.numbered()) note.push_back(numberNote());
        refill(_numberHolder, note, 16, 0);
    }
    if (changed(_answerKey, editorAnswerKey(quote))) {
        std::vector<QWidget *> banner;
        if (QWidget *made = answerBanner()) banner.push_back(made);
        refill(_answerHolder, banner, 16, 0);
    }
    // The lock is part of the key although it is not in the readings: a locked quote shows no
    // banners, so the same readings can need a different display.
    QString sketchKey = locked ? QStringLiteral("ro") : QStringLiteral("rw");
    for (const Json &read : _state->sketchReadings()) {
        // What a banner shows and acts on; the photo need not be compared.
        Json shown = read;
        shown.erase("photo");
        sketchKey += u'|' + QString::fromStdString(shown.dump());
    }
    if (changed(_sketchKey, sketchKey)) {
        std::vector<QWidget *> banners;
        if (!locked) {
            for (const Json &read : _state->sketchReadings()) banners.push_back(sketchBanner(read));
        }
        refill(_sketchHolder, banners, 0, 12);
    }
    _positionsHeading->setText(s.positions() + QStringLiteral(" · ") + QString::number(_state->positions().size()));
    if (_photo) _photo->setLabel(editorText3(s, "Foto / PDF", "Photo / PDF", "Foto / PDF"));
    if (_add) _add->setLabel(s.addPosition());
    _textsHeading->setText(editorText3(s, "Tekstet e ofertës", "Quote texts", "Tekstovi ponude"));
    // Starts with the lock and the width, which change how every row is made, and goes on with one
    // entry per position. "01" followed by entries is an editable list with compact rows.
    QString positionsKey = QString::number(locked ? 1 : 0) + QString::number(_narrow ? 1 : 0);
    for (const QuoteItem &item : _state->positions()) positionsKey += u'|' + editorItemKey(item);
    if (changed(_positionsKey, positionsKey)) refill(_positionsHolder, {positionsBox()});
    // The button names the language it stores for: a quote in "en" gives "Save as standard (EN)".
    const QString code = QString::fromStdString(quote.language).toUpper();
    if (_saveStandard) {
        _saveStandard->setLabel(editorText3(s, "Ruaj si standard (", "Save as standard (", "Sačuvaj kao standard (") +
                                code + u')');
    }
}

// Shows one of the two quote texts, intro or notes. An unchanged key leaves the field alone; a
// changed one replaces it, except while the user is typing in it. The slot counts only for the
// first insertion, since a later field takes the place of the old one.
void QuoteEditorPage::placeText(QPointer<CommitText> &field, int slot, const QString &key, const QString &stored,
                                const QString &label, int lines, const char *column) {
    // The address of the pointer tells which field is meant, so the keys can be kept apart without
    // a further parameter. A third text would need its own branch here and at the saved text
    // below.
    QString &shownKey = (&field == &_intro) ? _introKey : _notesKey;
    const bool enabled = !readOnly();
    // The lock belongs to the key because a field is made enabled or disabled and is not switched
    // later.
    const QString fullKey = key + (enabled ? QStringLiteral("|on") : QStringLiteral("|off"));
    if (field && shownKey == fullKey) return;
    if (field && field->editor() != nullptr && field->editor()->hasFocus()) {
        // The user is typing here: a late fill or a switch of language must not take the text
        // away. What was typed is saved first; the field stays until the user leaves it.
        const QString typed = field->text().trimmed();
        QString &saved = (&field == &_intro) ? _introSaved : _notesSaved;
        // Saves only a text that is new in three ways: not what the field started with, not what
        // is stored now, and not what was already sent from here. With "A" at the start, "B" typed
        // and "C" arriving, "B" is saved once. Without the last test each reload would meet the
        // focused field again and save it again.
        if (typed != field->initialText().trimmed() && typed != stored.trimmed() && typed != saved) {
            saved = typed;
            // After this showing: the save reloads the quote, which shows it again.
            QPointer<CommitText> typing = field;
            QTimer::singleShot(0, this, [typing] {
                if (typing) typing->_commit();
            });
        }
        // The shown key is left as it was, so the next showing after the user has left the field
        // tries the replacement again.
        return;
    }
    QPointer<QuoteEditorPageState> state = _state;
    const Repo repo = _config.repo;
    const QString id = _config.quoteId;
    // An owned copy of the column name, which the commit callback carries along and uses as the
    // key of the update.
    const std::string name(column);
    auto *made = new CommitText({.text = stored,
                                 .label = label,
                                 .enabled = enabled,
                                 .allowEmpty = true,
                                 .lines = lines,
                                 .onCommit = [state, repo, id, name](const QString &text) {
                                     // The callback holds the state and not the page. Once the
                                     // state is gone, a late commit is dropped.
                                     if (!state) return;
                                     QuoteEditorPageState::Action store = [repo, id, name, text] {
                                         return repo.updateQuote(id, Json{{name, text.toStdString()}});
                                     };
                                     state->_run(std::move(store));
                                 }});
    made->setObjectName(QString::fromUtf8(column));
    if (field) {
        swapWidget(_content, field, made);
    } else {
        _content->insertWidget(slot, made);
    }
    field = made;
    // Stored only after the field is in place, so the key always describes a field that is really
    // shown.
    shownKey = fullKey;
}

// Hands both quote texts to placeText. The key of each holds the stored text and the quote's
// language, so a change of language makes the field anew even when the text is the same.
void QuoteEditorPage::showTexts() {
    const S s = StringsX::s(this);
    const QuoteRow &quote = *_state->quote();
    const QString language = QString::fromStdString(quote.language);
    // A missing text is shown as an empty field, just like one stored empty.
    const QString intro = QString::fromStdString(quote.introText.value_or(std::string()));
    const QString notes = QString::fromStdString(quote.notes.value_or(std::string()));
    // Slots: the upper part is 0, the intro 1, a gap 2, the notes 3.
    if (_content->count() < 2) {
        _content->addSpacing(0);
    }
    placeText(_intro, 1, QStringLiteral("intro-") + intro + u'-' + language, intro,
              editorText3(s, "Sipër pozicioneve (profili, xhami, mekanizmi…)",
                          "Above the positions (profile, glass, hardware…)", "Iznad pozicija (profil, staklo, okov…)"),
              8, "intro_text");
    if (_content->count() == 2) _content->addSpacing(12);
    placeText(_notes, 3, QStringLiteral("notes-") + notes + u'-' + language, notes,
              editorText3(s, "Poshtë (çka përfshin çmimi, pagesa, garancia…)",
                          "Below (what the price includes, payment, warranty…)",
                          "Ispod (šta cena uključuje, plaćanje, garancija…)"),
              10, "notes");
}

// Creates the services block at the first showing and from then on updates it in place. The first
// call has to come after showTexts and before showTotals, because the block is simply added at the
// end of the layout.
void QuoteEditorPage::showServices() {
    const QuoteRow &quote = *_state->quote();
    int pieces = 0;
    // The sum of all quantities, not the number of rows: two positions with 2 and 3 pieces give 5.
    for (const QuoteItem &item : _state->positions()) pieces += item.qty;
    // Busy is told apart: it makes nothing anew, so the field being typed in keeps the caret.
    const bool locked = readOnly();
    if (_services == nullptr) {
        QPointer<QuoteEditorPageState> state = _state;
        _content->addSpacing(24);
        // The block hands back the complete list of services, which the state stores; the page
        // itself is not needed for that.
        _services = new ServicesBlock(quote.services, pieces, locked, [state](std::vector<QuoteService> services) {
            if (state) state->_saveServices(std::move(services));
        });
        _services->setObjectName(QStringLiteral("services"));
        _services->setBusy(busy());
        _content->addWidget(_services);
        return;
    }
    _services->setServices(quote.services, pieces, locked);
    _services->setBusy(busy());
}

// Builds the totals once, with empty labels and holders that showTotals fills by name. Discount,
// switch and amount are members because they stay for the life of the page and are updated
// directly.
void QuoteEditorPage::buildTotals() {
    QPointer<QuoteEditorPage> self(this);
    const Repo repo = _config.repo;
    const QString id = _config.quoteId;
    const QuoteRow &quote = *_state->quote();
    _content->addSpacing(24);
    _totals = new QWidget;
    _totals->setObjectName(QStringLiteral("totals"));
    _totals->setMaximumWidth(kTotalsWidth);
    _totals->setMinimumWidth(std::min(kTotalsWidth, 280));
    auto *column = new QVBoxLayout(_totals);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _content->addWidget(_totals, 0, Qt::AlignRight);
    // The totals end the page. The stretch takes the spare height, so the parts above are not
    // pulled apart in a tall window.
    _content->addStretch(1);

    _discount = new MmField({.decimals = 0,
                             .value = quote.discountPct,
                             .onChanged =
                                 [self, repo, id](double value) {
                                     // Asks for the lock at the moment of the change, since the
                                     // quote may have become read-only after the field was made.
                                     if (!self || self->readOnly()) return;
                                     QuoteEditorPageState::Action store = [repo, id, value] {
                                         return repo.updateQuote(id, Json{{"discount_pct", value}});
                                     };
                                     self->_state->_run(std::move(store));
                                 },
                             .min = 0,
                             .max = kEditorDiscountMax,
                             .suffix = QStringLiteral("%"),
                             .width = kEditorDiscountWidth});
    _discount->setObjectName(QStringLiteral("discountField"));
    _vatSwitch = new VToggleSwitch(quote.vatRate > 0, [self, repo, id](bool on) {
        // The switch is not bound through bindBusy; it is made unclickable in showTotals, and a
        // press that still arrives while something runs is ignored here.
        if (!self || self->readOnly() || self->busy()) return;
        // Off is stored as a rate of 0. Switching on again brings the default rate, so a different
        // rate entered before is not restored.
        const double rate = on ? self->_state->defaultVatRate() : 0.0;
        QuoteEditorPageState::Action store = [repo, id, rate] { return repo.updateQuote(id, Json{{"vat_rate", rate}}); };
        self->_state->_run(std::move(store));
    });
    _vatSwitch->setObjectName(QStringLiteral("vatSwitch"));
    _total = new CountingText(quote.total, [](double value) { return euro(value); }, VText::numM);
    _total->setObjectName(QStringLiteral("totalAmount"));
    // The amount has no press action of its own; eventFilter opens the total when it is released
    // over it.
    _total->installEventFilter(this);

    // These boxes have a row layout, unlike the column holders of the upper part. The refill in
    // showTotals casts to that type, so the two kinds cannot be exchanged.
    const auto holder = [](const char *name) {
        auto *box = new QWidget;
        box->setObjectName(QString::fromUtf8(name));
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        return box;
    };
    column->addWidget(holder("subtotalHolder"));
    column->addWidget(editorRow({editorText(QString(), VText::body, &VColors::textSecondary, QStringLiteral("discountLabel")),
                                 _discount},
                                {editorText(QString(), VText::num, &VColors::text, QStringLiteral("discountAmount"))}));
    column->addWidget(editorRow({holder("vatLabelHolder"), _vatSwitch},
                                {editorText(QString(), VText::num, &VColors::text, QStringLiteral("vatAmount"))}));
    column->addSpacing(4);
    column->addWidget(new Hairline);
    column->addSpacing(4);
    column->addWidget(editorRow({editorText(QString(), VText::headingS, &VColors::text, QStringLiteral("totalLabel"))},
                                {holder("totalEditHolder"), _total}));
    column->addWidget(holder("costHolder"));
}

// Brings the totals in line with the quote. Fixed controls get new values in place; subtotal, VAT
// label, pencil and cost line sit in holders and are made anew when their key changes. The cost
// line comes last because that part may end the method early.
void QuoteEditorPage::showTotals() {
    const S s = StringsX::s(this);
    const QuoteRow &quote = *_state->quote();
    const bool locked = readOnly();
    const bool idle = !busy();
    QPointer<QuoteEditorPage> self(this);
    QPointer<QuoteEditorPageState> state = _state;
    if (_totals == nullptr) buildTotals();
    // The controls stay (a value being typed in the discount stays with them); what they show
    // and the parts around them follow the quote.
    _discount->setValue(quote.discountPct);
    _discount->setEnabled(!locked);
    _vatSwitch->setOn(quote.vatRate > 0);
    // Busy locks the switch but not the discount field, so that a number being typed keeps its
    // field while an earlier change is stored.
    _vatSwitch->setClickable(!locked && idle);
    _total->setValue(quote.total);
    // The names must match those given in buildTotals, since findChild answers nullptr for a name
    // it does not know.
    const auto find = [this](const char *name) { return _totals->findChild<VLabel *>(QString::fromUtf8(name)); };
    find("discountLabel")->setText(s.discount());
    // Only a discount above 0 is written out, with a true minus sign before the amount; otherwise
    // the text is empty and the row keeps its place.
    find("discountAmount")->setText(quote.discount > 0 ? QStringLiteral("\u2212") + euro(quote.discount) : QString());
    find("vatAmount")->setText(euro(quote.vat));
    find("totalLabel")->setText(s.total());
    // A part is made anew only when what it shows changed: never for a busy state.
    const auto refill = [this](const char *name, QString key, const std::function<QWidget *()> &make) {
        auto *box = _totals->findChild<QWidget *>(QString::fromUtf8(name));
        // Each holder remembers in dynamic properties what it shows. The separate "shown" mark is
        // false until the first filling, so that one always takes place.
        if (!key.isNull() && box->property("shownKey").toString() == key && box->property("shown").toBool()) return;
        box->setProperty("shownKey", key);
        box->setProperty("shown", true);
        auto *layout = static_cast<QHBoxLayout *>(box->layout());
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        // The maker may answer nullptr; the holder then stays empty, but its key is remembered as
        // shown.
        if (QWidget *content = make()) layout->addWidget(content, 1);
    };

    const QString subtotalText = euro(quote.subtotal);
    refill("subtotalHolder", s.subtotal() + u'|' + subtotalText, [&]() -> QWidget * {
        auto *subtotal = new TotalRow(s.subtotal(), subtotalText);
        subtotal->setObjectName(QStringLiteral("subtotalRow"));
        return subtotal;
    });

    const QString vatLabel = quote.vatRate > 0 ? s.vat() + u' ' + pct(quote.vatRate) + u'%'
                                               : editorText3(s, "Pa TVSH", "Without VAT", "Bez PDV");
    // The lock is added to the key because a locked label has no pencil and its binding is
    // disabled, although the text is the same.
    refill("vatLabelHolder", vatLabel + (locked ? QStringLiteral("|ro") : QStringLiteral("|rw")), [&]() -> QWidget * {
        auto *vat = new HeaderPick(vatLabel, &VColors::textSecondary, locked ? VIcon() : QuoteIcons::edit(), {});
        vat->setObjectName(QStringLiteral("vatLabel"));
        bindBusy(vat, [self] { if (self) self->_settings->_editVat(); }, !locked);
        return vat;
    });

    // A total can be set only against a subtotal above 0. A draft without priced positions still
    // shows the pencil, but disabled: its key ends in "10", and in "11" once the subtotal is
    // positive.
    const bool totalEditable = !locked && editorTotalEditable(quote.status) && quote.subtotal > 0;
    // Read by eventFilter at the press. The busy mark is included here but kept out of the
    // pencil's key, so saving does not make the pencil anew.
    _totalOpen = totalEditable && idle;
    _total->setCursor(_totalOpen ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const bool pencil = !locked && editorTotalEditable(quote.status);
    refill("totalEditHolder",
           s.total() + u'|' + QString::number(pencil ? 1 : 0) + QString::number(totalEditable ? 1 : 0),
           [&]() -> QWidget * {
               if (!pencil) return nullptr;
               auto *edit = new VIconButton(QuoteIcons::edit(), {}, s.total());
               edit->setObjectName(QStringLiteral("totalEdit"));
               bindBusy(edit, [state] { if (state) state->_editTotal(); }, totalEditable);
               return edit;
           });

    QString costKey;
    std::optional<QuoteCost> cost;
    const bool costsShown = _config.company.canSeeCosts() && !_state->positions().empty();
    if (costsShown && !_state->costsReady()) {
        // The costs of the positions just loaded are still being read and priced: the line shown
        // stays as it is until they are in (none is made of half the costs, and the page keeps its
        // height and scroll meanwhile).
        auto *box = _totals->findChild<QWidget *>(QStringLiteral("costHolder"));
        // Leaves a cost line on the screen as it is. A holder that is empty, with the key "-",
        // goes on below and stays empty. Since the method may end here, whatever must be shown
        // each time has to come before this point.
        if (box->property("shown").toBool() && box->property("shownKey").toString() != QStringLiteral("-")) return;
    }
    // Only once the costs of the positions shown are in: until then no figure would be whole.
    if (costsShown && _state->costsReady()) {
        try {
            // The costs are set against the net amount after the discount, without VAT: a subtotal
            // of 1000 with a discount of 100 counts as 900.
            cost.emplace(_state->positions(), _state->costs(), quote.subtotal - quote.discount, _state->priced());
            // Joins all that the line is calculated from: positions, net amount, stored cost rows
            // and priced results. The same net amount with another cost row still gives a new key.
            costKey = _positionsKey + u'|' + QString::number(quote.subtotal - quote.discount, 'f', 4);
            for (const auto &[item, row] : _state->costs()) costKey += u'|' + item + QString::fromStdString(row.dump());
            for (const auto &[item, priced] : _state->priced()) {
                // A position without a unit cost contributes the number of its gap instead, so a
                // change from one reason to another is noticed too.
                costKey += u'|' + item + u'=' +
                           (priced.unitCost ? QString::number(*priced.unitCost, 'f', 2) : QString::number(int(priced.gap.value_or(CostGap::notPriced))));
            }
        } catch (const std::exception &) {
            // A cost row that cannot be read leaves the line out rather than showing a wrong sum.
            cost.reset();
        }
    }
    // Without a cost the key is "-", whatever was collected before an error, and the holder is
    // emptied.
    refill("costHolder", cost.has_value() ? costKey : QStringLiteral("-"), [&]() -> QWidget * {
        if (!cost.has_value()) return nullptr;
        // The cost is moved into the line. The maker runs at most once for each showing, and the
        // key was finished before it.
        auto *line = new QuoteCostLine(std::move(*cost), [self] { if (self) self->_showCost(); });
        line->setObjectName(QStringLiteral("costLine"));
        return line;
    });
}

// These four start a coroutine and drop its task, so nobody waits for it or sees what it throws.
// The document, mail and order work therefore catches its errors inside and shows them itself.
void QuoteEditorPage::_pdf(bool preview) { makePdf(preview); }
void QuoteEditorPage::_sketches() { makeSketches(); }
void QuoteEditorPage::_email() { sendEmail(); }
void QuoteEditorPage::_toProduction() { handOff(); }

void QuoteEditorPage::_copyLink() {
    if (!_state->quote().has_value()) return;
    if (!numbered()) {
        showVToast(this, editorUnnumberedText(StringsX::s(this)), true);
        return;
    }
    QGuiApplication::clipboard()->setText(QuoteDocuments::customerLink(BuildSettings::webAppUrl(), *_state->quote()));
    showVToast(this, StringsX::s(this).linkCopied());
}

// Opens the full calculation, with the same inputs as the line in the totals. An unreadable cost
// row is told to the user here, while the line is just left out.
void QuoteEditorPage::_showCost() {
    if (!_config.company.canSeeCosts() || !_state->quote().has_value() || _state->positions().empty()) return;
    const QuoteRow &quote = *_state->quote();
    try {
        QuoteCost cost(_state->positions(), _state->costs(), quote.subtotal - quote.discount, _state->priced());
        showQuoteCost(this, std::move(cost));
    } catch (const std::exception &error) {
        showVToast(this, errorText(this, error), true);
    }
}

// Answers true when it has refused, after telling the user why. Callers put it last in their
// condition, so the message appears only when the page is idle and the quote is loaded.
bool QuoteEditorPage::refuseUnnumbered() {
    if (numbered()) return false;
    showVToast(this, editorUnnumberedText(StringsX::s(this)), true);
    return true;
}

// Serves both preview and file. Quote and positions are copied first, so the document shows one
// moment of the quote even if the state reloads while it is made.
QCoro::Task<> QuoteEditorPage::makePdf(bool preview) {
    if (busy() || !_state->quote().has_value() || refuseUnnumbered()) co_return;
    const Repo repo = _config.repo;
    const QuoteRow quote = *_state->quote();
    const std::vector<QuoteItem> items = _state->positions();
    PdfBuild build = [repo, items, quote] { return QuoteDocuments::quotePdf(repo, items, quote); };
    const QString button = preview ? QStringLiteral("preview") : QStringLiteral("pdf");
    // An empty name is the sign for a preview in makeDocument; only the PDF button asks for a
    // file.
    const QString saveAs = preview ? QString() : QuoteDocuments::fileName(quote);
    co_await makeDocument(std::move(build), button, saveAs);
}

QCoro::Task<> QuoteEditorPage::makeSketches() {
    if (busy() || !_state->quote().has_value() || refuseUnnumbered()) co_return;
    const Repo repo = _config.repo;
    const QuoteRow quote = *_state->quote();
    const std::vector<QuoteItem> items = _state->positions();
    PdfBuild build = [repo, items, quote] { return QuoteDocuments::sketchesPdf(repo, items, quote); };
    co_await makeDocument(std::move(build), QStringLiteral("sketches"), QString());
}

// Runs any document job with the busy mark held. The builder is called only in here, so its errors
// end in the same handlers. Every way through the method reaches the release at the end, without
// which the editor would stay locked.
QCoro::Task<> QuoteEditorPage::makeDocument(PdfBuild build, QString button, QString saveAs) {
    QPointer<QuoteEditorPage> self(this);
    QPointer<QuoteEditorPageState> state = _state;
    _state->holdBusy();
    // The pressed button turns while the document is made off the interface thread.
    const QPointer<VButton> working = findChild<VButton *>(button);
    if (working) working->setBusy(true);
    try {
        if (saveAs.isEmpty()) {
            co_await previewPdf(std::move(build));
        } else {
            QByteArray bytes = co_await build();
            // If the editor was closed while the document was made, no file is saved.
            if (self) co_await saveFile(std::move(bytes), saveAs);
        }
    } catch (const UnnumberedQuote &) {
        if (self) showVToast(this, editorUnnumberedText(StringsX::s(this)), true);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("PDF_ERROR: ") + LogText::kindOf(std::current_exception());
        if (self) showVToast(this, errorText(this, std::current_exception()), true);
    }
    if (working) working->setBusy(false);
    if (state) state->releaseBusy();
}

// Asks for address and message, makes the PDF, sends it and reports the answer. The conditions are
// checked before the form and again after it, and the busy mark is held only from the second check
// on, so the open form does not lock the editor.
QCoro::Task<> QuoteEditorPage::sendEmail() {
    if (busy() || !_state->quote().has_value() || refuseUnnumbered()) co_return;
    QPointer<QuoteEditorPage> self(this);
    const S s = StringsX::s(this);
    const QuoteRow shown = *_state->quote();
    // The customer's address fills the form in advance; without a customer or an address the field
    // starts empty and must be filled in.
    const QString address = shown.customer.has_value() ? QString::fromStdString(shown.customer->email.value_or(std::string()))
                                                       : QString();
    const QString invalid =
        editorText3(s, "E-maili nuk është i saktë.", "The e-mail is not valid.", "E-mail nije ispravan.");
    // The backend keeps a message of at most 10000 characters.
    const QString tooLong = editorText3(s, "Mesazhi është shumë i gjatë (deri në 10000 shenja).",
                                        "The message is too long (at most 10000 characters).",
                                        "Poruka je predugačka (najviše 10000 znakova).");
    std::vector<F> fields{
        F{.key = QStringLiteral("to"),
          .label = editorText3(s, "E-maili i klientit", "Customer e-mail", "E-mail kupca"),
          .required = true,
          .hint = QStringLiteral("name@example.com")},
        F{.key = QStringLiteral("message"),
          .label = editorText3(s, "Mesazh (jo i detyrueshëm)", "Message (optional)", "Poruka (nije obavezno)"),
          .kind = FKind::multiline},
    };
    FormOptions options{.initial = {{QStringLiteral("to"), address}},
                        .saveLabel = editorText3(s, "Dërgo", "Send", "Pošalji"),
                        .validate = [invalid, tooLong](const QVariantMap &values) -> std::optional<QString> {
                            if (!QuoteDocuments::validEmail(values.value(QStringLiteral("to")).toString())) return invalid;
                            // Counts Unicode characters and not UTF-16 units: an emoji takes two
                            // places in a QString but counts once towards the 10000.
                            if (values.value(QStringLiteral("message")).toString().toUcs4().size() > 10000) return tooLong;
                            return std::nullopt;
                        }};
    const std::optional<QVariantMap> answer = co_await showForm(
        this, std::move(fields),
        editorText3(s, "Dërgo ofertën me e-mail", "Send the quote by e-mail", "Pošalji ponudu e-mailom"),
        std::move(options));
    if (!self || !answer.has_value() || !isVisible()) co_return;
    // Something else may have started while the form was open; the quote is read again for it.
    if (busy() || !_state->quote().has_value() || refuseUnnumbered()) co_return;
    const QString to = answer->value(QStringLiteral("to")).toString().trimmed();
    const QVariant typed = answer->value(QStringLiteral("message"));
    // A message of blanks only counts as none: "  " is sent as nullopt, " Hello " as "Hello".
    const std::optional<QString> message =
        typed.isValid() && !typed.toString().trimmed().isEmpty() ? std::optional<QString>(typed.toString().trimmed())
                                                                 : std::nullopt;
    QPointer<QuoteEditorPageState> state = _state;
    const Repo repo = _config.repo;
    // Read after the form was closed, so the e-mail carries the quote as it is now and not the
    // copy that filled in the address.
    const QuoteRow quote = *_state->quote();
    const std::vector<QuoteItem> items = _state->positions();
    _state->holdBusy();
    const QPointer<VButton> working = findChild<VButton *>(QStringLiteral("email"));
    if (working) working->setBusy(true);
    // Stays empty when making the PDF or sending fails. The handlers have then told the user, and
    // the part that evaluates the answer is skipped.
    std::optional<Json> reply;
    try {
        QByteArray pdf = co_await QuoteDocuments::quotePdf(repo, items, quote);
        reply = co_await QuoteDocuments::sendEmail(repo, quote, to, message, std::move(pdf));
    } catch (const UnnumberedQuote &) {
        if (self) showVToast(this, editorUnnumberedText(s), true);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("EMAIL_ERROR: ") + LogText::kindOf(std::current_exception());
        if (self) showVToast(this, errorText(this, std::current_exception()), true);
    }
    if (reply.has_value()) {
        // The answer of the send decides the message: a reload that fails afterwards (it shows
        // its own error on the screen) must not make a sent e-mail look unsent.
        if (state) co_await state->_load();
        // The page is checked again because the reload was one more wait during which it may have
        // been closed.
        if (self) {
            if (reply->value("ok", Json()) == Json(true)) {
                showVToast(this, editorText3(s, "Oferta u dërgua te ", "Quote sent to ", "Ponuda je poslata na ") + to +
                                     u'.');
            } else if (reply->value("code", Json()) == Json("limit")) {
                showVToast(this,
                           editorText3(s, "Keni arritur kufirin ditor të e-mailave (100).",
                                       "You reached the daily e-mail limit (100).",
                                       "Dostigli ste dnevni limit e-mailova (100)."),
                           true);
            } else {
                showVToast(this, s.somethingWrong(), true);
            }
        }
    }
    // The mark set before the PDF was made is released only after the reload, so no second action
    // starts on the old data.
    if (working) working->setBusy(false);
    if (state) state->releaseBusy();
}

// Turns the quote into an order and then opens it. On success the busy mark is released before the
// order is opened, on failure at the end of the method.
QCoro::Task<> QuoteEditorPage::handOff() {
    if (busy() || !_state->quote().has_value()) co_return;
    QPointer<QuoteEditorPage> self(this);
    QPointer<QuoteEditorPageState> state = _state;
    const Repo repo = _config.repo;
    const QString id = _config.quoteId;
    _state->holdBusy();
    try {
        // The order's id is made once and kept by the page. A second press after a failed answer
        // sends the same id, so the repository is asked for the same order and not for another
        // one.
        if (_orderId.isEmpty()) _orderId = Repo::newId();
        const QString orderId = co_await repo.quoteToOrder(id, _orderId);
        if (!self) co_return; // the editor was closed: the order is not opened over another screen
        state->releaseBusy();
        // When the editor is open but hidden, the order exists, yet it is not opened over the
        // screen the user has gone to.
        if (!isVisible()) co_return;
        showVToast(this, StringsX::s(this).orderCreated());
        // Opening the order closes this editor: nothing of it is touched afterwards.
        const std::function<void(QString)> onOrder = _config.onOrder;
        if (onOrder) onOrder(orderId);
        co_return;
    } catch (...) {
        if (self) showVToast(this, errorText(this, std::current_exception()), true);
    }
    if (state) state->releaseBusy();
}

void QuoteEditorPage::showEvent(QShowEvent *event) {
    // Built when first shown, so that the texts follow the language of the screen it is on.
    if (!_built) build();
    QWidget::showEvent(event);
}

// Only crossing the narrow limit shows the page anew; other changes of size are left to the
// layouts. It is forced, as the rows take their compact form when they are made.
void QuoteEditorPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (_built && followWidth()) follow(true);
}

// Opens the total on a release over the amount and consumes that event. While the quote is locked,
// the page is busy or the subtotal is 0, _totalOpen is false and the event goes on as usual.
bool QuoteEditorPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _total && event->type() == QEvent::MouseButtonRelease && _totalOpen) {
        _state->_editTotal();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QuoteEditorPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _built) {
        // The keys of the two texts hold the quote's language, not that of the interface, and
        // placeText has no forced mode. Without clearing them the fields would keep their labels
        // in the old language.
        _introKey.clear();
        _notesKey.clear();
        follow(true);
    }
}

} // namespace tesmaro
