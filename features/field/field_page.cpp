/*
 * Lists the visits by day under three tabs and lets planners add, edit, delete and close them. The
 * loader reads rows and member names for the current tab, and buildList turns them into day
 * headers and cards. Every write goes through run, which allows one at a time and, on success,
 * raises the counter in the loader's key so that the list is read again. A pushed measurement
 * takes a shorter way and replaces the row of the cards already shown. The coroutines hold the
 * page in a QPointer and test it after waiting, because it may be closed meanwhile.
 */
#include "features/field/field_page.h"

#include "app/push.h"
#include "core/clock.h"
#include "core/v_text.h"
#include "features/field/visit_agenda.h"
#include "features/field/visit_card.h"
#include "features/field/visit_refusal.h"
#include "l10n/s.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/form_values.h"
#include "shared/loader.h"
#include "shared/module_icons.h"
#include "shared/page_header.h"
#include "shared/show_form.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_tabs.h"

#include <QDebug>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tesmaro {
namespace {

// A missing key, a null and a value that is not text all come back as an empty string, so callers
// need no checks of their own but cannot tell these cases apart.
QString rowText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// A site measurement sent to the office: the backend keeps it as it was sent (no deletion, no
// change of type, lines or status); only its agenda columns stay the planners'.
bool isSentMeasurement(const Json &row) {
    // Both conditions count: a measurement whose sent_at is null or missing is still the planners'
    // own and stays fully editable.
    return rowText(row, "kind") == QLatin1String("measurement") && !rowText(row, "sent_at").isEmpty();
}

QString newVisitText(const S &s) {
    return s.t(QStringLiteral("Vizitë e re"), QStringLiteral("New visit"), QStringLiteral("Nova poseta"));
}

// Also shown when time and date are each readable but do not give a valid start together.
QString timeErrorText(const S &s) {
    return s.t(QStringLiteral("Ora duhet të jetë si 09:30."), QStringLiteral("Time must look like 09:30."),
               QStringLiteral("Vreme mora biti kao 09:30."));
}

QString durationErrorText(const S &s) {
    return s.t(QStringLiteral("Kohëzgjatja duhet të jetë mbi 0 dhe deri në 1000 orë."),
               QStringLiteral("Duration must be more than 0 and at most 1000 hours."),
               QStringLiteral("Trajanje mora biti veće od 0 i najviše 1000 sati."));
}

QString dateErrorText(const S &s) {
    return s.t(QStringLiteral("Zgjidhni datën."), QStringLiteral("Choose a date."), QStringLiteral("Izaberite datum."));
}

QString wrongText(const S &s) {
    return s.t(QStringLiteral("Diçka shkoi keq. Provoni përsëri."), QStringLiteral("Something went wrong. Please try again."),
               QStringLiteral("Nešto nije u redu. Pokušajte ponovo."),
               QStringLiteral("Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut."));
}

// Accepts a date, a date with time, of which the time is dropped, or something else that is read
// through its text form. An unset value gives no date.
std::optional<QDate> formDate(const QVariant &value) {
    if (value.typeId() == QMetaType::QDate && value.toDate().isValid()) return value.toDate();
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid()) return value.toDateTime().date();
    if (value.isValid()) return dateFromParam(value.toString());
    return std::nullopt;
}

// The visits a tab shows, filtered on the server so that the row cap counts only those: the
// closed ones newest first on Done; on Upcoming (open ones) and All, those from now on, earliest
// first, after the latest ones before now (the overdue ones on Upcoming), so that neither a long
// past nor a long list of drafts hides tomorrow's visit.
QCoro::Task<std::vector<Json>> loadVisits(Repo repo, int tab, QString now) {
    const QString select = QStringLiteral("*, customers(name, phone)");
    const QString visits = QStringLiteral("visits");
    const QString startsAt = QStringLiteral("starts_at");
    const std::vector<Json> closed{Json("done"), Json("cancelled")};
    if (tab == VisitAgenda::done) {
        const Repo::RowsOptions newest{.select = select, .order = startsAt, .ascending = false, .in = {{QStringLiteral("status"), closed}}};
        co_return co_await repo.rows(visits, newest);
    }
    // The two queries split at the same instant, one below it and one not below it, so a visit
    // starting exactly now belongs to the second and is not listed twice.
    Repo::RowsOptions before{.select = select, .order = startsAt, .ascending = false, .below = std::pair{startsAt, Json(now.toStdString())}};
    Repo::RowsOptions from{.select = select, .order = startsAt, .ascending = true, .notBelow = std::pair{startsAt, Json(now.toStdString())}};
    if (tab == VisitAgenda::upcoming) {
        // Both halves need the filter; without it on the first one, closed visits would show up
        // among the overdue.
        before.notIn = {{QStringLiteral("status"), closed}};
        from.notIn = {{QStringLiteral("status"), closed}};
    }
    std::vector<Json> rows = co_await repo.rows(visits, before);
    // The past half was read newest first so that the row cap drops the oldest; turning it round
    // gives one rising list. With now at 10:00, the reads bring 09:00, 08:00 and then 10:00,
    // 11:00, and the result is 08:00, 09:00, 10:00, 11:00.
    std::reverse(rows.begin(), rows.end());
    std::vector<Json> coming = co_await repo.rows(visits, from);
    rows.insert(rows.end(), std::make_move_iterator(coming.begin()), std::make_move_iterator(coming.end()));
    co_return rows;
}

// A coroutine of its own, not a capturing lambda: the page may be gone before the load ends.
QCoro::Task<FieldPage::Agenda> loadAgenda(Repo repo, int tab) {
    FieldPage::Agenda agenda;
    // The current time is taken once per load and passed down as UTC text, so both halves of the
    // list share one border.
    agenda.rows = co_await loadVisits(repo, tab, VisitAgenda::utcText(Clock::current().now()));
    const Repo::RowsOptions memberOptions{.select = QStringLiteral("user_id, profiles(full_name)"), .ascending = true};
    const std::vector<Json> members = co_await repo.rows(QStringLiteral("memberships"), memberOptions);
    for (const Json &member : members) {
        // A member without a readable profile is still entered, with an empty name.
        QString name;
        const auto profile = member.find("profiles");
        if (profile != member.end() && profile->is_object()) name = rowText(*profile, "full_name");
        agenda.names.insert(rowText(member, "user_id"), name);
    }
    co_return agenda;
}

} // namespace

FieldPage::FieldPage(Repo repo, Company company, QWidget *parent)
    : QWidget(parent), _repo(std::move(repo)), _company(std::move(company)) {
    setObjectName(QStringLiteral("fieldPage"));
    QPointer<FieldPage> self(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The loader's function gets its own copy, so it can start a load without reaching into the
    // page for the repository.
    const Repo loadRepo = _repo;
    auto *loader = new Loader<Agenda>(
        [self, loadRepo]() { return loadAgenda(loadRepo, self ? self->_tab : VisitAgenda::upcoming); },
        [self](QWidget *, const Agenda &agenda, std::function<void()>) -> QWidget * {
            // The builder has to return a widget even when the page is gone, hence the blank one.
            return self ? self->buildList(agenda) : new QWidget;
        },
        loadKey());
    loader->setObjectName(QStringLiteral("fieldLoader"));
    _loader = loader;
    column->addWidget(loader, 1);
    // A measurement sent from the field: its card shows it at once, in place.
    connect(&Push::instance(), &Push::incoming, this, [this](const AppNotification &notification) {
        if (notification.kind() != QLatin1String("measurement_sent")) return;
        const auto visit = notification.data().find("visit_id");
        // A notification without a visit id in text form is ignored.
        if (visit == notification.data().end() || !visit->is_string()) return;
        (void)followVisit(QString::fromStdString(visit->get<std::string>()));
    });
}

// The id is taken by value: a coroutine keeps its parameters in its own frame, while a reference
// could dangle once the caller has gone on.
QCoro::Task<> FieldPage::followVisit(QString id) {
    QPointer<FieldPage> self(this);
    // Finds the cards that show this visit at the moment of the call. It uses the page directly,
    // so after a wait it may be called only once self has been checked.
    const auto shown = [this, id] {
        std::vector<QPointer<VisitCard>> cards;
        for (VisitCard *card : findChildren<VisitCard *>()) {
            const Json value = card->row().value("id", Json());
            if (value.is_string() && QString::fromStdString(value.get<std::string>()) == id) cards.emplace_back(card);
        }
        return cards;
    };
    // If the visit is not on the current list, no request is made.
    if (shown().empty()) co_return;
    const Repo repo = _repo;
    const Repo::RowsOptions options{.select = QStringLiteral("*, customers(name, phone)"),
                                    .eq = {{QStringLiteral("id"), id.toStdString()}}};
    std::vector<Json> rows;
    try {
        rows = co_await repo.rows(QStringLiteral("visits"), options);
    } catch (const std::exception &e) {
        // The card stays as it was; the next load shows the change.
        qDebug().noquote() << "VISIT_FOLLOW:" << e.what();
        co_return;
    }
    // No row comes back when the visit is gone or cannot be read; the card is then left alone.
    if (!self || rows.empty()) co_return;
    const S s = StringsX::s(this);
    // The cards are looked up again instead of being kept from before the read, because the list
    // may have been rebuilt in the meantime.
    for (const QPointer<VisitCard> &card : shown()) {
        if (card) card->setRow(s, rows.front());
    }
}

void FieldPage::showEvent(QShowEvent *event) {
    // Header and tabs wait for the first show, as their words depend on where the page sits in the
    // widget tree.
    if (_header == nullptr) buildChrome();
    QWidget::showEvent(event);
}

void FieldPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Before the first show there is nothing to translate; showEvent will build the header in the
    // right language.
    if (event->type() != QEvent::LanguageChange || _header == nullptr) return;
    buildChrome();
    QPointer<FieldPage> self(this);
    // Day headers and cards carry words set when they were built, so the loader is given the
    // builder again. The key is left as it is, since the data did not change.
    static_cast<Loader<Agenda> *>(_loader)->setBuilder([self](QWidget *, const Agenda &agenda, std::function<void()>) -> QWidget * {
        return self ? self->buildList(agenda) : new QWidget;
    });
}

// The header and the tabs, in the language of the scope the page is shown in.
void FieldPage::buildChrome() {
    const S s = StringsX::s(this);
    QPointer<FieldPage> self(this);
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The old widgets are deleted later, not at once, and the new ones are inserted above them at
    // positions 0 and 1, so the order over the loader stays header, then tabs.
    if (_header != nullptr) _header->deleteLater();
    if (_tabs != nullptr) _tabs->deleteLater();
    std::vector<QWidget *> actions;
    // Hiding the button is not the only check: edit and setStatus test the same right themselves.
    if (canEdit()) {
        auto *add = new VButton({.label = newVisitText(s),
                                 .onPressed = [self] { if (self) (void)self->edit(std::nullopt); },
                                 .kind = VButtonKind::primary,
                                 .icon = VIcons::plus()});
        add->setObjectName(QStringLiteral("fieldNewVisit"));
        actions.push_back(add);
    }
    _header = new PageHeader({.title = s.t(QStringLiteral("Terreni"), QStringLiteral("Field"), QStringLiteral("Teren")),
                              .subtitle = s.t(QStringLiteral("Matje, montime dhe servis"),
                                              QStringLiteral("Measurements, installations and service"),
                                              QStringLiteral("Merenja, montaže i servis")),
                              .actions = std::move(actions)});
    column->insertWidget(0, _header);
    // The position of a label is the tab number passed to setTab and compared with the VisitAgenda
    // constants, so the order here must follow theirs. The current tab is handed in, which keeps
    // the selection when the tabs are rebuilt for another language.
    _tabs = new VTabs({s.t(QStringLiteral("Të ardhshme"), QStringLiteral("Upcoming"), QStringLiteral("Predstojeće")),
                       s.t(QStringLiteral("Të kryera"), QStringLiteral("Done"), QStringLiteral("Završene")),
                       s.t(QStringLiteral("Të gjitha"), QStringLiteral("All"), QStringLiteral("Sve"))},
                      _tab, [self](int tab) { if (self) self->setTab(tab); });
    _tabs->setObjectName(QStringLiteral("fieldTabs"));
    column->insertWidget(1, _tabs);
}

bool FieldPage::canEdit() const {
    return _company.canPlanVisits();
}

// Names what the list currently shows: tab 1 before any change is "1-0" and after one saved change
// "1-1". Thus a save gives a new key even though the tab is the same.
QVariant FieldPage::loadKey() const {
    return QStringLiteral("%1-%2").arg(_tab).arg(_counter);
}

void FieldPage::setTab(int tab) {
    // Must come before setKey: both the key and the load function read _tab.
    _tab = tab;
    if (_tabs != nullptr) _tabs->setIndex(tab);
    _loader->setKey(loadKey());
}

// Builds the whole content for one load result: the empty state, or a scroll area with a header
// for each day and a card for each visit. It keeps no pointers to the cards; other methods find
// them with findChildren.
QWidget *FieldPage::buildList(const Agenda &agenda) {
    const S s = StringsX::s(this);
    QPointer<FieldPage> self(this);
    const std::vector<VisitAgenda::Group> groups = VisitAgenda::groups(agenda.rows, _tab);
    if (groups.empty()) {
        // Stays null for members who may not plan, so they see the empty state without a button.
        VButton *action = nullptr;
        if (canEdit()) {
            action = new VButton({.label = newVisitText(s),
                                  .onPressed = [self] { if (self) (void)self->edit(std::nullopt); },
                                  .kind = VButtonKind::primary,
                                  .icon = VIcons::plus()});
            action->setObjectName(QStringLiteral("fieldEmptyAdd"));
        }
        auto *empty = new EmptyState(
            {.title = s.t(QStringLiteral("Asgjë e planifikuar"), QStringLiteral("Nothing planned"), QStringLiteral("Ništa planirano")),
             .body = s.t(QStringLiteral("Caktoni matjen te klienti ose montimin e një porosie. Ekipi e sheh në telefon."),
                         QStringLiteral("Schedule a measurement at the customer or the installation of an order. The team sees it on their phone."),
                         QStringLiteral("Zakažite merenje kod kupca ili montažu naloga. Tim to vidi na telefonu.")),
             .action = action,
             .icon = ModuleIcons::of(5)});
        empty->setObjectName(QStringLiteral("fieldEmpty"));
        return empty;
    }
    // Days are compared in local time, while the rows hold UTC: a late evening visit can fall on
    // another date in UTC.
    const QDate today = Clock::current().now().toLocalTime().date();
    auto *scroll = new VScrollArea;
    scroll->setObjectName(QStringLiteral("fieldScroll"));
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(8);
    bool first = true;
    for (const VisitAgenda::Group &group : groups) {
        if (!first) column->addSpacing(10);
        first = false;
        // The group of visits without a day is never today.
        const bool isToday = group.day && *group.day == today;
        auto *header = new VLabel(VisitAgenda::header(s, group.day, today), VText::overline,
                                  isToday ? VColorRef(&VColors::accentInk) : VColorRef(&VColors::textMuted));
        header->setObjectName(QStringLiteral("fieldDay"));
        column->addWidget(header);
        for (const Json &row : group.rows) {
            // Left empty, it gives the card no way to change the status.
            VisitCard::OnStatus onStatus;
            // A measurement sent to the office keeps the status it was sent with.
            if (canEdit() && !isSentMeasurement(row)) {
                onStatus = [self](const Json &shown, QString status) {
                    // A press while another change is running is dropped before a button is
                    // marked, since run would refuse it and nothing would clear the busy mark.
                    if (!self || self->_busy) return;
                    for (VisitCard *card : self->findChildren<VisitCard *>()) {
                        // Cards are matched by visit id, and one without an action button is
                        // passed over.
                        if (card->row().value("id", Json()) == shown.value("id", Json()) && card->action() != nullptr) {
                            card->action()->setBusy(true);
                        }
                    }
                    (void)self->setStatus(shown, std::move(status));
                };
            }
            auto *card = new VisitCard(s, row, agenda.names, std::move(onStatus));
            // The visit as the card shows it when pressed: it may have been read again since.
            if (canEdit()) {
                // Sent measurements open as well; edit then offers them a shorter form. The card
                // is held in a QPointer because a reload may delete it.
                card->setOnClick([self, card = QPointer<VisitCard>(card)] {
                    if (self && card) (void)self->edit(card->row());
                });
            }
            column->addWidget(card);
        }
    }
    // Keeps a short list at the top instead of spreading the cards over the height.
    column->addStretch(1);
    scroll->setContent(content);
    return scroll;
}

// Runs one write and deals with its outcome: busy flag, message and reload. The function is taken
// by value for a reason: a lambda that is a coroutine reads its captures from the lambda object,
// which must therefore live until the write has ended, and here it lives in this coroutine's
// frame.
QCoro::Task<> FieldPage::run(std::function<QCoro::Task<>()> change) {
    // One change at a time; a second one is dropped, not queued.
    if (_busy) co_return;
    _busy = true;
    QPointer<FieldPage> self(this);
    const S s = StringsX::s(this);
    bool ok = true;
    // A refusal that a retry cannot mend is said in words.
    QString failure = wrongText(s);
    try {
        co_await change();
    } catch (const std::exception &e) {
        qDebug().noquote() << "VISIT_CHANGE:" << e.what();
        ok = false;
        // A refusal with words of its own replaces the general message; for other errors value_or
        // keeps it.
        failure = visitRefusalText(s, e).value_or(failure);
    }
    // The write may have gone through, but with the page closed there is nothing left to update.
    if (!self) co_return;
    // Released on success and failure alike, before the two part ways.
    _busy = false;
    if (!ok) {
        // The list stays as it was; only the pressed button comes back.
        for (VisitCard *card : findChildren<VisitCard *>()) {
            // As only one change runs at a time, clearing the mark on all the cards cannot disturb
            // another one.
            if (card->action() != nullptr) card->action()->setBusy(false);
        }
        showVToast(this, failure, true);
        co_return;
    }
    // The counter has to rise before loadKey is called, or the key would be the old one. After a
    // failure it is not touched, so the list is not read again.
    ++_counter;
    _loader->setKey(loadKey());
    showVToast(this, s.t(QStringLiteral("U ruajt"), QStringLiteral("Saved"), QStringLiteral("Sačuvano")));
}

QCoro::Task<> FieldPage::setStatus(Json row, QString status) {
    if (!canEdit()) co_return;
    const QString id = rowText(row, "id");
    // Carries only the columns to change, so the rest of the visit is left as stored.
    Json values{{"status", status.toStdString()}};
    // The completion time is written with the status "done" alone; for another status the column
    // is not part of the update.
    if (status == QLatin1String("done")) values["completed_at"] = VisitAgenda::utcText(Clock::current().now()).toStdString();
    const Repo repo = _repo;
    // The closure holds copies of the repository, the id and the values, and nothing of the page,
    // which may be closed while the write runs.
    std::function<QCoro::Task<>()> change = [repo, id, values]() -> QCoro::Task<> {
        co_await repo.updateReached(QStringLiteral("visits"), id, values);
    };
    co_await run(std::move(change));
}

// Opens the form for a visit, or for a new one when no row is given, and saves, inserts or deletes
// by its result. Customers and members are read first because they fill the form's choices. The
// row comes by value, as it is still needed after the form closes.
QCoro::Task<> FieldPage::edit(std::optional<Json> row) {
    // The _editing flag covers the time from the reads to the end of the save, so a second press
    // does not open a second form; _busy covers a status change already under way.
    if (!canEdit() || _busy || _editing) co_return;
    _editing = true;
    QPointer<FieldPage> self(this);
    // Clears the flag however the editor ends.
    struct Done {
        // The editor may outlive the page, so the flag is reached through a guarded pointer.
        QPointer<FieldPage> page;
        ~Done() {
            if (page) page->_editing = false;
        }
    } done{self};
    const Repo repo = _repo;
    const S s = StringsX::s(this);
    // Empty for a new visit and for one without a customer; the extra lookup below is then
    // skipped.
    const QString ownCustomer = row ? rowText(*row, "customer_id") : QString();
    const bool sentMeasurement = row && isSentMeasurement(*row);
    std::vector<Customer> customers;
    std::vector<Json> members;
    try {
        customers = co_await repo.customers();
        // The list holds the newest customers only: the visit's own one must stay choosable.
        if (!ownCustomer.isEmpty() &&
            std::none_of(customers.begin(), customers.end(), [&](const Customer &c) { return QString::fromStdString(c.id) == ownCustomer; })) {
            // Reads that one customer by id and adds it to the list, which then serves the form's
            // choices, the address and the contact check.
            const Repo::RowsOptions options{.eq = {{QStringLiteral("id"), Json(ownCustomer.toStdString())}}};
            const std::vector<Json> found = co_await repo.rows(QStringLiteral("customers"), options);
            for (const Json &customer : found) customers.push_back(Customer::fromJson(customer));
        }
        const Repo::RowsOptions memberOptions{.select = QStringLiteral("user_id, is_active, profiles(full_name, email)"),
                                              .ascending = true};
        members = co_await repo.rows(QStringLiteral("memberships"), memberOptions);
    } catch (const std::exception &e) {
        qDebug().noquote() << "VISIT_EDITOR:" << e.what();
        // Without the choices no form is opened; leaving here also clears the _editing flag
        // through the guard above.
        co_return;
    }
    if (!self) co_return;

    std::vector<std::pair<QString, QString>> kinds;
    // A named list, not a braced one in the loop, which GCC 12 cannot keep in a coroutine.
    const QStringList kindKeys{QStringLiteral("measurement"), QStringLiteral("installation"), QStringLiteral("service")};
    for (const QString &kind : kindKeys) kinds.emplace_back(kind, VisitCard::kindLabel(s, kind));
    std::vector<std::pair<QString, QString>> customerOptions;
    for (const Customer &customer : customers) {
        customerOptions.emplace_back(QString::fromStdString(customer.id), QString::fromStdString(customer.name));
    }
    // The empty key stands for nobody and is turned into an empty list on saving.
    std::vector<std::pair<QString, QString>> who{{QString(), s.t(QStringLiteral("Pa caktuar"), QStringLiteral("Unassigned"), QStringLiteral("Nedodeljeno"))}};
    QString ownAssignee;
    if (row) {
        const auto assignees = row->find("assignees");
        // The form offers a single person, so the first entry is taken. A missing, empty or
        // differently typed list leaves the visit unassigned.
        if (assignees != row->end() && assignees->is_array() && !assignees->empty() && (*assignees)[0].is_string()) {
            ownAssignee = QString::fromStdString((*assignees)[0].get<std::string>());
        }
    }
    for (const Json &member : members) {
        const auto active = member.find("is_active");
        // A missing or non-boolean flag counts as not active.
        const bool isActive = active != member.end() && active->is_boolean() && active->get<bool>();
        // A member who left stays choosable on the visits given to them, so a save keeps them.
        if (!isActive && (ownAssignee.isEmpty() || rowText(member, "user_id") != ownAssignee)) continue;
        QString name;
        const auto profile = member.find("profiles");
        if (profile != member.end() && profile->is_object()) {
            name = rowText(*profile, "full_name");
            // A blank name would leave an empty line in the choices, so the email stands in.
            if (name.trimmed().isEmpty()) name = rowText(*profile, "email");
        }
        who.emplace_back(rowText(member, "user_id"), name);
    }

    const QDateTime now = Clock::current().now();
    // A measurement sent to the office is not deleted: the backend keeps it as it was sent.
    FormOptions options{.canDelete = row.has_value() && !sentMeasurement};
    // An empty text equals the key of "Unassigned" in the list above, so that entry is preselected
    // when nobody is set.
    options.initial[QStringLiteral("assignee")] = ownAssignee.isNull() ? QStringLiteral("") : ownAssignee;
    if (row) {
        options.initial[QStringLiteral("kind")] = rowText(*row, "kind");
        if (!ownCustomer.isEmpty()) options.initial[QStringLiteral("customer_id")] = ownCustomer;
        if (const std::optional<QDateTime> start = VisitAgenda::localAt(*row, "starts_at")) {
            options.initial[QStringLiteral("date")] = start->date();
            options.initial[QStringLiteral("time")] = start->toString(QStringLiteral("HH:mm"));
        }
        options.initial[QStringLiteral("hours")] = VisitAgenda::hoursOf(*row);
        options.initial[QStringLiteral("address")] = rowText(*row, "address");
        options.initial[QStringLiteral("notes")] = rowText(*row, "notes");
    } else {
        // A new visit is filled in so far that the customer is the one required field left to
        // choose.
        options.initial[QStringLiteral("kind")] = QStringLiteral("measurement");
        options.initial[QStringLiteral("date")] = VisitAgenda::tomorrow(now);
        options.initial[QStringLiteral("time")] = QStringLiteral("09:00");
        options.initial[QStringLiteral("hours")] = 2.0;
    }
    // A visit without a start shows no date; none is made up for it: the user picks one.
    options.validate = [s](const QVariantMap &form) -> std::optional<QString> {
        // Checks run one after another and the first failure is the message shown. They use the
        // same parsing functions as the save below, so what passes here can be read there.
        const std::optional<QTime> time = VisitAgenda::parseTime(form.value(QStringLiteral("time")).toString());
        if (!time) return timeErrorText(s);
        const std::optional<QDate> date = formDate(form.value(QStringLiteral("date")));
        if (!date) return dateErrorText(s);
        // A valid date and a valid time can still fail to make a start together, so the pair is
        // tested as well.
        if (!VisitAgenda::localStart(*date, *time)) return timeErrorText(s);
        if (!VisitAgenda::durationHours(form.value(QStringLiteral("hours")))) return durationErrorText(s);
        return std::nullopt;
    };
    // The type field must stay first: for a sent measurement the first entry is erased below.
    std::vector<F> fields{
        {.key = QStringLiteral("kind"), .label = s.t(QStringLiteral("Lloji"), QStringLiteral("Type"), QStringLiteral("Vrsta")),
         .kind = FKind::select, .options = kinds, .half = true},
        {.key = QStringLiteral("customer_id"), .label = s.t(QStringLiteral("Klienti"), QStringLiteral("Customer"), QStringLiteral("Kupac")),
         .kind = FKind::select, .options = customerOptions, .required = true, .half = true},
        {.key = QStringLiteral("date"), .label = s.t(QStringLiteral("Data"), QStringLiteral("Date"), QStringLiteral("Datum"), QStringLiteral("Datum")),
         .kind = FKind::date, .half = true},
        {.key = QStringLiteral("time"), .label = s.t(QStringLiteral("Ora"), QStringLiteral("Time"), QStringLiteral("Vreme")),
         .required = true, .hint = QStringLiteral("09:00"), .half = true},
        {.key = QStringLiteral("hours"), .label = s.t(QStringLiteral("Kohëzgjatja"), QStringLiteral("Duration"), QStringLiteral("Trajanje")),
         .kind = FKind::number, .suffix = QStringLiteral("h"), .half = true, .unreadable = durationErrorText(s)},
        {.key = QStringLiteral("assignee"), .label = s.t(QStringLiteral("Kush shkon"), QStringLiteral("Who goes"), QStringLiteral("Ko ide")),
         .kind = FKind::select, .options = who, .half = true},
        {.key = QStringLiteral("address"),
         .label = s.t(QStringLiteral("Adresa (bosh = adresa e klientit)"), QStringLiteral("Address (empty = customer address)"),
                      QStringLiteral("Adresa (prazno = adresa kupca)"))},
        {.key = QStringLiteral("notes"),
         .label = s.t(QStringLiteral("Shënime"), QStringLiteral("Notes"), QStringLiteral("Beleške"), QStringLiteral("Anmerkungen")),
         .kind = FKind::multiline},
    };
    // A measurement sent to the office keeps its type, lines and sent state: the form offers
    // its agenda alone, a customer required.
    if (sentMeasurement) fields.erase(fields.begin());
    const QString title = row ? VisitCard::kindLabel(s, rowText(*row, "kind")) : newVisitText(s);
    // The wait lasts as long as the form is open. No value comes back when it is cancelled, and
    // the page may be gone by then.
    const std::optional<QVariantMap> form = co_await showForm(this, std::move(fields), title, std::move(options));
    if (!self || !form) co_return;
    // A new visit gets its id here, before the insert, which later sends it as part of the row.
    const QString id = row ? rowText(*row, "id") : Repo::newId();
    // Tested before the fields are read, since a deletion needs the id alone.
    if (form->value(QStringLiteral("_delete")).toBool()) {
        std::function<QCoro::Task<>()> removal = [repo, id]() -> QCoro::Task<> {
            co_await repo.removeReached(QStringLiteral("visits"), id);
        };
        co_await run(std::move(removal));
        co_return;
    }
    const std::optional<QDate> date = formDate(form->value(QStringLiteral("date")));
    const std::optional<QTime> time = VisitAgenda::parseTime(form->value(QStringLiteral("time")).toString());
    const std::optional<QDateTime> start = time && date ? VisitAgenda::localStart(*date, *time) : std::nullopt;
    const std::optional<double> hours = VisitAgenda::durationHours(form->value(QStringLiteral("hours")));
    if (!start || !hours) co_return; // the form's check refused these already
    const QString customerId = form->value(QStringLiteral("customer_id")).toString();
    std::optional<Customer> customer;
    // Finds the full record behind the chosen id; its address and contact data are used below.
    for (const Customer &candidate : customers) {
        if (QString::fromStdString(candidate.id) == customerId) customer = candidate;
    }
    const QString assignee = form->value(QStringLiteral("assignee")).toString();
    const QString notes = form->value(QStringLiteral("notes")).toString().trimmed();
    // The form's duration is not stored as such but as an end: a start at 09:00 with 2 hours ends
    // at 11:00, and both go out as UTC text. Blank notes become null, and no assignee an empty
    // list.
    Json values{{"kind", form->value(QStringLiteral("kind")).toString().toStdString()},
                {"customer_id", customerId.toStdString()},
                {"starts_at", VisitAgenda::utcText(*start).toStdString()},
                {"ends_at", VisitAgenda::utcText(VisitAgenda::endOf(*start, *hours)).toStdString()},
                {"address", VisitAgenda::addressFor(form->value(QStringLiteral("address")).toString(), customer).toStdString()},
                {"assignees", assignee.isEmpty() ? Json::array() : Json::array({assignee.toStdString()})},
                {"notes", notes.isEmpty() ? Json() : Json(notes.toStdString())}};
    // The field worker reads no customers: a measurement planned for one names them on the row
    // itself, unless the measurement already names someone else than the visit's customer.
    const QString kind = form->value(QStringLiteral("kind"), row ? rowText(*row, "kind") : QString()).toString();
    const QString contact = row ? rowText(*row, "contact_name").trimmed() : QString();
    // True when the contact is blank or repeats the name of the customer the visit had before this
    // edit. Say a visit for Arta with contact "Arta" is moved to Besa: the contact follows to
    // Besa. With the contact "Caretaker" it is left alone.
    const bool contactIsTheCustomers =
        contact.isEmpty() || std::any_of(customers.begin(), customers.end(), [&](const Customer &c) {
            return QString::fromStdString(c.id) == ownCustomer && QString::fromStdString(c.name).trimmed() == contact;
        });
    if (customer && !sentMeasurement && kind == QLatin1String("measurement") && contactIsTheCustomers) {
        // When the condition fails, neither contact column is in the update, so the stored ones
        // remain. A customer without a phone writes an empty text, which clears the number of the
        // previous one.
        values["contact_name"] = customer->name;
        values["contact_phone"] = customer->phone.value_or(std::string());
    }
    if (row) {
        // With no type field in the form, the entry above holds an empty text; left in, it would
        // overwrite the stored type.
        if (sentMeasurement) values.erase("kind");
        std::function<QCoro::Task<>()> change = [repo, id, values]() -> QCoro::Task<> {
            co_await repo.updateReached(QStringLiteral("visits"), id, values);
        };
        co_await run(std::move(change));
        co_return;
    }
    // From here on the visit is new. The id and creator are added only now, so an update never
    // sends them.
    values["id"] = id.toStdString();
    if (const std::optional<QString> user = repo.userId()) values["created_by"] = user->toStdString();
    // The values are copied into the closure at this point, so additions to the row must be made
    // above.
    std::function<QCoro::Task<>()> insertion = [repo, values]() -> QCoro::Task<> {
        (void)co_await repo.insert(QStringLiteral("visits"), values);
    };
    co_await run(std::move(insertion));
}

} // namespace tesmaro
