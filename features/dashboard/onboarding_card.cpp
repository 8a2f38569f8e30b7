/*
 * Shows a company's set-up checklist and stores what the user ticks off. The first show starts
 * _load(), which reads the stored marks and a few facts from the backend; rebuild() then makes the
 * whole card from that state. A step is done through a stored mark or through a fact, and the card
 * disappears once it is hidden or no step is open. A tick and the Hide button both go through
 * _mark(), which changes the local copy, rebuilds and only then writes, so the screen does not
 * wait for the network.
 */
#include "features/dashboard/onboarding_card.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/backend/backend_client.h"
#include "features/dashboard/step_row.h"
#include "l10n/strings_scope.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_text_button.h"
#include "shared/v_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace tesmaro {
namespace {

constexpr int kCardRadius = 10;
constexpr int kPadding = 20;
constexpr int kGapAbove = 16;
constexpr int kBarHeight = 4;
constexpr int kBarRadius = 2;

// A read that ends with its rows, or none when it failed: the card waits for all four reads
// whatever each of them ends with.
template <typename T>
QCoro::Task<std::optional<T>> settled(QCoro::Task<T> task) {
    // _load() awaits its tasks one by one, so an exception from the first would end it before it
    // had looked at the others. An empty optional lets it carry on and judge all the results
    // together.
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> runCardAction(std::function<QCoro::Task<>()> action) {
    // The tap handler drops the task, so a failure has to end in here. `action` is held by value
    // in the coroutine and so outlives the row that was tapped, should a rebuild delete it.
    if (!action) co_return;
    try {
        co_await action();
    } catch (const std::exception &) {
    }
}

bool isBlank(const Json &row, const char *key) {
    // A missing key, a null, a value that is not a string and a string of spaces all count as
    // blank. The type is tested before get<std::string>(), which would throw on a null.
    const auto found = row.find(key);
    return found == row.end() || !found->is_string() ||
           QString::fromStdString(found->get<std::string>()).trimmed().isEmpty();
}

// Done steps over all steps, in the accent colour on the sunken track.
class ProgressBar : public QWidget {
public:
    // The share is kept within 0 to 1, so the accent part cannot run past the track.
    ProgressBar(double share, QWidget *parent) : QWidget(parent), _share(std::clamp(share, 0.0, 1.0)) {
        setFixedHeight(kBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] double share() const { return _share; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), kBarRadius, p.sunken);
        // At 0 only the track is drawn. A share of 0.375 on a 400 px bar gives 150 px of accent.
        if (_share > 0) {
            VPaint::box(painter, QRectF(0, 0, width() * _share, height()), kBarRadius, p.accent);
        }
    }

private:
    double _share;
};

} // namespace

OnboardingCard::OnboardingCard(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    // The layout stays empty until rebuild() adds a frame, so the card takes no height while its
    // data is being read.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

// Makes the list anew from the config and the loaded facts on each call. The order matters,
// because rebuild() presents the first open step as the current one. Each key is also the name of
// its mark in the stored JSON: renaming a key loses the marks saved under the old one, and
// "hidden" is already taken by the card itself.
std::vector<_Step> OnboardingCard::steps() const {
    // Reading the language registers the card for its changes, hence the cast.
    const S s = StringsX::s(const_cast<OnboardingCard *>(this));
    // Without a tab callback the step gets an empty action, not a handler that would call an empty
    // function.
    const auto tab = [onCatalogTab = _config.onCatalogTab](int index) -> std::function<void()> {
        if (!onCatalogTab) return {};
        return [onCatalogTab, index] { onCatalogTab(index); };
    };
    const auto t = [&s](const char *sq, const char *en, const char *sr) {
        return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
    };
    const QString openArticles = t("Hape artikujt", "Open articles", "Otvori artikle");

    std::vector<_Step> list;
    // `autoDone` is either true or unset, not false: unset leaves the decision to the user's own
    // mark. For this step the fact needs an address, a phone number and a logo.
    list.push_back({.key = QStringLiteral("company"),
                    .title = t("Të dhënat e kompanisë", "Company details", "Podaci firme"),
                    .body = t("Adresa, telefoni, NUI, llogaritë bankare, logoja, nënshkrimi dhe vula. Dalin në çdo "
                              "ofertë dhe faturë.",
                              "Address, phone, business number, bank accounts, logo, signature and stamp. They print "
                              "on every quote and invoice.",
                              "Adresa, telefon, PIB, računi, logo, potpis i pečat. Pojavljuju se na svakoj ponudi i "
                              "fakturi."),
                    .button = t("Plotëso", "Fill in", "Popuni"),
                    .action = tab(5),
                    .autoDone = _companyComplete ? std::optional<bool>(true) : std::nullopt});
    // From here to the shutters the steps carry no fact, so only the user's tick completes them.
    list.push_back({.key = QStringLiteral("systems"),
                    .title = t("Sistemet e profileve", "Profile systems", "Sistemi profila"),
                    .body = t("Shtoni sistemet që punoni (p.sh. Salamander 82) me masat e ramës, krahut dhe "
                              "mbajtëses nga katalogu teknik, dhe fotot e profilit për ofertë.",
                              "Add the systems you work with (e.g. Salamander 82) with frame, sash and mullion sizes "
                              "from the technical catalogue, and the profile photos for quotes.",
                              "Dodajte sisteme (npr. Salamander 82) sa merama rama, krila i prečke i slikama profila."),
                    .button = t("Hape sistemet", "Open systems", "Otvori sisteme"),
                    .action = tab(3)});
    list.push_back({.key = QStringLiteral("articles"),
                    .title = t("Profilet dhe çmimet", "Profiles and prices", "Profili i cene"),
                    .body = t("Vendosni çmimet tuaja për profilet, armaturën, okovat dhe dorezat. Mund ta ngarkoni "
                              "listën e furnitorit nga Excel me butonin \"Importo\".",
                              "Put in your prices for profiles, steel, hardware and handles. You can load your "
                              "supplier's price list from Excel with \"Import\".",
                              "Unesite svoje cene za profile, okove i ručke. Cenovnik možete uvesti iz Excela."),
                    .button = openArticles,
                    .action = tab(0)});
    list.push_back({.key = QStringLiteral("glass"),
                    .title = t("Xhami", "Glass", "Staklo"),
                    .body = t("Çmimi për m² i çdo xhami. Shënoni me ★ ata që përdorni më shpesh, dalin të parët.",
                              "Price per m² for each glass. Star ★ the ones you use most, they come first.",
                              "Cena po m² za svako staklo. Označite ★ najčešća."),
                    .button = t("Hape xhamin", "Open glass", "Otvori staklo"),
                    .action = tab(1)});
    list.push_back({.key = QStringLiteral("colors"),
                    .title = t("Ngjyrat", "Colours", "Boje"),
                    .body = t("Ngjyrat dhe foliet që ofroni, me shtesën në çmim (%) për secilën.",
                              "The colours and foils you offer, with the price surcharge (%) of each.",
                              "Boje i folije sa doplatom (%)."),
                    .button = t("Hape ngjyrat", "Open colours", "Otvori boje"),
                    .action = tab(2)});
    // Opens the same tab as the articles step, but has its own key and is ticked off separately.
    list.push_back({.key = QStringLiteral("shutters"),
                    .title = t("Roletat dhe shtesat", "Shutters and add-ons", "Roletne i dodaci"),
                    .body = t("Roletat (për m²), motori, telekomanda, mizoret, pragjet dhe profilet shtesë, me "
                              "çmimet tuaja.",
                              "Shutters (per m²), motor, remote, insect screens, sills and extension profiles, with "
                              "your prices.",
                              "Roletne, motor, komarnici, klupice i proširenja sa vašim cenama."),
                    .button = openArticles,
                    .action = tab(0)});
    // The list has 8 steps with the team and 7 without it. The subtitle and the progress bar take
    // their total from the list, so they follow by themselves.
    if (_config.onTeam) {
        list.push_back({.key = QStringLiteral("team"),
                        .title = t("Ekipi", "Team", "Tim"),
                        .body = t("Ftoni punëtorët: shitësit, prodhimin, matësit në terren dhe kontabilistin. "
                                  "Secili sheh vetëm atë që i duhet.",
                                  "Invite your staff: sales, production, field measurers and the accountant. Each "
                                  "sees only what they need.",
                                  "Pozovite radnike: prodaju, proizvodnju, teren i računovođu."),
                        .button = t("Fto punëtor", "Invite", "Pozovi"),
                        .action = _config.onTeam,
                        .autoDone = _teamMade ? std::optional<bool>(true) : std::nullopt});
    }
    std::function<void()> newQuote;
    // Without `onNewQuote` the step is still listed, but its action stays empty.
    if (_config.onNewQuote) newQuote = [onNewQuote = _config.onNewQuote] { runCardAction(onNewQuote); };
    list.push_back({.key = QStringLiteral("quote"),
                    .title = t("Oferta e parë", "First quote", "Prva ponuda"),
                    .body = t("Bëni një ofertë: vizatoni dritaren ose ngarkoni foton e skicës ose një PDF me \"Foto / "
                              "PDF\". Kontrolloni çmimin dhe PDF-në.",
                              "Make a quote: draw the window or photograph your sketch with \"From a photo\". Check "
                              "the price and the PDF.",
                              "Napravite ponudu: nacrtajte prozor ili slikajte skicu."),
                    .button = t("Ofertë e re", "New quote", "Nova ponuda"),
                    .action = newQuote,
                    .autoDone = _quoteMade ? std::optional<bool>(true) : std::nullopt});
    return list;
}

bool OnboardingCard::done(const _Step &step) const {
    // A fact wins over the stored mark, so a stored false cannot reopen a step that the data shows
    // as done.
    if (step.autoDone.value_or(false)) return true;
    if (!_onboarding || !_onboarding->is_object()) return false;
    const auto found = _onboarding->find(step.key.toStdString());
    // Only a real boolean true counts; a stored 1 or "true" leaves the step open.
    return found != _onboarding->end() && found->is_boolean() && found->get<bool>();
}

bool OnboardingCard::showing() const {
    // Nothing shows before the load has ended, so the card does not flash up for a company that
    // has hidden it.
    if (!_onboarding) return false;
    const auto hidden = _onboarding->find("hidden");
    if (hidden != _onboarding->end() && hidden->is_boolean() && hidden->get<bool>()) return false;
    const std::vector<_Step> list = steps();
    // Ticking the last open step therefore removes the card at the next rebuild, without "hidden"
    // being written.
    return !std::all_of(list.begin(), list.end(), [this](const _Step &step) { return done(step); });
}

void OnboardingCard::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events come again whenever the card returns to the screen; the flag limits the read to
    // the first one.
    if (!_loadStarted) {
        _loadStarted = true;
        _load();
    }
}

void OnboardingCard::changeEvent(QEvent *event) {
    // Safe before the load has ended as well: showing() is false then, and the rebuild leaves the
    // card empty.
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

QCoro::Task<> OnboardingCard::_load() {
    // The card can be deleted while the reads are under way, for instance when the page rebuilds
    // its content. This guarded pointer tells the code after the awaits whether it still exists.
    QPointer self(this);
    const BackendClient &client = BackendClient::instance();
    const std::string companyId = _config.companyId.toStdString();
    // All four start at once; each is awaited in turn.
    auto company = settled(client.from(QStringLiteral("companies"))
                               .select(QStringLiteral("onboarding, address, phone"))
                               .eq(QStringLiteral("id"), companyId)
                               .single());
    // One row is enough to know that a quote exists.
    auto quotes = settled(client.from(QStringLiteral("quotes"))
                              .select(QStringLiteral("id"))
                              .eq(QStringLiteral("company_id"), companyId)
                              .limit(1)
                              .list());
    // Two rows are enough, since the team step only asks whether there is more than one member.
    auto members = settled(client.from(QStringLiteral("memberships"))
                               .select(QStringLiteral("user_id"))
                               .eq(QStringLiteral("company_id"), companyId)
                               .limit(2)
                               .list());
    auto logos = settled(client.from(QStringLiteral("company_assets"))
                             .select(QStringLiteral("kind"))
                             .eq(QStringLiteral("company_id"), companyId)
                             .eq(QStringLiteral("kind"), "logo")
                             .list());
    const std::optional<Json> row = co_await std::move(company);
    const std::optional<std::vector<Json>> quoteRows = co_await std::move(quotes);
    const std::optional<std::vector<Json>> memberRows = co_await std::move(members);
    const std::optional<std::vector<Json>> logoRows = co_await std::move(logos);
    // No member may be touched before this test, because the awaits above may have outlasted the
    // card.
    if (!self) co_return;

    Json unreadable = Json::object();
    unreadable["hidden"] = true;
    // One failed read is enough to hide the card: without that fact, a finished step could appear
    // as open.
    if (!row || !quoteRows || !memberRows || !logoRows || !row->is_object()) {
        // Shown hidden for this view only; nothing is written.
        _onboarding = unreadable;
        rebuild();
        co_return;
    }
    const auto stored = row->find("onboarding");
    // No stored value means that nothing has been marked yet, so the checklist starts with just
    // the facts.
    if (stored == row->end() || stored->is_null()) {
        _onboarding = Json::object();
    } else if (stored->is_object()) {
        _onboarding = *stored;
    } else {
        // A stored value of another type hides the card, and with it the controls that would write
        // over that value.
        _onboarding = unreadable;
    }
    _companyComplete = !isBlank(*row, "address") && !isBlank(*row, "phone") && !logoRows->empty();
    _quoteMade = !quoteRows->empty();
    // A single member does not count as a team; the second one completes the step.
    _teamMade = memberRows->size() >= 2;
    rebuild();
}

QCoro::Task<> OnboardingCard::_mark(QString key, bool value) {
    // The write replaces the whole stored object, so the copy must carry the earlier marks too.
    // Marking "glass" on {"company": true} sends both keys. `key` is taken by value because the
    // rebuild below schedules the deletion of the row whose handler holds it.
    Json copy = _onboarding && _onboarding->is_object() ? *_onboarding : Json::object();
    copy[key.toStdString()] = value;
    // State and screen change before the write, so the tap shows its effect at once.
    _onboarding = copy;
    rebuild();
    Json values = Json::object();
    values["onboarding"] = std::move(copy);
    const QueryBuilder row =
        BackendClient::instance().from(QStringLiteral("companies")).eq(QStringLiteral("id"), _config.companyId.toStdString());
    // Nothing after the await touches the card, so it may be deleted while the write is under way.
    try {
        co_await row.update(values);
    } catch (const std::exception &) {
        // The mark stays on screen; the next load shows what is stored.
    }
}

void OnboardingCard::rebuild() {
    if (_body != nullptr) {
        // Deleted later: the tap that asked for the rebuild is still running inside it.
        _body->hide();
        _body->deleteLater();
        _body = nullptr;
    }
    // The cast holds because the constructor installs a QVBoxLayout and nothing here replaces it.
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (!showing()) {
        // The gap goes away together with the frame, so a card with nothing to show leaves no
        // empty strip on the page.
        column->setContentsMargins(0, 0, 0, 0);
        updateGeometry();
        return;
    }
    column->setContentsMargins(0, kGapAbove, 0, 0);

    const S s = StringsX::s(this);
    // `current` below is an iterator into this list, so the count, the current step and the rows
    // must all come from this one copy.
    const std::vector<_Step> list = steps();
    int doneCount = 0;
    for (const _Step &step : list) doneCount += done(step) ? 1 : 0;
    // showing() has just confirmed that a step is open, so this finds one; the loop below compares
    // each row's iterator with it.
    const auto current = std::find_if(list.begin(), list.end(), [this](const _Step &step) { return !done(step); });

    // The card's frame: panel colour, a line-coloured border, rounded corners.
    auto *frame = new VCard(kCardRadius, &VColors::panel, this);
    frame->setObjectName(QStringLiteral("onboarding-frame"));
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 8);
    inner->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new VLabel(s.t(QStringLiteral("Përgatitni Tesmaron për firmën tuaj"),
                                 QStringLiteral("Set Tesmaro up for your company"),
                                 QStringLiteral("Podesite Tesmaru za svoju firmu")),
                             VText::headingS, &VColors::text, frame);
    title->setObjectName(QStringLiteral("onboarding-title"));
    titles->addWidget(title);
    const QString doneText = QString::number(doneCount);
    const QString all = QString::number(static_cast<int>(list.size()));
    auto *subtitle = new VLabel(
        s.t(QStringLiteral("Katalogu ka çmime shembull. Vendosni të dhënat tuaja dhe ofertat dalin me çmimet tuaja. ") +
                doneText + QStringLiteral(" nga ") + all + QStringLiteral(" hapa."),
            QStringLiteral("The catalogue has example prices. Put in your own data and quotes come out with your "
                           "prices. ") +
                doneText + QStringLiteral(" of ") + all + QStringLiteral(" steps."),
            QStringLiteral("Katalog ima primer cene. Unesite svoje podatke. ") + doneText + QStringLiteral(" od ") + all +
                QStringLiteral(" koraka.")),
        VText::bodyS, &VColors::textSecondary, frame);
    subtitle->setObjectName(QStringLiteral("onboarding-subtitle"));
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    // Hiding is stored as a mark like any step. The rebuild inside _mark() then finds "hidden" set
    // and removes the frame.
    auto *hide = new VTextButton({.label = s.t(QStringLiteral("Fshihe"), QStringLiteral("Hide"), QStringLiteral("Sakrij")),
                                  .onPressed = [this] { _mark(QStringLiteral("hidden"), true); },
                                  .foreground = [] { return VThemeX::v().textSecondary; }},
                                 frame);
    hide->setObjectName(QStringLiteral("onboarding-hide"));
    head->addWidget(hide, 0, Qt::AlignTop);
    inner->addLayout(head);

    inner->addSpacing(14);
    // With 3 of 8 steps done the share is 0.375. The test for an empty list avoids dividing by
    // zero.
    auto *bar = new ProgressBar(list.empty() ? 0.0 : double(doneCount) / double(list.size()), frame);
    bar->setObjectName(QStringLiteral("onboarding-progress"));
    inner->addWidget(bar);
    inner->addSpacing(10);

    for (auto it = list.begin(); it != list.end(); ++it) {
        std::function<void(bool)> mark;
        // A step completed by a fact gets no mark function, since done() would ignore whatever was
        // stored for it.
        if (!it->autoDone.value_or(false)) {
            // Captures the key by value and not the iterator, because `list` ends with this call
            // while the row stays.
            mark = [this, key = it->key](bool value) { _mark(key, value); };
        }
        auto *row = new _StepRow(*it, done(*it), it == current, std::move(mark), frame);
        row->setObjectName(QStringLiteral("step-") + it->key);
        inner->addWidget(row);
    }

    column->addWidget(frame);
    // Remembered so that the next rebuild can hide and delete this frame before it adds another.
    _body = frame;
    updateGeometry();
}

} // namespace tesmaro
