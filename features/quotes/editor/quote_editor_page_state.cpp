#include "features/quotes/editor/quote_editor_page_state.h"

#include "app/push.h"
#include "data/catalog/catalog.h"
#include "data/offline.h"
#include "data/replica.h"
#include "features/quotes/cost/planned_costs.h"
#include "core/v_text.h"
#include "shared/error_text.h"
#include "shared/mm_field.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_label.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <memory>
#include <utility>

namespace tesmaro {
namespace {

bool editorTextBlank(const std::optional<std::string> &text) {
    return !text.has_value() || QString::fromStdString(*text).trimmed().isEmpty();
}

// What prices a position, as its row held it; made from the position itself when it was not
// read from a row.
Json editorPricedAs(const QuoteItem &item) {
    if (item.pricedAs.is_object()) return item.pricedAs;
    Json design = item.design.toJson();
    design["meta"] = item.meta.toJson();
    Json extras = Json::array();
    for (const ItemExtra &extra : item.extras) extras.push_back(extra.toJson());
    return Json{{"design", design}, {"extras", extras}, {"qty", item.qty}};
}

} // namespace

QuoteEditorPageState::QuoteEditorPageState(Repo repo, Company company, QString quoteId, QWidget *screen)
    : QObject(screen), _repo(std::move(repo)), _company(std::move(company)), _quoteId(std::move(quoteId)),
      _screen(screen) {
    // The customer's answer in the portal reaches an editor that is open on the quote: it reads
    // the quote again in place when the notification about it arrives, and when it is opened
    // (the root keeps this editor then, as it already shows that quote).
    const auto follow = [this](const AppNotification &notification) {
        if (concerns(notification)) _load(true);
    };
    connect(&Push::instance(), &Push::incoming, this, follow);
    connect(&Push::instance(), &Push::opened, this, follow);
    connect(&Offline::instance(), &Offline::changed, this, [this] { followOutbox(); });
}

void QuoteEditorPageState::followOutbox() {
    if (Offline::instance().hasPending(_quoteId)) {
        _sendAwaited = true;
        return;
    }
    if (!_sendAwaited) return;
    _sendAwaited = false;
    _load(true);
}

bool QuoteEditorPageState::concerns(const AppNotification &notification) const {
    const QString &kind = notification.kind();
    if (kind != QLatin1String("quote_accepted") && kind != QLatin1String("quote_declined")) return false;
    const Json &data = notification.data();
    const auto quote = data.find("quote_id");
    return quote != data.end() && quote->is_string() && QString::fromStdString(quote->get<std::string>()) == _quoteId;
}

void QuoteEditorPageState::initState() {
    _load();
    loadCompany();
}

QCoro::Task<> QuoteEditorPageState::loadCompany() {
    QPointer<QuoteEditorPageState> self(this);
    const Repo repo = _repo; // the call keeps its own copy, whatever happens to this state
    CompanyInfo profile;
    try {
        profile = co_await repo.company();
    } catch (...) {
        // Without the profile the default rate stays and the texts are not filled.
        co_return;
    }
    if (!self) co_return;
    if (profile.vatRate > 0) _defaultVatRate = profile.vatRate;
    _companyProfile = std::move(profile);
    Q_EMIT changed();
    if (self && _quote.has_value() && !_textsFilled) fillTextsOnce();
}

QCoro::Task<> QuoteEditorPageState::reloadCompany() {
    QPointer<QuoteEditorPageState> self(this);
    const Repo repo = _repo;
    CompanyInfo profile = co_await repo.company();
    if (!self) co_return;
    if (profile.vatRate > 0) _defaultVatRate = profile.vatRate;
    _companyProfile = std::move(profile);
    Q_EMIT changed();
}

QCoro::Task<> QuoteEditorPageState::_load(bool keepOnFailure) {
    QPointer<QuoteEditorPageState> self(this);
    const quint64 generation = ++_loadsStarted;
    // A load that reads the local copy while edits wait is followed by one once they are sent.
    if (Offline::instance().hasPending(_quoteId)) _sendAwaited = true;
    const Repo repo = _repo;
    const QString id = _quoteId;
    QuoteRow quote;
    std::vector<QuoteItem> positions;
    try {
        // Both requests are under way before either is awaited.
        QCoro::Task<QuoteRow> quoteTask = repo.quote(id);
        QCoro::Task<std::vector<QuoteItem>> itemsTask = repo.items(id);
        quote = co_await std::move(quoteTask);
        positions = co_await std::move(itemsTask);
    } catch (...) {
        if (!self) co_return;
        // A failure older than what is shown says nothing about it.
        if (generation <= _loadShown) co_return;
        // A reload the user did not ask for leaves what is shown as it is.
        if (keepOnFailure && _loadShown > 0) co_return;
        // The user's words for it (no internet, or something else), not the backend's.
        _error = errorText(_screen, std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    if (!self) co_return;
    // A reload that ends after a newer one was shown would bring back older data.
    if (generation <= _loadShown) co_return;
    _loadShown = generation;

    loadReadings(generation);

    _quote = std::move(quote);
    _positions = std::move(positions);
    _loading = false;
    _error.reset();
    if (_company.canSeeCosts()) loadCosts(generation, _positions);
    const bool fill = !_textsFilled && _companyProfile.has_value();
    if (fill) {
        _textsFilled = true;
        // Right after this change is shown.
        QTimer::singleShot(0, this, [this] { _fillTexts(); });
    }
    Q_EMIT changed();
}

QCoro::Task<> QuoteEditorPageState::loadReadings(quint64 generation) {
    QPointer<QuoteEditorPageState> self(this);
    const Repo repo = _repo;
    std::vector<Json> readings;
    try {
        readings = co_await repo.openSketchReads(_quoteId);
    } catch (...) {
        co_return; // the previous list stays
    }
    if (!self || generation != _loadShown) co_return;
    _sketchReadings = std::move(readings);
    Q_EMIT changed();
}

QCoro::Task<> QuoteEditorPageState::loadCosts(quint64 generation, std::vector<QuoteItem> positions) {
    QPointer<QuoteEditorPageState> self(this);
    const Repo repo = _repo;
    const QString quoteId = _quoteId;
    std::vector<QString> ids;
    ids.reserve(positions.size());
    for (const QuoteItem &item : positions) ids.push_back(QString::fromStdString(item.id));
    // The repository answers an empty map for no positions and on any failure.
    // While the user's own edits of the quote wait, the positions shown are the user's copy, ahead
    // of the backend's rows and of their costs: each is priced as shown.
    const bool ahead = Replica(repo.companyId()).ahead(quoteId);
    std::map<QString, Json> costs = co_await repo.itemCosts(quoteId, std::move(ids));
    if (!self || generation != _loadShown) co_return;
    if (ahead) costs.clear();
    // What no row holds a cost for is priced as the configurator prices it, with the company's
    // catalogue: whoever saved the position, the roles that see costs see its cost.
    std::vector<UnpricedPosition> unpriced;
    for (const QuoteItem &item : positions) {
        const QString id = QString::fromStdString(item.id);
        const auto row = costs.find(id);
        if (row != costs.end() && row->second.is_object() && row->second.value("unit_cost", Json()).is_number()) continue;
        unpriced.push_back({id, quoteId, editorPricedAs(item)});
    }
    std::map<QString, PositionCost> priced;
    if (!unpriced.empty()) priced = co_await PlannedCosts::price(Catalog::current(), unpriced);
    if (!self || generation != _loadShown) co_return;
    _costs = std::move(costs);
    _priced = priced;
    _costsShown = generation;
    Q_EMIT changed();
    // Stored back once, so that its next reader need not price it again; what the backend does
    // not take (a position changed meanwhile) is priced again then.
    (void)co_await PlannedCosts::keep(repo, std::move(unpriced), std::move(priced));
}

QCoro::Task<> QuoteEditorPageState::_run(Action action, std::optional<QString> done) {
    QPointer<QuoteEditorPageState> self(this);
    // A counter: overlapping actions keep the editor busy until the last one ends.
    ++_busyRuns;
    Q_EMIT changed();
    try {
        co_await action();
        if (!self) co_return;
        co_await _load();
        if (!self) co_return;
        if (done.has_value()) showVToast(_screen, *done);
    } catch (...) {
        if (self) showVToast(_screen, errorText(_screen, std::current_exception()), true);
    }
    if (!self) co_return;
    --_busyRuns;
    Q_EMIT changed();
}

void QuoteEditorPageState::holdBusy() {
    ++_busyRuns;
    Q_EMIT changed();
}

void QuoteEditorPageState::releaseBusy() {
    if (_busyRuns > 0) --_busyRuns;
    Q_EMIT changed();
}

void QuoteEditorPageState::fillTextsOnce() {
    _textsFilled = true;
    _fillTexts();
}

QCoro::Task<> QuoteEditorPageState::_fillTexts() {
    if (!_quote.has_value() || !_companyProfile.has_value() || _quote->status != "draft" || !_company.canMakeQuotes()) co_return;
    const std::string &language = _quote->language;
    const std::optional<std::string> intro = _companyProfile->quoteText(language, "intro");
    const std::optional<std::string> terms = _companyProfile->quoteText(language, "terms");
    Json changes = Json::object();
    if (editorTextBlank(_quote->introText) && intro.has_value()) changes["intro_text"] = *intro;
    if (editorTextBlank(_quote->notes) && terms.has_value()) changes["notes"] = *terms;
    if (changes.empty()) co_return;
    const Repo repo = _repo;
    const QString id = _quoteId;
    // Named before it is awaited: a temporary argument of an awaited coroutine call is not safe
    // with this compiler.
    Action save = [repo, id, changes] { return repo.updateQuote(id, changes); };
    co_await _run(std::move(save));
}

QCoro::Task<> QuoteEditorPageState::_saveServices(std::vector<QuoteService> services) {
    const Repo repo = _repo;
    const QString id = _quoteId;
    Action save = [repo, id, services = std::move(services)] { return repo.saveServices(id, services); };
    co_await _run(std::move(save));
}

QCoro::Task<> QuoteEditorPageState::_editTotal() {
    if (!_quote.has_value()) co_return;
    QPointer<QuoteEditorPageState> self(this);
    const double current = _quote->total;
    const S s = stringsOf(_screen);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *explanation = new VLabel(
        s.t(QStringLiteral("Shkruani totalin që doni. Çmimet e të gjitha pozicioneve, roletave dhe shërbimeve "
                           "ndryshojnë proporcionalisht. Zbritja dhe TVSH-ja mbeten siç janë."),
            QStringLiteral("Type the total you want. Every position, shutter and service changes by the same "
                           "proportion. Discount and VAT stay as they are."),
            QStringLiteral("Upišite željeni iznos. Sve pozicije, roletne i usluge menjaju se srazmerno. Popust i PDV "
                           "ostaju isti.")),
        VText::bodyS, &VColors::textSecondary);
    column->addWidget(explanation);
    // The last value the field committed; the dialog keeps it and, as the field's owner, shows
    // it as the field's value from then on.
    auto typed = std::make_shared<double>(current);
    auto fieldRef = std::make_shared<QPointer<MmField>>();
    auto *field = new MmField({.decimals = 2,
                               .value = current,
                               .onChanged =
                                   [typed, fieldRef](double value) {
                                       *typed = value;
                                       if (*fieldRef) (*fieldRef)->setValue(value);
                                   },
                               .label = s.t(QStringLiteral("Totali"), QStringLiteral("Total"), QStringLiteral("Ukupno"),
                                            QStringLiteral("Gesamt")),
                               .min = kTotalMin,
                               .max = kTotalMax,
                               .suffix = QStringLiteral("€"),
                               .width = 200});
    field->setObjectName(QStringLiteral("totalField"));
    *fieldRef = field;
    column->addWidget(field, 0, Qt::AlignLeft);

    auto *save = new VButton({.label = s.t(QStringLiteral("Ruaj"), QStringLiteral("Save"), QStringLiteral("Sačuvaj")),
                              .kind = VButtonKind::accent});
    save->setObjectName(QStringLiteral("totalSave"));
    save->setOnPressed([save, fieldRef] {
        if (*fieldRef) {
            // A value still being typed counts: leaving the field commits it, and the explicit
            // commit covers a window that does not hold the keyboard (no loss of focus is told).
            (*fieldRef)->editor()->clearFocus();
            (*fieldRef)->commitTyped();
        }
        popVDialog(save, true);
    });

    const QString title =
        s.t(QStringLiteral("Ndrysho totalin"), QStringLiteral("Change the total"), QStringLiteral("Promeni ukupno"));
    const QString done = s.t(QStringLiteral("Totali u ndryshua dhe u shpërnda në të gjitha pozicionet."),
                             QStringLiteral("Total changed and spread over every position."),
                             QStringLiteral("Ukupno je promenjeno i raspoređeno na sve pozicije."));
    std::vector<QWidget *> actions{save};
    const std::optional<bool> answer = co_await showVDialog<bool>(_screen, body, title, std::move(actions));
    if (!self || !answer.value_or(false)) co_return;
    const double chosen = *typed;
    // The field's amounts are whole cents; the epsilon keeps a difference of 0.005 itself a change.
    if (std::abs(chosen - current) + 1e-9 < kTotalTolerance) co_return;
    const Repo repo = _repo;
    const QString id = _quoteId;
    Action spread = [repo, id, chosen] { return repo.setQuoteTotal(id, chosen); };
    co_await _run(std::move(spread), done);
}

} // namespace tesmaro
