/*
 * Brings a price list into the article table: the user picks a file, its rows are mapped to
 * articles, a dialog confirms them, and they are written in batches while a progress dialog shows
 * the count. Mapping finds the header, matches codes against the catalog and sets existingId, and
 * that id later decides between insert and update. The outcome object is shared by the writer, the
 * Stop button and the final summary, so counts survive a failure and a stop reaches the loop.
 * Widgets may vanish during any wait, so they are held by guarded pointers.
 */
#include "features/catalog/article_import.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "features/catalog/catalog_cancelled.h"
#include "features/catalog/import_progress.h"
#include "l10n/strings_scope.h"
#include "shared/file_picker.h"
#include "shared/save_file.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QStringMatcher>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace tesmaro {
namespace {

using ImpAliases = std::vector<std::pair<const char *, std::vector<const char *>>>;

// Header names in Albanian, English and Serbian. They are compared with whole cells after _norm,
// so they must be written in its form: lower case, without ".", "_" or ":". "Artikulli Nr."
// matches as "artikulli nr", and because whole cells are compared, "Çmimi i blerjes" is a cost and
// not a price.
const ImpAliases &impHeaderAliases() {
    static const ImpAliases aliases{
        {"code", {"kodi", "kod", "code", "sifra", "šifra", "artikulli nr", "art"}},
        {"name", {"emri", "emertimi", "emërtimi", "pershkrimi", "përshkrimi", "name", "description", "naziv", "opis"}},
        {"kind", {"lloji", "kategoria", "kind", "type", "category", "vrsta"}},
        {"unit", {"njesia", "njësia", "unit", "jedinica", "jm"}},
        {"price", {"cmimi", "çmimi", "cmimi i shitjes", "çmimi i shitjes", "price", "sell price", "cena", "prodajna cena"}},
        {"cost", {"kosto", "kostoja", "cmimi i blerjes", "çmimi i blerjes", "cost", "purchase", "nabavna cena", "nabavna"}},
    };
    return aliases;
}

// Word stems searched anywhere in a row's texts, so the order of the table is part of the rule.
// "prag dere" has to stand before the shorter "prag": "Prag dere alumini" becomes a threshold,
// while "Prag dritareje" gets past that entry and ends as a sill.
const ImpAliases &impKindAliases() {
    static const ImpAliases aliases{
        {"frame", {"rame", "ramë", "rama", "frame", "ram"}},
        {"sash", {"krah", "sash", "krilo"}},
        {"mullion", {"mbajtes", "mbajtëse", "mullion", "prečka", "precka", "stulp"}},
        {"glazing_bead", {"llajsne", "lajsne", "bead", "lajsna"}},
        {"reinforcement", {"armature", "armaturë", "reinforcement", "celik", "çelik", "armatura"}},
        {"threshold", {"prag dere", "threshold"}},
        {"hardware", {"mekaniz", "hardware", "okov", "brave", "bravë"}},
        {"handle", {"dorez", "handle", "ručka", "rucka"}},
        {"hinge", {"mentesh", "hinge", "šarka", "sarka"}},
        {"gasket", {"gome", "gomë", "gasket", "guma", "dihtung"}},
        {"glass", {"xham", "glass", "staklo"}},
        {"panel", {"panel"}},
        {"shutter", {"rolet", "shutter", "grila"}},
        {"mosquito_net", {"rrjet", "mosquito", "komarnik"}},
        {"sill", {"prag", "sill", "klupica", "solbank"}},
        {"consumable", {"vida", "silikon", "shkum", "consumable", "potrošni"}},
    };
    return aliases;
}

// Unlike the kinds, units are compared whole, since short ones such as "m" or "l" would be found
// inside almost any word.
const ImpAliases &impUnitAliases() {
    static const ImpAliases aliases{
        {"m", {"m", "m1", "ml", "meter", "metër", "metar"}},
        {"m2", {"m2", "m²", "mk"}},
        {"pcs", {"cope", "copë", "pcs", "pc", "kom", "cp", "copa"}},
        {"set", {"set", "komplet", "garnitur"}},
        {"kg", {"kg"}},
        {"l", {"l", "lit", "liter"}},
        {"pack", {"pako", "pack", "paket"}},
        {"bar", {"shufer", "shufër", "bar", "šipka"}},
    };
    return aliases;
}

// The alias tables as texts, made once: the mapping compares every cell of a price list.
using ImpTexts = std::vector<std::pair<QString, QStringList>>;

// Keeps the order of the table, on which the kind search and the unit lookup both depend. The
// aliases hold letters such as "ë" and are read as UTF-8, while the keys are plain ASCII.
ImpTexts impTexts(const ImpAliases &aliases) {
    ImpTexts out;
    for (const auto &[key, names] : aliases) {
        QStringList texts;
        for (const char *name : names) texts << QString::fromUtf8(name);
        out.emplace_back(QString::fromLatin1(key), texts);
    }
    return out;
}

// Built at the first call and kept for the rest of the program, so the returned reference stays
// valid for the matchers made from it.
const ImpTexts &impKindTexts() {
    static const ImpTexts texts = impTexts(impKindAliases());
    return texts;
}

const ImpTexts &impUnitTexts() {
    static const ImpTexts texts = impTexts(impUnitAliases());
    return texts;
}

// True for an exact match only; the text must already have gone through _norm.
bool impNamed(const std::vector<const char *> &aliases, const QString &text) {
    return std::any_of(aliases.begin(), aliases.end(), [&](const char *alias) { return text == QString::fromUtf8(alias); });
}

// Every kind alias with its matcher, in the table's order: the first alias found in a line's
// words decides, and a price list asks this for each of its thousands of lines.
const std::vector<std::pair<QString, QStringMatcher>> &impKindMatchers() {
    // A QStringMatcher prepares its search table once, here at the first call, so later lines only
    // pay for the search itself.
    static const std::vector<std::pair<QString, QStringMatcher>> matchers = [] {
        std::vector<std::pair<QString, QStringMatcher>> out;
        for (const auto &[kind, aliases] : impKindTexts()) {
            for (const QString &alias : aliases) out.emplace_back(kind, QStringMatcher(alias));
        }
        return out;
    }();
    return matchers;
}

// Each unit alias to its unit; the first unit of the table wins where two share an alias.
const QHash<QString, QString> &impUnitByAlias() {
    static const QHash<QString, QString> units = [] {
        QHash<QString, QString> out;
        for (const auto &[unit, aliases] : impUnitTexts()) {
            for (const QString &alias : aliases) {
                if (!out.contains(alias)) out.insert(alias, unit);
            }
        }
        return out;
    }();
    return units;
}

// Settles the kind in three steps: the cell is itself a kind key, or an alias occurs in cell and
// name together, or the result is "other". Joining both texts lets a file without a kind column be
// sorted by the names alone.
QString impKind(const QString &cell, const QString &name) {
    const QString key = ArticleImport::_norm(cell);
    // The exact key has to be tried before the aliases. With "glass" in the cell and "Rama xhami"
    // as the name, the alias search would meet "rama" first and answer "frame".
    for (const auto &[kind, aliases] : impKindTexts()) {
        if (key == kind) return key;
    }
    const QString words = ArticleImport::_norm(cell + QLatin1Char(' ') + name);
    for (const auto &[kind, matcher] : impKindMatchers()) {
        // The table's order decides, not the position in the text: an alias of an earlier kind
        // wins even if it stands last in the name.
        if (matcher.indexIn(words) >= 0) return kind;
    }
    return QStringLiteral("other");
}

// An unknown or empty unit gives no value instead of a default, because the fallback depends on
// the article: the stored unit for an existing one, "pcs" for a new one.
std::optional<QString> impUnit(const QString &cell) {
    const QHash<QString, QString> &units = impUnitByAlias();
    const auto found = units.constFind(ArticleImport::_norm(cell));
    if (found == units.constEnd()) return std::nullopt;
    return *found;
}

// --- writing ---

enum class ImpRun { created, pricedUpdate, plainUpdate };

ImpRun impRunOf(const ImportRow &row) {
    if (!row.existingId) return ImpRun::created;
    return row.price ? ImpRun::pricedUpdate : ImpRun::plainUpdate;
}

// A row without a price is inserted at 0. The company id is part of the values because these rows
// go to the backend as they are.
Json impNewArticle(const ImportRow &row, const std::string &company) {
    return Json{{"code", row.code.toStdString()}, {"name", row.name.toStdString()},    {"kind", row.kind.toStdString()},
                {"unit", row.unit.toStdString()}, {"sell_price", row.price.value_or(0)}, {"company_id", company}};
}

// The update of an existing article as an upsert by id: the columns an insert needs carry the
// stored values read just before (`stored`: id → code, kind, unit), so only the name, the price
// when given and the active flag change. The file's unit or another letter case of its code
// never reach a stored article: a bar priced per metre costs six times as much.
Json impUpdatedArticle(const ImportRow &row, const std::string &company, const std::map<std::string, Json> &stored) {
    const std::string id = row.existingId->toStdString();
    const auto found = stored.find(id);
    // Takes the stored text when there is one and falls back to the file's when the id was not
    // found or the column is no text. A stored unit "bar" is therefore sent back as "bar" even if
    // the file says "m".
    const auto keep = [&](const char *key, const QString &fromFile) {
        if (found != stored.end()) {
            const auto value = found->second.find(key);
            if (value != found->second.end() && value->is_string()) return value->get<std::string>();
        }
        return fromFile.toStdString();
    };
    Json values{{"id", id},
                {"company_id", company},
                {"code", keep("code", row.code)},
                {"name", row.name.toStdString()},
                {"kind", keep("kind", row.kind)},
                {"unit", keep("unit", row.unit)},
                {"is_active", true}};
    // Left out entirely when the file has no price, so the request does not mention the column.
    // impRunOf makes sure that this holds for all rows of a batch alike.
    if (row.price) values["sell_price"] = *row.price;
    return values;
}

// Code, kind and unit of the stored articles that a run of updates reaches, by id.
QCoro::Task<std::map<std::string, Json>> impStoredKeys(std::vector<ImportRow> run, std::string company) {
    // Each row must have an existingId, which the caller ensures by asking only for runs of
    // updates. The parameters are taken by value because the coroutine outlives its waits. 250
    // rows make three requests of 100, 100 and 50 ids.
    std::map<std::string, Json> stored;
    constexpr std::size_t chunk = 100; // ids per request, so that the address stays short
    for (std::size_t start = 0; start < run.size(); start += chunk) {
        std::vector<Json> ids;
        for (std::size_t i = start; i < run.size() && i < start + chunk; ++i) ids.emplace_back(run[i].existingId->toStdString());
        const std::vector<Json> rows = co_await BackendClient::instance()
                                           .from(QStringLiteral("articles"))
                                           .select(QStringLiteral("id,code,kind,unit"))
                                           .eq(QStringLiteral("company_id"), company)
                                           .in(QStringLiteral("id"), ids)
                                           .list();
        // Ids the backend does not return are simply absent from the map; impUpdatedArticle then
        // uses the file's values for them.
        for (const Json &row : rows) stored[row.value("id", "")] = row;
    }
    co_return stored;
}

// The values for updating a single article by id. No insert is involved, so code, kind and unit
// can be left out and stay as stored. Setting is_active is what brings a switched-off article
// back.
Json impChange(const ImportRow &row) {
    Json values{{"name", row.name.toStdString()}};
    if (row.price) values["sell_price"] = *row.price;
    values["is_active"] = true;
    return values;
}

// Inserts many rows in one request and returns them as stored. The query builder is used only for
// its target, and the request itself is put together here to carry the Prefer header, which asks
// for the rows in the answer. The caller needs their new ids to attach costs.
QCoro::Task<std::vector<Json>> impInsertReturning(Json rows) {
    BackendRequest post;
    post.method = "POST";
    post.target = BackendClient::instance().from(QStringLiteral("articles")).select(QStringLiteral("*")).target();
    post.body = QByteArray::fromStdString(rows.dump());
    post.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    post.headers.append(qMakePair(QByteArray("Prefer"), QByteArray("return=representation")));
    const BackendResponse response = co_await BackendClient::instance().send(std::move(post));
    const Json answer = BackendClient::parseBody(response);
    // This is not a BackendError, so it passes through the handlers in write and ends the import
    // instead of starting the row-by-row attempt.
    if (!answer.is_array()) throw std::runtime_error("the backend did not answer the inserted rows");
    co_return std::vector<Json>(answer.begin(), answer.end());
}

// Costs live in their own table, keyed by article. That is why this runs after the articles are
// written: a new row has no id before. Rows without a cost or an id are passed over, and their
// stored costs remain untouched.
QCoro::Task<> impWriteCosts(std::vector<ImportRow> rows, std::string company) {
    Json costs = Json::array();
    for (const ImportRow &row : rows) {
        if (row.cost && row.existingId) {
            costs.push_back(Json{{"article_id", row.existingId->toStdString()}, {"cost_price", *row.cost}, {"company_id", company}});
        }
    }
    // Without this check a batch with no costs would still send a request with an empty list.
    if (costs.empty()) co_return;
    // The conflict column makes a second import replace the cost of an article instead of adding
    // another row for it.
    co_await BackendClient::instance().from(QStringLiteral("article_costs")).onConflict(QStringLiteral("article_id")).upsert(costs);
}

// The texts are given by position: Albanian, English, Serbian, German, Italian, French. A new text
// has to keep this order, as the position is all that ties it to a language.
QString impDoneText(const S &s, const ImportOutcome &o) {
    const QString a = QString::number(o.created);
    const QString b = QString::number(o.updated);
    return s.t(a + QStringLiteral(" u krijuan, ") + b + QStringLiteral(" u përditësuan."),
               a + QStringLiteral(" created, ") + b + QStringLiteral(" updated."),
               a + QStringLiteral(" kreirano, ") + b + QStringLiteral(" ažurirano."),
               a + QStringLiteral(" angelegt, ") + b + QStringLiteral(" aktualisiert."),
               a + QStringLiteral(" creati, ") + b + QStringLiteral(" aggiornati."),
               a + QStringLiteral(" créés, ") + b + QStringLiteral(" mis à jour."));
}

// Begins with a space because it is appended to impDoneText, as in "12 created, 3 updated.
// Stopped: 85 rows were not imported."
QString impStoppedText(const S &s, int left) {
    const QString n = QString::number(left);
    return s.t(QStringLiteral(" U ndal: ") + n + QStringLiteral(" rreshta nuk u importuan."),
               QStringLiteral(" Stopped: ") + n + QStringLiteral(" rows were not imported."),
               QStringLiteral(" Zaustavljeno: ") + n + QStringLiteral(" redova nije uvezeno."),
               QStringLiteral(" Gestoppt: ") + n + QStringLiteral(" Zeilen wurden nicht importiert."),
               QStringLiteral(" Interrotto: ") + n + QStringLiteral(" righe non sono state importate."),
               QStringLiteral(" Arrêté : ") + n + QStringLiteral(" lignes n'ont pas été importées."));
}

// Names the row by its place in the file and its code, so that the user can find it. It is called
// only once refusedLine is set; the 0 is merely a filler for the optional.
QString impRefusedText(const S &s, const ImportOutcome &o) {
    const QString k = QString::number(o.refusedLine.value_or(0));
    const QString code = QStringLiteral(" (") + o.refusedCode + QStringLiteral(")");
    return s.t(QStringLiteral("Rreshti ") + k + code + QStringLiteral(" u refuzua: ") + o.refusal +
                   QStringLiteral(" Rreshtat pas tij nuk u importuan."),
               QStringLiteral("Row ") + k + code + QStringLiteral(" was refused: ") + o.refusal +
                   QStringLiteral(" The rows after it were not imported."),
               QStringLiteral("Red ") + k + code + QStringLiteral(" je odbijen: ") + o.refusal +
                   QStringLiteral(" Redovi posle njega nisu uvezeni."),
               QStringLiteral("Zeile ") + k + code + QStringLiteral(" wurde abgelehnt: ") + o.refusal +
                   QStringLiteral(" Die Zeilen danach wurden nicht importiert."),
               QStringLiteral("La riga ") + k + code + QStringLiteral(" è stata rifiutata: ") + o.refusal +
                   QStringLiteral(" Le righe successive non sono state importate."),
               QStringLiteral("La ligne ") + k + code + QStringLiteral(" a été refusée : ") + o.refusal +
                   QStringLiteral(" Les lignes suivantes n'ont pas été importées."));
}

// The confirmation: title, counts, the first 8 rows and how many more; true for "Import".
QCoro::Task<bool> impConfirm(QPointer<QWidget> context, std::vector<ImportRow> rows) {
    // The dialog needs a living parent, and the widget may be gone by the time this starts. The
    // caller then sees the same answer as for a cancelled dialog.
    if (!context) co_return false;
    const S s = StringsX::s(context);
    // Rows without an id are new, and the rest follow by subtraction, so the two numbers always
    // add up to the count in the title. This requires that switched-off articles have been looked
    // up before.
    int fresh = 0;
    for (const ImportRow &row : rows) fresh += row.existingId ? 0 : 1;
    const QString n = QString::number(rows.size());
    const QString a = QString::number(fresh);
    const QString b = QString::number(static_cast<int>(rows.size()) - fresh);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("importConfirm"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *counts = new VLabel(s.t(a + QStringLiteral(" të rinj, ") + b + QStringLiteral(" ekzistues (u përditësohet emri dhe çmimi)."),
                                  a + QStringLiteral(" new, ") + b + QStringLiteral(" existing (name and price are updated)."),
                                  a + QStringLiteral(" novih, ") + b + QStringLiteral(" postojećih (ažuriraju se naziv i cena).")),
                              VText::body, &VColors::textSecondary);
    counts->setObjectName(QStringLiteral("importCounts"));
    column->addWidget(counts);
    column->addSpacing(12);
    const std::size_t shown = std::min<std::size_t>(rows.size(), 8);
    for (std::size_t i = 0; i < shown; ++i) {
        const ImportRow &row = rows[i];
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("importRow-%1").arg(i));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 3, 0, 3);
        h->setSpacing(0);
        auto *code = new VLabel(row.code, VText::numS, &VColors::textSecondary);
        code->setMaxLines(1);
        code->setFixedWidth(90);
        h->addWidget(code);
        auto *name = new VLabel(row.name, VText::bodyS, &VColors::text);
        name->setMaxLines(1);
        // Ignoring the width hint keeps a long name from widening the dialog. The label takes the
        // space left between the fixed code column and the price instead.
        name->setSizePolicy(QSizePolicy::Ignored, name->sizePolicy().verticalPolicy());
        h->addWidget(name, 1);
        h->addWidget(new VLabel(row.price ? euro(*row.price) : QStringLiteral("–"), VText::num, &VColors::text));
        h->addSpacing(8);
        if (row.existingId) {
            h->addWidget(new VChip(s.t(QStringLiteral("përditësim"), QStringLiteral("update"), QStringLiteral("ažuriranje")),
                                   &VColors::info, &VColors::infoSoft));
        } else {
            h->addWidget(new VChip(s.t(QStringLiteral("i ri"), QStringLiteral("new"), QStringLiteral("novo")), &VColors::success,
                                   &VColors::successSoft));
        }
        column->addWidget(line);
    }
    // With 20 rows the list shows 8 and this line says 12 more; with 8 or fewer it is left out.
    if (rows.size() > 8) {
        const QString r = QString::number(rows.size() - 8);
        auto *more = new VLabel(s.t(QStringLiteral("… dhe ") + r + QStringLiteral(" të tjerë"),
                                    QStringLiteral("… and ") + r + QStringLiteral(" more"), QStringLiteral("… i još ") + r),
                                VText::bodyS, &VColors::textMuted);
        more->setObjectName(QStringLiteral("importMore"));
        column->addSpacing(4);
        column->addWidget(more);
    }
    auto *cancel = new VButton({.label = s.cancel(), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("importCancel"));
    // The button itself is handed over so that the dialog it sits in is the one closed, with false
    // as the answer for the waiting coroutine.
    cancel->setOnPressed([cancel] { popVDialog(cancel, false); });
    auto *go = new VButton({.label = s.t(QStringLiteral("Importo"), QStringLiteral("Import"), QStringLiteral("Uvezi")),
                            .kind = VButtonKind::accent});
    go->setObjectName(QStringLiteral("importGo"));
    go->setOnPressed([go] { popVDialog(go, true); });
    const QString title = s.t(QStringLiteral("Importo ") + n + QStringLiteral(" artikuj"), QStringLiteral("Import ") + n +
                                                                                              QStringLiteral(" articles"),
                              QStringLiteral("Uvezi ") + n + QStringLiteral(" artikala"));
    std::vector<QWidget *> actions{cancel, go};
    const std::optional<bool> answer = co_await showVDialog<bool>(context, body, title, std::move(actions));
    // A dialog closed without either button carries no answer and counts as a refusal, so nothing
    // is written without a press on "Import".
    co_return answer.value_or(false);
}

// The progress dialog stays open on its own; nobody awaits its closing. The dialog takes the
// body at once, and nothing is touched after it closes, so the frame holds no guards.
QCoro::Task<> impShowProgress(const QWidget *context, QWidget *body, QString title, QString closeLabel, QWidget *stop) {
    // Close only shuts the dialog. The import runs on without it, and stopping is the job of the
    // other button.
    auto *close = new VButton({.label = std::move(closeLabel), .kind = VButtonKind::secondary});
    close->setObjectName(QStringLiteral("importClose"));
    close->setOnPressed([close] { popVDialog(close, true); });
    std::vector<QWidget *> actions{stop, close};
    (void)co_await showVDialog<bool>(context, body, std::move(title), std::move(actions));
}

} // namespace

// The common form for comparing headers, kinds and units: trimmed, in lower case and without ".",
// "_" and ":". " Njësia: " becomes "njësia". Accents stay, which is why the alias tables list
// spellings with and without them.
QString ArticleImport::_norm(const QString &text) {
    // Latin letters, the common case, in one pass; anything else (and the dotted capital I, whose
    // small form is two characters) through Qt's full case mapping.
    const bool latin = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x250 && c.unicode() != 0x130; });
    if (latin) {
        const QStringView kept = QStringView(text).trimmed();
        // The buffer starts uninitialized at the full trimmed length, which is enough since a
        // character here becomes one character or none. Cutting it to the written length
        // afterwards removes the unfilled tail.
        QString out(kept.size(), Qt::Uninitialized);
        QChar *at = out.data();
        for (const QChar c : kept) {
            if (c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char(':')) continue;
            const char16_t u = c.unicode();
            *at++ = u < 128 ? QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toLower();
        }
        out.truncate(at - out.constData());
        return out;
    }
    QString out = text.toLower().trimmed();
    // These three marks must stay the same as those skipped in the fast branch, or equal texts
    // would compare differently depending on their alphabet.
    out.remove(QLatin1Char('.'));
    out.remove(QLatin1Char('_'));
    out.remove(QLatin1Char(':'));
    return out;
}

// Reads a price or cost in either decimal style and ignores currency signs and spaces. A text
// without digits or marks, such as an empty cell, gives no value rather than 0, and that
// difference decides whether a stored price is overwritten.
std::optional<double> ArticleImport::_num(const QString &text) {
    // Only ASCII digits and the three marks are kept, so the number is read as plain ASCII: a
    // price list asks this twice per line, and reading through QString costs a third of the mapping.
    std::string kept;
    kept.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u',' || u == u'.' || u == u'-') kept += static_cast<char>(u);
    }
    if (kept.empty()) return std::nullopt;
    const auto lastDot = kept.rfind('.');
    const auto lastComma = kept.rfind(',');
    // When both marks occur, the later one is the decimal mark and the other one groups thousands.
    // "1.234,50 €" loses the dot and gives 1234.5, and "1,234.50" loses the comma and gives the
    // same. A single kind of mark is taken as decimal, so "7,80" is 7.8.
    if (lastDot != std::string::npos && lastComma != std::string::npos) {
        std::erase(kept, lastDot > lastComma ? ',' : '.');
    }
    std::replace(kept.begin(), kept.end(), ',', '.');
    double value = 0;
    const char *const end = kept.data() + kept.size();
    const auto [stop, error] = std::from_chars(kept.data(), end, value);
    // The whole text must be used up. "5-6" stops at the second character and "1.234.567" at its
    // second dot, and both give no value instead of a wrong number.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Turns the rows of a file into import rows without touching the backend. An outcome is set only
// when there is nothing to import: "header" if no heading was found, "empty" if no usable line
// follows it. The caller picks its message by these words.
ArticleImport::Mapped ArticleImport::mapRows(const SheetRows &rows, const Catalog &catalog) {
    const ImpAliases &headers = impHeaderAliases();
    std::optional<std::size_t> headerRow;
    std::map<std::string, std::size_t> columns;
    // Price lists often begin with a title or address lines, so the heading may stand anywhere in
    // the first 15 rows. The search ends at the first row that qualifies.
    for (std::size_t r = 0; r < rows.size() && r < 15 && !headerRow; ++r) {
        std::map<std::string, std::size_t> found;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const QString cell = _norm(rows[r][c]);
            if (cell.isEmpty()) continue;
            for (const auto &[key, aliases] : headers) {
                // The first matching column wins: with two columns headed "Kodi", the left one is
                // read.
                if (!found.count(key) && impNamed(aliases, cell)) found[key] = c;
            }
        }
        // Code and name must be found in the same row; the other columns are optional and read as
        // empty texts when absent.
        if (found.count("code") && found.count("name")) {
            headerRow = r;
            columns = std::move(found);
        }
    }
    if (!headerRow) return {.rows = {}, .outcome = QStringLiteral("header")};

    // Keyed by the lower-case code, so "p70-r" in the file finds the stored "P70-R" and updates it
    // instead of adding a second article.
    std::map<QString, const CatalogArticle *> existing;
    for (const CatalogArticle &article : catalog.articles()) {
        existing[QString::fromStdString(article.code).toLower()] = &article;
    }
    // The header's column of each key, -1 for none: looked up once, read for every line.
    std::array<long, 6> at{};
    // The positions in this list are the numbers passed to cell() below: 0 is the code, 5 the
    // cost. A change of order has to be made in both places.
    const char *const keys[6] = {"code", "name", "kind", "unit", "price", "cost"};
    for (std::size_t k = 0; k < 6; ++k) {
        const auto found = columns.find(keys[k]);
        at[k] = found != columns.end() ? static_cast<long>(found->second) : -1;
    }
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(rows.size()));
    Mapped mapped;
    mapped.rows.reserve(rows.size());
    for (std::size_t r = *headerRow + 1; r < rows.size(); ++r) {
        const std::vector<QString> &line = rows[r];
        const auto cell = [&](std::size_t key) {
            // A line may be shorter than the heading when its last cells are blank, so the column
            // is checked against the length of each line.
            return at[key] >= 0 && static_cast<std::size_t>(at[key]) < line.size() ? line[static_cast<std::size_t>(at[key])]
                                                                                    : QString();
        };
        ImportRow row;
        row.code = cell(0).trimmed();
        row.name = cell(1).trimmed();
        // Lines without a code or name, such as blank lines, section titles or totals, are passed
        // over silently and not reported as errors.
        if (row.code.isEmpty() || row.name.isEmpty()) continue;
        const QString lower = row.code.toLower();
        // The first line of a code wins and later ones are dropped, also in another letter case.
        // This keeps one article from being matched twice and written twice.
        if (seen.contains(lower)) continue;
        seen.insert(lower);
        const auto match = existing.find(lower);
        const CatalogArticle *article = match != existing.end() ? match->second : nullptr;
        if (article != nullptr) row.existingId = QString::fromStdString(article->id);
        // The kind of an existing article is kept whatever the file says; only a new one is
        // classified by its texts.
        row.kind = article != nullptr ? QString::fromStdString(article->kind) : impKind(cell(2), row.name);
        const auto unit = impUnit(cell(3));
        row.unit = unit ? *unit : article != nullptr ? QString::fromStdString(article->unit) : QStringLiteral("pcs");
        // Both stay unset when the cell is blank or unreadable. An update then leaves the stored
        // value alone, while a new article starts with a price of 0.
        row.price = _num(cell(4));
        row.cost = _num(cell(5));
        row.line = static_cast<int>(r) + 1;
        mapped.rows.push_back(std::move(row));
    }
    if (mapped.rows.empty()) mapped.outcome = QStringLiteral("empty");
    return mapped;
}

// Looks up which of the codes belong to switched-off articles of this company, in requests of 100
// codes. The result is keyed by the code as stored, and the caller searches it with the code as
// written in the file.
QCoro::Task<std::map<QString, Json>> ArticleImport::inactiveCodes(Repo repo, std::vector<QString> codes) {
    std::map<QString, Json> found;
    constexpr std::size_t chunk = 100;
    for (std::size_t start = 0; start < codes.size(); start += chunk) {
        std::vector<Json> values;
        for (std::size_t i = start; i < codes.size() && i < start + chunk; ++i) values.emplace_back(codes[i].toStdString());
        const std::vector<Json> rows = co_await BackendClient::instance()
                                           .from(QStringLiteral("articles"))
                                           .select(QStringLiteral("id,code,kind,unit"))
                                           .eq(QStringLiteral("company_id"), repo.companyId().toStdString())
                                           .eq(QStringLiteral("is_active"), false)
                                           .in(QStringLiteral("code"), values)
                                           .list();
        for (const Json &row : rows) {
            found[QString::fromStdString(row.value("code", ""))] = row;
        }
    }
    co_return found;
}

// Writes the rows in file order, batch by batch, and drops to single rows when the backend refuses
// a batch, to find out which row was at fault. Counts go into the shared outcome as they happen,
// so that the caller can still report them if this throws. A refused row ends the import; rows
// already written stay.
QCoro::Task<ImportOutcome> ArticleImport::write(Repo repo, std::vector<ImportRow> rows, bool costs, Progress progress,
                                                std::shared_ptr<ImportOutcome> outcome) {
    const std::string company = repo.companyId().toStdString();
    const int total = static_cast<int>(rows.size());
    int done = 0;
    std::size_t start = 0;
    // The stop flag is set by the button while this coroutine waits for the backend. A request
    // already sent is finished and counted before the flag is seen.
    while (start < rows.size() && !outcome->stop) {
        // A run of rows written the same way, in file order.
        const ImpRun kind = impRunOf(rows[start]);
        // The run ends where the kind of write changes or the batch is full. New, new, update, new
        // makes three runs, and so three writes. It holds at least the first row, so the outer
        // loop advances.
        std::size_t end = start;
        while (end < rows.size() && end - start < kBatch && impRunOf(rows[end]) == kind) ++end;
        std::vector<ImportRow> run(rows.begin() + static_cast<std::ptrdiff_t>(start), rows.begin() + static_cast<std::ptrdiff_t>(end));
        // The language does not allow co_await inside a catch block. The handler therefore only
        // notes the refusal, and the single-row attempt follows after it.
        std::optional<BackendError> refused;
        try {
            std::map<std::string, Json> stored;
            // Only updates send stored columns back, so a run of new articles saves this request.
            if (kind != ImpRun::created) stored = co_await impStoredKeys(run, company);
            Json body = Json::array();
            for (const ImportRow &row : run) {
                body.push_back(kind == ImpRun::created ? impNewArticle(row, company) : impUpdatedArticle(row, company, stored));
            }
            if (kind == ImpRun::created) {
                const std::vector<Json> stored = co_await impInsertReturning(std::move(body));
                std::map<QString, QString> ids;
                // New ids are matched by code and not by position, so the order of the rows in the
                // answer does not matter. A row whose code is not found stays without an id and
                // gets no cost.
                for (const Json &row : stored) ids[QString::fromStdString(row.value("code", ""))] = QString::fromStdString(row.value("id", ""));
                for (ImportRow &row : run) {
                    const auto id = ids.find(row.code);
                    if (id != ids.end()) row.existingId = id->second;
                }
                outcome->created += static_cast<int>(run.size());
            } else {
                co_await BackendClient::instance().from(QStringLiteral("articles")).onConflict(QStringLiteral("id")).upsert(body);
                outcome->updated += static_cast<int>(run.size());
            }
        } catch (const BackendError &error) {
            // Only a refusal says something about the rows themselves. Any other failure would
            // likely hit single rows as well, so it leaves at once, with the counts of the earlier
            // batches kept in the outcome.
            if (!error.isRefusal()) throw;
            refused = error;
        }
        if (refused) {
            // The batch was refused whole: row by row up to the refused one.
            std::vector<ImportRow> written;
            std::optional<BackendError> failure;
            for (ImportRow &row : run) {
                // Checked per row as well, since a large batch written singly takes many requests.
                // The rows written up to here still get their costs below.
                if (outcome->stop) break;
                try {
                    if (kind == ImpRun::created) {
                        const Json stored = co_await repo.insert(QStringLiteral("articles"), impNewArticle(row, company));
                        // The new id is noted on the row because impWriteCosts skips rows without
                        // one.
                        row.existingId = QString::fromStdString(stored.value("id", ""));
                        ++outcome->created;
                    } else {
                        co_await repo.update(QStringLiteral("articles"), *row.existingId, impChange(row));
                        ++outcome->updated;
                    }
                } catch (const BackendError &error) {
                    if (!error.isRefusal()) throw;
                    failure = error;
                }
                if (failure) {
                    // Stored in the shared outcome before anything is thrown: the exception
                    // carries only the message, while the summary also needs the line and the
                    // code.
                    outcome->refusedLine = row.line;
                    outcome->refusedCode = row.code;
                    outcome->refusal = failure->message();
                    break;
                }
                written.push_back(row);
                // The counter moves only when someone is listening, which is enough, as it serves
                // the progress display alone. The totals are kept in the outcome.
                if (progress) progress(++done, total);
            }
            // The costs come before the throw. If the 31st row of a run is refused, the 30 before
            // it are already stored and should not be left without their costs.
            if (costs) co_await impWriteCosts(written, company);
            if (failure) throw *failure;
            // Reached when no single row was refused, or after a stop. In the first case the
            // import goes on with the next run, in the second the loop condition ends it.
            start = end;
            continue;
        }
        done += static_cast<int>(run.size());
        if (progress) progress(done, total);
        // Costs follow their batch directly, so an interruption later on does not leave earlier
        // batches without them.
        if (costs) co_await impWriteCosts(run, company);
        start = end;
    }
    co_return *outcome;
}

// The whole import as the user sees it, from the file picker to the summary. It returns true when
// at least one article was written, which tells the caller to reload. Read errors and unusable
// files end in a toast, while a failure during writing is shown in the progress dialog and then
// thrown on.
QCoro::Task<bool> ArticleImport::importArticles(QPointer<QWidget> context, std::shared_ptr<const Catalog> catalog,
                                                bool costs, Repo repo) {
    if (!context) co_return false;
    QStringList types{QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("txt")};
    const std::optional<PickedFile> file = co_await FilePicker::pick(std::move(types));
    // A cancelled picker, an empty file and a page closed in the meantime all end quietly. The
    // widget is tested again after later waits too, because it can be destroyed during any of
    // them.
    if (!file || file->bytes.isEmpty() || !context) co_return false;
    const S s = StringsX::s(context);

    Mapped mapped;
    try {
        const qsizetype dot = file->name.lastIndexOf(QLatin1Char('.'));
        // The extension alone decides, in any letter case: "Prices.XLSX" is opened as a workbook,
        // and a name without a dot is read as delimited text.
        const bool workbook = dot >= 0 && file->name.mid(dot + 1).toLower() == QLatin1String("xlsx");
        mapped = mapRows(workbook ? readXlsx(file->bytes) : readCsv(file->bytes), *catalog);
    } catch (const std::exception &error) {
        // The technical reason goes to the log only, while the user gets a general text. Catching
        // here covers both readers and the mapping, so no half-read list goes further.
        qWarning().noquote() << "IMPORT_ERROR: " + QString::fromUtf8(error.what());
        mapped = {.rows = {}, .outcome = QStringLiteral("read")};
    }
    if (mapped.outcome) {
        QString text;
        if (*mapped.outcome == QLatin1String("header")) {
            text = s.t(QStringLiteral("Nuk u gjetën kolonat \"Kodi\" dhe \"Emri\". Shkarkoni shabllonin për shembull."),
                       QStringLiteral("Columns \"Code\" and \"Name\" were not found. Download the template for an example."),
                       QStringLiteral("Kolone \"Šifra\" i \"Naziv\" nisu pronađene. Preuzmite šablon kao primer."));
        } else if (*mapped.outcome == QLatin1String("empty")) {
            text = s.t(QStringLiteral("Skedari nuk ka rreshta me kod dhe emër."),
                       QStringLiteral("The file has no rows with a code and a name."),
                       QStringLiteral("Fajl nema redove sa šifrom i nazivom."));
        } else {
            text = s.t(QStringLiteral("Skedari nuk u lexua. Përdorni .xlsx ose .csv."),
                       QStringLiteral("The file could not be read. Use .xlsx or .csv."),
                       QStringLiteral("Fajl nije pročitan. Koristite .xlsx ili .csv."));
        }
        showVToast(context, text, true);
        co_return false;
    }

    // Codes of switched-off articles are revived rather than inserted a second time.
    std::vector<QString> newCodes;
    // Only codes the catalog did not match are asked for, so a list of known articles needs no
    // request here.
    for (const ImportRow &row : mapped.rows) {
        if (!row.existingId) newCodes.push_back(row.code);
    }
    if (!newCodes.empty()) {
        const std::map<QString, Json> inactive = co_await inactiveCodes(repo, newCodes);
        for (ImportRow &row : mapped.rows) {
            // Setting the id here turns an insert into an update before the confirmation counts
            // the rows, so the dialog shows a revived article as an existing one.
            const auto found = row.existingId ? inactive.end() : inactive.find(row.code);
            if (found == inactive.end()) continue;
            // A revived article keeps its kind and unit, as any existing one does.
            row.existingId = QString::fromStdString(found->second.value("id", ""));
            const Json &stored = found->second;
            if (stored.contains("kind") && stored["kind"].is_string()) row.kind = QString::fromStdString(stored["kind"].get<std::string>());
            if (stored.contains("unit") && stored["unit"].is_string()) row.unit = QString::fromStdString(stored["unit"].get<std::string>());
        }
    }
    if (!context) co_return false;
    if (!co_await impConfirm(context, mapped.rows)) co_return false;
    if (!context) co_return false;

    const QString title = s.t(QStringLiteral("Po importohen artikujt"), QStringLiteral("Importing articles"),
                              QStringLiteral("Uvoz artikala"), QStringLiteral("Artikel werden importiert"),
                              QStringLiteral("Importazione articoli"), QStringLiteral("Importation des articles"));
    // Taken before the rows are moved into write, after which their number could no longer be read
    // from this list.
    const int total = static_cast<int>(mapped.rows.size());
    // Guarded pointers, because the widgets go into a dialog that the user may close while the
    // import is still running.
    QPointer<ImportProgress> progress = new ImportProgress(total);
    // Shared ownership, since the button's handler and the writer hold it as well, and the handler
    // may exist longer than this coroutine.
    auto outcome = std::make_shared<ImportOutcome>();
    // A long list can be stopped: the rows written so far stay.
    QPointer<VButton> stop = new VButton({.label = s.t(QStringLiteral("Ndalo"), QStringLiteral("Stop"), QStringLiteral("Zaustavi"),
                                                       QStringLiteral("Stoppen"), QStringLiteral("Interrompi"),
                                                       QStringLiteral("Arrêter")),
                                          .kind = VButtonKind::ghost});
    stop->setObjectName(QStringLiteral("importStop"));
    stop->setOnPressed([outcome, stop] {
        // This only asks for the end: write looks at the flag before its next batch or row. The
        // busy state shows that the press was taken.
        outcome->stop = true;
        if (stop) stop->setBusy(true);
    });
    // Deliberately not awaited. The task starts running at the call and opens the dialog, and
    // control comes back here at its first wait, so writing goes on while the dialog is open.
    impShowProgress(context.data(), progress.data(), title, s.close(), stop.data());
    // Made before the await: a lambda made inside an awaited expression is destroyed twice by
    // this compiler.
    Progress report = [progress](int done, int total) {
        // After the dialog is closed the reports go nowhere, and the import carries on.
        if (progress) progress->setDone(done, total);
    };
    try {
        co_await write(repo, std::move(mapped.rows), costs, std::move(report), outcome);
    } catch (...) {
        if (stop) stop->hide();
        // Shows what was written before the failure. The second text is filled only for a refused
        // row; for other failures it stays empty and the rethrown error has to tell the rest.
        if (progress) progress->finish(impDoneText(s, *outcome), outcome->refusedLine ? impRefusedText(s, *outcome) : QString());
        throw;
    }
    if (stop) stop->hide();
    const int written = outcome->created + outcome->updated;
    QString summary = impDoneText(s, *outcome);
    // The difference is what a stop left undone: with 100 rows and 60 written, the summary adds
    // that 40 were not imported. After a full run nothing is added.
    if (written < total) summary += impStoppedText(s, total - written);
    if (progress) progress->finish(summary, QString());
    // Stopped before the first row: nothing changed, nothing to reload.
    co_return written > 0;
}

// An example file that this import can read back. The semicolon leaves commas free for decimals,
// so "7,80" needs no quotes. Through readCsv and mapRows the first line becomes code "P70-R", kind
// "frame", unit "m", price 7.8 and cost 4.9. The byte-order mark lets spreadsheet programs
// recognize UTF-8 and show "ë" and "Ç" correctly. A change to the headings has to stay within the
// header aliases.
QByteArray ArticleImport::importTemplate() {
    const QString text = QStringLiteral("\uFEFF"
                                        "Kodi;Emri;Lloji;Njësia;Çmimi;Kosto\r\n"
                                        "P70-R;Rama PVC 70;frame;m;7,80;4,90\r\n"
                                        "DOR-01;Dorezë dritareje e bardhë;handle;copë;9,00;4,20\r\n"
                                        "ROL-ALU;Roletë e jashtme alumini;shutter;m2;95,00;61,00\r\n");
    return text.toUtf8();
}

QCoro::Task<> ArticleImport::downloadImportTemplate() {
    // Offered as ".csv", which importArticles reads as delimited text when the filled-in file
    // comes back.
    co_await saveFile(importTemplate(), QStringLiteral("tesmaro-artikujt.csv"));
}

} // namespace tesmaro
