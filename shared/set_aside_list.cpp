/*
 * Shows the user's changes that were set aside, one row per group, with a sentence on what was
 * changed and why it was refused and buttons to retry or discard it. refresh() matches the groups
 * from Offline to the rows by key: it rewrites known rows, builds new ones and removes those whose
 * group is gone. Offline's changed signal, showing the widget and a language change lead to it. A
 * button only starts the request; its row goes at a refresh that no longer finds the group. Quote
 * names are read asynchronously, kept by quote id and followed by another refresh.
 */
#include "shared/set_aside_list.h"

#include "core/v_text.h"
#include "data/log_text.h"
#include "data/offline.h"
#include "data/replica.h"
#include "l10n/strings_scope.h"
#include "shared/quote_number_text.h"
#include "shared/refusal_words.h"
#include "shared/v_button.h"
#include "shared/v_label.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>
#include <span>
#include <utility>

namespace tesmaro {
namespace {

// An absent key and a value that is not a string both give an empty text, so callers have only
// emptiness to test for.
QString textOf(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// A changed column in the words the screens use for it. A column not named here (one a later
// version writes) is told by a generic word, never by its technical name.
QString fieldName(const S &s, bool ofPosition, const std::string &column) {
    struct Name {
        const char *column;
        const char *sq;
        const char *en;
        const char *sr;
    };
    // Quotes and positions have separate tables because one column can need different words:
    // "notes" is "terms" on a quote and "notes" on a position.
    static const Name quoteNames[] = {
        {"title", "titulli", "title", "naslov"},
        {"customer_id", "klienti", "customer", "kupac"},
        {"intro_text", "teksti sipër pozicioneve", "text above the positions", "tekst iznad pozicija"},
        {"notes", "kushtet", "terms", "uslovi"},
        {"services", "shërbimet", "services", "usluge"},
        {"discount_pct", "zbritja", "discount", "popust"},
        {"discount", "zbritja", "discount", "popust"},
        {"vat_rate", "TVSH", "VAT", "PDV"},
        {"language", "gjuha", "language", "jezik"},
        {"template", "dizajni i PDF-së", "PDF design", "dizajn PDF-a"},
        {"valid_until", "vlen deri", "valid until", "važi do"},
        {"status", "statusi", "status", "status"},
        {"total", "totali", "total", "ukupno"},
    };
    static const Name positionNames[] = {
        {"name", "emri", "name", "naziv"},
        {"unit_price", "çmimi", "price", "cena"},
        {"manual_price", "çmimi", "price", "cena"},
        {"qty", "sasia", "quantity", "količina"},
        {"width_mm", "gjerësia", "width", "širina"},
        {"height_mm", "lartësia", "height", "visina"},
        {"design", "vizatimi", "drawing", "crtež"},
        {"kind", "lloji", "type", "vrsta"},
        {"extras", "shtesat", "extras", "dodaci"},
        {"notes", "shënimet", "notes", "beleške"},
    };
    for (const Name &name : ofPosition ? std::span<const Name>(positionNames) : std::span<const Name>(quoteNames)) {
        if (column == name.column) return s.t(QString::fromUtf8(name.sq), QString::fromUtf8(name.en), QString::fromUtf8(name.sr));
    }
    // An empty name tells fieldsOf to count the column among the other details.
    return {};
}

// The changed columns, each named once (a price set by hand is the price), those without a name
// told last by one generic word.
QString fieldsOf(const S &s, bool ofPosition, const Json &values) {
    // Changes to unit_price, manual_price, updated_at and an unknown column read "price, other
    // details": the two prices share a word, the time stamp is skipped and the unknown column only
    // sets the flag.
    QStringList names;
    bool others = false;
    // When an entry has no "values", changeOf passes a null Json, which gives an empty text.
    if (values.is_object()) {
        for (const auto &[key, value] : values.items()) {
            // Time stamps are not something the user changed, so they do not count as other
            // details either.
            if (key == "updated_at" || key == "edited_at") continue;
            const QString name = fieldName(s, ofPosition, key);
            others = others || name.isEmpty();
            if (!name.isEmpty() && !names.contains(name)) names << name;
        }
    }
    if (others) names << s.t(QStringLiteral("të dhëna të tjera"), QStringLiteral("other details"), QStringLiteral("ostali podaci"));
    return names.join(QStringLiteral(", "));
}

// One change in words: what the user did.
QString changeOf(const S &s, const Json &entry) {
    const QString op = textOf(entry, "op");
    if (op == QLatin1String("create_quote")) {
        const QString title = textOf(entry, "title");
        return s.t(QStringLiteral("ofertë e re"), QStringLiteral("new quote"), QStringLiteral("nova ponuda")) +
               (title.isEmpty() ? QString() : QStringLiteral(" “%1”").arg(title));
    }
    if (op == QLatin1String("update_quote")) {
        return s.t(QStringLiteral("ndryshim i ofertës: "), QStringLiteral("quote changed: "), QStringLiteral("izmena ponude: ")) +
               fieldsOf(s, false, entry.value("values", Json()));
    }
    if (op == QLatin1String("upsert_item")) {
        return s.t(QStringLiteral("pozicion i ruajtur “%1”"), QStringLiteral("position saved “%1”"), QStringLiteral("sačuvana pozicija “%1”"))
            .arg(textOf(entry.value("row", Json::object()), "name"));
    }
    if (op == QLatin1String("item_values")) {
        return s.t(QStringLiteral("ndryshim i pozicionit: "), QStringLiteral("position changed: "), QStringLiteral("izmena pozicije: ")) +
               fieldsOf(s, true, entry.value("values", Json()));
    }
    if (op == QLatin1String("delete_item")) {
        return s.t(QStringLiteral("pozicion i fshirë"), QStringLiteral("position deleted"), QStringLiteral("obrisana pozicija"));
    }
    // An operation without words here is shown by its stored name, so the change is still listed.
    return op;
}

// Tells reasonOf whether a group is about a position or about the quote itself, since the same
// code means a different loss in each case.
bool changesPosition(const QString &op) {
    return op == QLatin1String("upsert_item") || op == QLatin1String("item_values") || op == QLatin1String("delete_item");
}

QString positionDeleted(const S &s) {
    return s.t(QStringLiteral("Pozicioni ndërkohë është fshirë."), QStringLiteral("The position was deleted meanwhile."),
               QStringLiteral("Pozicija je u međuvremenu obrisana."), QStringLiteral("Die Position wurde inzwischen gelöscht."));
}

QString quoteDeleted(const S &s) {
    return s.t(QStringLiteral("Oferta ndërkohë është fshirë."), QStringLiteral("The quote was deleted meanwhile."),
               QStringLiteral("Ponuda je u međuvremenu obrisana."), QStringLiteral("Das Angebot wurde inzwischen gelöscht."));
}

} // namespace

// Goes from the most specific explanation to the least. P0002, 23503 and no_row come first because
// here the operation tells what is gone, while RefusalWords has only general sentences for them
// and would win if it were asked earlier. The backend's own message is the last resort.
QString SetAsideList::reasonOf(const S &s, const Json &group) {
    const Json refusal = group.value("refusal", Json::object());
    const QString code = textOf(refusal, "code");
    const QString message = textOf(refusal, "message");
    const Json entries = group.value("entries", Json::array());
    // The first entry speaks for the whole group. A list that is empty or not an array counts as a
    // change to the quote.
    const bool position = entries.is_array() && !entries.empty() && changesPosition(textOf(entries[0], "op"));
    // What is gone follows from the change: a save of a position names its quote (missing
    // parent, 23503) and the position itself; a quote's change names its customer.
    if (code == QLatin1String("P0002")) {
        // For a position the code alone is ambiguous, so the message decides: "quote not found"
        // means the quote is gone, and other messages are taken to mean the position. For a change
        // to the quote the message plays no part.
        return position && message != QLatin1String("quote not found") ? positionDeleted(s) : quoteDeleted(s);
    }
    if (code == QLatin1String("23503")) {
        return position ? quoteDeleted(s)
                        : s.t(QStringLiteral("Klienti i ofertës ndërkohë është fshirë."),
                              QStringLiteral("The quote's customer was deleted meanwhile."),
                              QStringLiteral("Kupac ponude je u međuvremenu obrisan."),
                              QStringLiteral("Der Kunde des Angebots wurde inzwischen gelöscht."));
    }
    // A change that reached no row (an earlier version's answer for a deleted position).
    if (code == QLatin1String("no_row")) {
        return position ? positionDeleted(s)
                        : s.t(QStringLiteral("Oferta ndërkohë është fshirë, ose roli juaj nuk e ndryshon më."),
                              QStringLiteral("The quote was deleted meanwhile, or your role no longer changes it."),
                              QStringLiteral("Ponuda je u međuvremenu obrisana ili je vaša uloga više ne menja."),
                              QStringLiteral("Das Angebot wurde inzwischen gelöscht, oder Ihre Rolle ändert es nicht mehr."));
    }
    if (const std::optional<QString> words = RefusalWords::of(s, code)) return *words;
    return s.t(QStringLiteral("Serveri: "), QStringLiteral("Server: "), QStringLiteral("Server: "), QStringLiteral("Server: ")) + message;
}

namespace {

// "Q-0007 “Title”", or "(no number yet) “Title”" for a draft the backend has not numbered.
QString nameText(const S &s, const QString &number, const QString &title) {
    const QString shown = quoteNumberText(number, s);
    return title.isEmpty() ? shown : shown + QStringLiteral(" “%1”").arg(title);
}

// Builds the sentence of a row, such as "Quote Q-0007 “Kitchen”: quote changed: discount; position
// deleted. The quote was deleted meanwhile." The names map quote ids to a number and title. The
// quote is looked up by the first entry only, so the group is taken to concern a single quote.
template <typename Names>
QString sentenceOf(const S &s, const Json &group, const Names &names) {
    const Json entries = group.value("entries", Json::array());
    const Json first = entries.empty() ? Json::object() : entries[0];
    const auto named = names.find(textOf(first, "quote"));
    // Without a known name the first eight characters of the id stand in, until a name arrives and
    // refresh() writes the sentence again.
    QString quote = named != names.end() ? nameText(s, named->second.number, named->second.title)
                                         : textOf(first, "quote").left(8);
    for (const Json &entry : entries) {
        // A quote created within the group can be told by the title in its own entry, which reads
        // better than the shortened id. If several such entries have a title, the last one counts.
        if (named == names.end() && textOf(entry, "op") == QLatin1String("create_quote") && !textOf(entry, "title").isEmpty()) {
            quote = textOf(entry, "title");
        }
    }
    QStringList changes;
    for (const Json &entry : entries) changes << changeOf(s, entry);
    // The three texts go into one arg call, which replaces the places in a single pass. Chained
    // calls would also replace a "%2" that the user had typed into a title.
    return s.t(QStringLiteral("Oferta %1: %2. %3"), QStringLiteral("Quote %1: %2. %3"), QStringLiteral("Ponuda %1: %2. %3"))
        .arg(quote, changes.join(QStringLiteral("; ")), SetAsideList::reasonOf(s, group));
}

QString retryText(const S &s) {
    return s.t(QStringLiteral("Provo përsëri"), QStringLiteral("Try again"), QStringLiteral("Pokušaj ponovo"));
}

QString discardText(const S &s) {
    return s.t(QStringLiteral("Hidh poshtë"), QStringLiteral("Discard"), QStringLiteral("Odbaci"));
}

// The number and title of the user's copy of the quote; none without a copy or a number.
QCoro::Task<std::optional<std::pair<QString, QString>>> quoteName(QString userId, QString quoteId) {
    // The ids are parameters by value, so they stay alive in the coroutine while the read is
    // suspended.
    std::optional<Json> copy;
    try {
        copy = co_await Offline::instance().get(Replica::quoteKeyOf(userId, quoteId));
    } catch (const std::exception &) {
        // A copy that cannot be read is treated like one that does not exist: the name is only a
        // nicety, and the row keeps the label it has.
        co_return std::nullopt;
    }
    if (!copy || !copy->is_object()) co_return std::nullopt;
    const QString number = textOf(*copy, "number");
    if (number.isEmpty()) co_return std::nullopt;
    co_return std::pair{number, textOf(*copy, "title")};
}

// decide() starts this without awaiting it, so nobody would receive an exception; it is caught
// here and only its kind is logged.
QCoro::Task<> decideGroup(QString key, bool retry) {
    try {
        if (retry) {
            co_await Offline::instance().retrySetAside(key);
        } else {
            co_await Offline::instance().discardSetAside(key);
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "A set-aside group could not be handled:" << LogText::kindOf(error);
    }
}

} // namespace

SetAsideList::SetAsideList(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setAsideList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The label has a text with and without rows: either that nothing is waiting or an
    // introduction to the rows below it. refresh() chooses which.
    _empty = new VLabel(QString(), VText::body, &VColors::textSecondary, this);
    layout->addWidget(_empty);
    _rows = new QVBoxLayout;
    _rows->setSpacing(12);
    layout->addLayout(_rows);
    setMinimumWidth(420);
    // Connected before the first refresh() below, which fills in groups set aside before the list
    // existed.
    connect(&Offline::instance(), &Offline::changed, this, &SetAsideList::refresh);
    refresh();
}

QStringList SetAsideList::keys() const {
    // The keys stand in the order in which their rows were added, which is also the order in the
    // layout. _order and _shown hold the same keys, and refresh() changes them together.
    return _order;
}

VButton *SetAsideList::retryButton(const QString &key) const {
    // Null for a key without a row. The button belongs to the row's widget and is deleted with it
    // when the group leaves, so the pointer should not be kept.
    const auto found = _shown.find(key);
    return found == _shown.end() ? nullptr : found->second.retry;
}

VButton *SetAsideList::discardButton(const QString &key) const {
    const auto found = _shown.find(key);
    return found == _shown.end() ? nullptr : found->second.discard;
}

QString SetAsideList::text(const QString &key) const {
    const auto found = _shown.find(key);
    return found == _shown.end() ? QString() : found->second.text->text();
}

// The list may be destroyed while the name is being read. The coroutine therefore holds a
// QPointer, which turns null by then, and tests it after the wait, before touching any member.
struct SetAsideNaming {
    static QCoro::Task<> run(QPointer<SetAsideList> list, QString userId, QString quoteId) {
        const std::optional<std::pair<QString, QString>> name = co_await quoteName(userId, quoteId);
        if (!list || !name) co_return;
        // The name has to be stored before the refresh, which reads it from the map when it
        // rewrites the sentence.
        list->_quoteNames[quoteId] = SetAsideList::QuoteName{name->first, name->second};
        list->refresh();
    }
};

void SetAsideList::nameQuote(const QString &quoteId) {
    const std::optional<QString> &user = Offline::instance().userId();
    // A name already held is not read again, so it stays as first read for the life of the list. A
    // read that found nothing leaves no entry, and a later row for the same quote asks once more.
    if (!user || quoteId.isEmpty() || _quoteNames.count(quoteId)) return;
    SetAsideNaming::run(QPointer<SetAsideList>(this), *user, quoteId);
}

void SetAsideList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    refresh();
}

void SetAsideList::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // These texts are set from code, so they must be written again when the language changes.
    if (event->type() == QEvent::LanguageChange) refresh();
}

void SetAsideList::decide(const QString &key, bool retry) {
    // The key must be that of a shown row; operator[] would otherwise insert an empty one.
    Row &row = _shown[key];
    // Once per press: the row's buttons wait until the group has left.
    row.retry->setOnPressed({});
    row.discard->setOnPressed({});
    decideGroup(key, retry);
}

void SetAsideList::refresh() {
    const S s = StringsX::s(this);
    QStringList present;
    // Named once the rows stand: a copy read at once refreshes the list from inside this call.
    QStringList toName;
    for (const Json &group : Offline::instance().ownSetAside()) {
        const QString key = textOf(group, "key");
        present << key;
        // A known group keeps its widgets and only has its texts replaced, so its place in the
        // layout does not change.
        if (const auto shown = _shown.find(key); shown != _shown.end()) {
            // Texts in the language of the screen it is shown on.
            shown->second.text->setText(sentenceOf(s, group, _quoteNames));
            shown->second.retry->setLabel(retryText(s));
            shown->second.discard->setLabel(discardText(s));
            continue;
        }
        Row row;
        row.widget = new QWidget(this);
        auto *line = new QHBoxLayout(row.widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        row.text = new VLabel(sentenceOf(s, group, _quoteNames), VText::body, &VColors::text, row.widget);
        const Json entries = group.value("entries", Json::array());
        // Only a new row asks for a name, so the refresh that follows a finished read does not
        // start another one for the same row. It is the first entry's quote, the one sentenceOf
        // looks up.
        if (!entries.empty()) toName << textOf(entries[0], "quote");
        line->addWidget(row.text, 1);
        // The handlers capture the key by value because the local one is gone when a button is
        // pressed.
        row.retry = new VButton({.label = retryText(s),
                                 .onPressed = [this, key] { decide(key, true); },
                                 .kind = VButtonKind::secondary},
                                row.widget);
        row.retry->setObjectName(QStringLiteral("retrySetAside"));
        row.discard = new VButton({.label = discardText(s),
                                   .onPressed = [this, key] { decide(key, false); },
                                   .kind = VButtonKind::ghost},
                                  row.widget);
        row.discard->setObjectName(QStringLiteral("discardSetAside"));
        line->addWidget(row.retry, 0, Qt::AlignTop);
        line->addWidget(row.discard, 0, Qt::AlignTop);
        _rows->addWidget(row.widget);
        _shown[key] = row;
        _order << key;
    }
    // Walks a copy of _order, because the loop removes keys from the original.
    for (const QString &key : QStringList(_order)) {
        if (present.contains(key)) continue;
        // Hidden at once, since deleteLater waits for the event loop and the row would stay
        // visible until then. The delay keeps the row's widgets valid if this refresh was set off
        // by a press on one of its buttons.
        _shown[key].widget->hide();
        _shown[key].widget->deleteLater();
        _shown.erase(key);
        _order.removeAll(key);
    }
    for (const QString &quoteId : toName) nameQuote(quoteId);
    // Chosen last, when _order holds exactly the rows that remain.
    _empty->setText(_order.isEmpty() ? s.t(QStringLiteral("Asgjë nuk pret."), QStringLiteral("Nothing is waiting."),
                                           QStringLiteral("Ništa ne čeka."))
                                     : s.t(QStringLiteral("Këto ndryshime nuk u ruajtën. Provoni përsëri ose hidhini poshtë."),
                                           QStringLiteral("These changes could not be saved. Try them again or discard them."),
                                           QStringLiteral("Ove izmene nisu sačuvane. Pokušajte ponovo ili ih odbacite.")));
}

} // namespace tesmaro
