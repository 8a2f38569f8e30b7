/*
 * Shows a list of measurements, either the signed-in worker's own or, in office mode, those the
 * office sees. The first show starts a load, and its result replaces the body, which at any time
 * holds a spinner, the list or an error with a retry button. Opening a card runs the editor and
 * reloads after a save; in the office a card can also be turned into a quote. Awaiting methods
 * hold a guarded pointer to the page, because it may be destroyed before they resume, and must
 * check it before touching members.
 */
#include "features/field/measures_page.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/field/measure_card.h"
#include "features/field/measure_editor.h"
#include "features/field/quote_from_measurement.h"
#include "l10n/s.h"
#include "l10n/strings_scope.h"
#include "shared/error_text.h"
#include "shared/show_v_toast.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_spinner.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

VIcon listRulerIcon() {
    return VIcon(QStringLiteral(R"(<path d="M21.3 8.7 8.7 21.3a1 1 0 0 1-1.4 0l-4.6-4.6a1 1 0 0 1 0-1.4L15.3 2.7a1 1 0 0 1 1.4 0l4.6 4.6a1 1 0 0 1 0 1.4z"/><path d="m7.5 10.5 2 2"/><path d="m10.5 7.5 2 2"/><path d="m13.5 4.5 2 2"/><path d="m4.5 13.5 2 2"/>)"));
}

// A thin bar along the top edge that runs while a quote is being made.
class ProgressStrip final : public QWidget {
public:
    explicit ProgressStrip(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("measuresProgress"));
        setFixedHeight(3);
        _timer.setInterval(16);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] {
            // The phase wraps within 0 to 1. At 0.012 every 16 ms a full pass takes about 84
            // ticks, or roughly 1.3 seconds.
            _phase = std::fmod(_phase + 0.012, 1.0);
            update();
        });
    }
    // The timer ticks only while running. The update after stopping is needed too, as it repaints
    // the strip empty.
    void setRunning(bool running) {
        _running = running;
        if (running) _timer.start();
        else _timer.stop();
        update();
    }
    [[nodiscard]] bool running() const { return _running; }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!_running) return;
        QPainter painter(this);
        const VColors v = VThemeX::v();
        painter.fillRect(rect(), v.accentSoft);
        const double w = width() * 0.35;
        // The moving part starts fully outside the left edge and ends fully outside the right one,
        // so the wrap is not seen. At width 400 it is 140 wide and travels from -140 to 400.
        const double x = -w + (width() + w) * _phase;
        painter.fillRect(QRectF(x, 0, w, height()), v.accent);
    }

private:
    QTimer _timer;
    double _phase = 0.3;
    bool _running = false;
};

QString reloadText(const S &s) {
    return s.t(QStringLiteral("Ringarko"), QStringLiteral("Reload"), QStringLiteral("Osveži"), QStringLiteral("Neu laden"),
               QStringLiteral("Ricarica"), QStringLiteral("Recharger"));
}

} // namespace

// Builds only the frame and a spinner as the first body. No data is fetched until the page is
// shown, and the reload button gets its text when the first list or error appears.
MeasuresPage::MeasuresPage(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(_config.office ? QStringLiteral("measuresOffice") : QStringLiteral("measuresField"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _progress = new ProgressStrip(this);
    _column->addWidget(_progress);
    // Pulling the list down reloads it on a phone; here a button and the usual keys do.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 6, 12, 0);
    bar->addStretch(1);
    _reloadButton = new VIconButton(VIcons::refresh(), [this] { reload(); });
    _reloadButton->setObjectName(QStringLiteral("measuresReload"));
    bar->addWidget(_reloadButton);
    _column->addLayout(bar);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, this, this, [this] { reload(); }, Qt::WindowShortcut);
        shortcut->setObjectName(QStringLiteral("measuresReloadKey"));
    }
    auto *spinner = new VSpinner(18, 1.5, &VColors::textMuted);
    auto *holder = new QWidget;
    auto *centre = new QVBoxLayout(holder);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    _body = holder;
    _column->addWidget(holder, 1);
}

// Entries that have become null are skipped, so the caller gets only live cards.
std::vector<MeasureCard *> MeasuresPage::cards() const {
    std::vector<MeasureCard *> out;
    for (const auto &card : _cards) {
        if (card) out.push_back(card);
    }
    return out;
}

// Only the first show loads. Coming back to the page later keeps the list as it was.
void MeasuresPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!_started) {
        _started = true;
        reload();
    }
}

void MeasuresPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    // The button's label is fixed when it is made, so it is dropped here and showRows makes a new
    // one in the new language.
    if (_newButton != nullptr) {
        _newButton->deleteLater();
        _newButton = nullptr;
    }
    // The rows already held are drawn again without a fetch. The check on them matters, as
    // showRows reads them without one.
    if (_face == Face::list && _rows) showRows();
    else if (_face == Face::error) showError();
}

void MeasuresPage::reload() {
    (void)load();
}

QCoro::Task<> MeasuresPage::load() {
    QPointer<MeasuresPage> self(this);
    // Each load takes a new number, and only the latest may change the page. If load 1 answers
    // after load 2 has started, 1 no longer equals 2 and its rows or its error are dropped.
    const quint64 generation = ++_generation;
    // A copy in the coroutine's own frame, so the waiting call does not depend on the page staying
    // alive.
    const Repo repo = _config.repo;
    // Stays unset only in the office, which asks without a worker; the field view always passes
    // one.
    std::optional<QString> worker;
    if (!_config.office) {
        worker = repo.userId();
        // Signed out meanwhile: nobody's measurements.
        if (!worker) worker = QStringLiteral("00000000-0000-0000-0000-000000000000");
    }
    try {
        std::vector<Json> rows = co_await repo.measurements(QString::fromLatin1(kSelect), worker);
        if (!self || generation != _generation) co_return;
        _rows = std::move(rows);
        showRows();
    } catch (const std::exception &e) {
        qDebug().noquote() << "MEASURE_LOAD:" << e.what();
        if (!self || generation != _generation) co_return;
        showError();
    }
}

void MeasuresPage::showError() {
    const S s = StringsX::s(this);
    retextReload(s);
    _face = Face::error;
    // Cleared before the old body goes, since these cards belong to it. The loaded rows are left
    // alone.
    _cards.clear();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("measuresError"));
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *line = new VLabel(s.t(QStringLiteral("Matjet nuk u ngarkuan."), QStringLiteral("The measurements could not be loaded."),
                                QStringLiteral("Merenja nisu učitana.")),
                            VText::bodyS, &VColors::textMuted);
    line->setObjectName(QStringLiteral("measuresErrorLine"));
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    QPointer<MeasuresPage> self(this);
    auto *retry = new VButton({.label = s.t(QStringLiteral("Provo përsëri"), QStringLiteral("Try again"), QStringLiteral("Pokušaj ponovo")),
                               .onPressed = [self] { if (self) self->reload(); },
                               .kind = VButtonKind::secondary});
    retry->setObjectName(QStringLiteral("measuresRetry"));
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Deleted later rather than at once, because the change of body may have been started by a
    // widget inside the old one.
    if (_body) _body->deleteLater();
    _body = box;
    _column->addWidget(box, 1);
    // The new body was added after the floating button and would otherwise cover it.
    if (_newButton != nullptr) _newButton->raise();
}

void MeasuresPage::retextReload(const S &s) {
    const QString text = reloadText(s) + QStringLiteral(" (F5)");
    _reloadButton->setToolTip(text);
    _reloadButton->setAccessibleName(text);
}

// Builds the whole list anew from the held rows, which must be set by then. The old body is read
// for its scroll position first and released only when the new one is ready.
void MeasuresPage::showRows() {
    const S s = StringsX::s(this);
    retextReload(s);
    _face = Face::list;
    _cards.clear();
    // A reload keeps the list where it was scrolled.
    int scrolled = 0;
    // The cast gives null for the spinner and the error box, so a list that follows either starts
    // at the top.
    if (auto *old = qobject_cast<VScrollArea *>(_body.data())) scrolled = old->verticalScrollBar()->value();
    auto *scroll = new VScrollArea;
    scroll->setObjectName(QStringLiteral("measuresScroll"));
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // The deep bottom margin lets the last card scroll clear of the floating button: 44 high and
    // 20 from the edge, that takes 64 of the 88.
    column->setContentsMargins(16, 16, 16, 88);
    column->setSpacing(10);
    if (!_config.office) {
        column->addWidget(new VLabel(s.t(QStringLiteral("Matjet e mia"), QStringLiteral("My measurements"), QStringLiteral("Moja merenja")),
                                     VText::headingM, &VColors::text));
        auto *explain = new VLabel(s.t(QStringLiteral("Shkruani masat te klienti dhe dërgojini në zyrë. Zyra e bën ofertën."),
                                       QStringLiteral("Take the sizes at the customer and send them to the office. The office makes the quote."),
                                       QStringLiteral("Upišite mere kod kupca i pošaljite ih u kancelariju. Kancelarija pravi ponudu.")),
                                   VText::bodyS, &VColors::textSecondary);
        column->addWidget(explain);
        column->addSpacing(6);
    }
    if (_rows->empty()) {
        auto *empty = new VLabel(_config.office
                                     ? s.t(QStringLiteral("Ende nuk ka matje të dërguara nga terreni. Shtoni një punëtor me rolin \"Terren\" te Cilësimet → Ekipi."),
                                           QStringLiteral("No measurements sent from the field yet. Add a team member with the \"Field\" role in Settings → Team."),
                                           QStringLiteral("Još nema merenja sa terena. Dodajte člana tima sa ulogom \"Teren\"."))
                                     : s.t(QStringLiteral("Asnjë matje ende. Shtypni \"Matje e re\"."),
                                           QStringLiteral("No measurements yet. Tap \"New measurement\"."),
                                           QStringLiteral("Još nema merenja. Pritisnite \"Novo merenje\".")),
                                 VText::body, &VColors::textMuted);
        empty->setObjectName(QStringLiteral("measuresEmpty"));
        empty->setAlignment(Qt::AlignHCenter);
        // Together with the stretch after the loop this centres the empty text vertically.
        column->addStretch(1);
        column->addWidget(empty);
    }
    QPointer<MeasuresPage> self(this);
    const QString worker = _config.office ? QString() : _config.repo.userId().value_or(QString());
    for (const Json &row : *_rows) {
        std::function<void()> onQuote;
        std::function<void()> onOpenQuote;
        if (_config.office) {
            // The handlers keep their own copy of the row, because a reload replaces the held rows
            // while a card may still be in use.
            if (_config.makesQuotes) onQuote = [self, row] { if (self) (void)self->toQuote(row); };
            const auto quote = row.find("quote_id");
            // A missing or null quote id counts as no quote yet, and the card then gets no open
            // action.
            if (_config.onOpenQuote && quote != row.end() && quote->is_string()) {
                onOpenQuote = [self, id = QString::fromStdString(quote->get<std::string>())] {
                    if (self && self->_config.onOpenQuote) self->_config.onOpenQuote(id);
                };
            }
        }
        const bool visit = !_config.office && MeasureCard::givenVisit(row, worker);
        auto *card = new MeasureCard(s, row, _config.office, std::move(onQuote), std::move(onOpenQuote), visit);
        card->setOnClick([self, row] { if (self) (void)self->open(row); });
        // A list rebuilt while a quote is being made has new cards, which must take over the busy
        // state.
        card->setBusy(_busy);
        column->addWidget(card);
        _cards.emplace_back(card);
    }
    column->addStretch(1);
    scroll->setContent(content);
    if (_body) _body->deleteLater();
    _body = scroll;
    _column->addWidget(scroll, 1);
    if (scrolled > 0) {
        // Once the new list is laid out and can be scrolled that far.
        QPointer<VScrollArea> kept(scroll);
        // With the scroll area as context, the call is dropped if another rebuild deletes that
        // area first.
        QTimer::singleShot(0, scroll, [kept, scrolled] {
            if (kept) kept->verticalScrollBar()->setValue(scrolled);
        });
    }

    // The button is a child of the page, not of the list, so it stays in place while scrolling and
    // is reused by later reloads.
    if (!_config.office && _newButton == nullptr) {
        _newButton = new VButton({.label = s.t(QStringLiteral("Matje e re"), QStringLiteral("New measurement"), QStringLiteral("Novo merenje")),
                                  .onPressed = [self] { if (self) (void)self->open(std::nullopt); },
                                  .kind = VButtonKind::accent,
                                  .icon = listRulerIcon(),
                                  .height = 44},
                                 this);
        _newButton->setObjectName(QStringLiteral("measuresNew"));
        _newButton->show();
    }
    placeNewButton();
}

// The button lies outside the layout and is placed by hand, 20 pixels from the right and bottom
// edges. On a 400 × 700 page a 160 × 44 button lands at 220, 636.
void MeasuresPage::placeNewButton() {
    if (_newButton == nullptr) return;
    const QSize hint = _newButton->sizeHint();
    _newButton->setGeometry(width() - 20 - hint.width(), height() - 20 - hint.height(), hint.width(), hint.height());
    _newButton->raise();
}

void MeasuresPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // No layout moves the button, so each resize has to.
    placeNewButton();
}

void MeasuresPage::setBusy(bool busy) {
    _busy = busy;
    // The cast holds because the constructor stores a ProgressStrip in this field.
    static_cast<ProgressStrip *>(_progress)->setRunning(busy);
    for (const auto &card : _cards) {
        if (card) card->setBusy(busy);
    }
}

// No row means a new measurement. The office can only read, and so can a worker once the row has a
// sent time as text; a null there leaves it editable.
QCoro::Task<> MeasuresPage::open(std::optional<Json> row) {
    QPointer<MeasuresPage> self(this);
    bool readOnly = _config.office;
    if (row && row->is_object()) {
        const auto sent = row->find("sent_at");
        if (sent != row->end() && sent->is_string()) readOnly = true;
    }
    // The row is moved away here, so the read-only check has to come before. Closing the editor
    // without saving causes no reload.
    const bool saved = co_await openMeasureEditor(this, _config.repo, std::move(row), readOnly);
    if (self && saved) reload();
}

QCoro::Task<> MeasuresPage::toQuote(Json row) {
    // One quote at a time for the whole page: a press on any card is ignored while another is
    // under way.
    if (_busy) co_return;
    QPointer<MeasuresPage> self(this);
    const S s = StringsX::s(this);
    setBusy(true);
    try {
        std::shared_ptr<const Catalog> catalog = _config.catalog ? _config.catalog() : Catalog::current();
        // One id per measurement for as long as the list lives: a press after a failed one (its
        // answer lost, or a position refused) takes up the quote that one made.
        const QString visitId = row.contains("id") && row["id"].is_string() ? QString::fromStdString(row["id"].get<std::string>()) : QString();
        // An id stored for this measurement wins, and the new one offered here is then thrown
        // away. The first press stores A; a second press offers B but gets A back. The key is read
        // before the row is moved into the call below.
        const QString quoteId = _quoteIds.try_emplace(visitId, Repo::newId()).first->second;
        const MeasurementQuote made = co_await quoteFromMeasurement(_config.repo, std::move(row), s, std::move(catalog), quoteId);
        if (!self) co_return;
        // Starts the reload without waiting for it, so the list catches up while the quote is
        // being opened.
        reload();
        // A quote that was already there is opened without the message, which speaks of a new one.
        if (!made.existing) {
            showVToast(this, s.t(QStringLiteral("Oferta u krijua nga matjet. Kontrolloni hapjet dhe çmimet."),
                                 QStringLiteral("Quote created from the measurements. Check openings and prices."),
                                 QStringLiteral("Ponuda je napravljena iz merenja. Proverite otvaranja i cene.")));
        }
        if (_config.onOpenQuote) _config.onOpenQuote(made.quoteId);
    } catch (const MeasurementOfflineError &e) {
        // Handled ahead of the general case, so that being offline gets its own wording.
        qDebug().noquote() << "MEASURE_QUOTE:" << e.what();
        if (self) {
            showVToast(this,
                       s.t(QStringLiteral("Pa internet: oferta nga matjet bëhet vetëm me internet."),
                           QStringLiteral("Offline: a quote is made from a measurement only online."),
                           QStringLiteral("Bez interneta: ponuda iz merenja pravi se samo uz internet.")),
                       true);
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << "MEASURE_QUOTE:" << e.what();
        // A refusal that pressing again cannot mend is said in words.
        if (self) showVToast(this, errorText(this, e), true);
    }
    // Reached after success and after either failure, so the cards are released in each case. The
    // page is checked again, as opening the quote may have closed it.
    if (self) setBusy(false);
}

} // namespace tesmaro
