/*
 * Lets a worker enter the customer and sizes of one measurement, and saves it as a draft or sends
 * it to the office. openMeasureEditor puts the editor on an overlay and waits for the answer; the
 * widgets are built when it is first shown. The sizes live in _lines: the cards get copies and
 * report edits back by index, and a change in their number remakes the cards. Saving checks the
 * input, blocks the editor through setBusy, gathers the fields with values() and hands the row to
 * write(). If the row turns out to have been sent elsewhere, the editor reloads it and rebuilds
 * itself read-only.
 */
#include "features/field/measure_editor.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/no_row_error.h"
#include "data/readable_contact.h"
#include "features/field/measure_line_card.h"
#include "features/field/visit_refusal.h"
#include "l10n/s.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/overline.h"
#include "shared/refusal_words.h"
#include "shared/show_v_toast.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_text_input.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <memory>

namespace tesmaro {
namespace {

// No row, a row that is not an object and a value that is not text all read as empty, so a new
// measurement goes through the same code as a stored one.
QString editorTextAt(const std::optional<Json> &row, const char *key) {
    if (!row || !row->is_object()) return {};
    const auto found = row->find(key);
    if (found == row->end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

VIcon editorSendIcon() {
    return VIcon(QStringLiteral(R"(<path d="M22 2 11 13"/><path d="M22 2 15 22l-4-9-9-4 20-7z"/>)"));
}

VIcon editorPhoneIcon() {
    return VIcon(QStringLiteral(R"(<rect x="7" y="2.5" width="10" height="19" rx="2"/><path d="M11 18h2"/>)"));
}

VIcon editorPlaceIcon() {
    return VIcon(QStringLiteral(R"(<path d="M12 21.5s-6.5-6-6.5-11.5a6.5 6.5 0 0 1 13 0c0 5.5-6.5 11.5-6.5 11.5z"/>)"
                                R"(<circle cx="12" cy="10" r="2.3"/>)"));
}

// Every text of the editor's own frame, in one language: made when it is built and again when
// the language changes while it is open.
struct EditorTexts {
    QString title;
    QString back;
    QString customer;
    QString name;
    QString phone;
    QString address;
    QString addSize;
    QString notes;
    QString save;
    QString send;

    // Both build() and retext() take their texts from here, so a text added to the frame has to be
    // set in both.
    static EditorTexts of(const S &s, bool readOnly) {
        return {.title = readOnly ? s.t(QStringLiteral("Matjet"), QStringLiteral("Measurements"), QStringLiteral("Merenja"))
                                  : s.t(QStringLiteral("Matje"), QStringLiteral("Measurement"), QStringLiteral("Merenje")),
                .back = s.t(QStringLiteral("Kthehu"), QStringLiteral("Back"), QStringLiteral("Nazad")),
                .customer = s.t(QStringLiteral("Klienti"), QStringLiteral("Customer"), QStringLiteral("Kupac")),
                .name = s.t(QStringLiteral("Emri dhe mbiemri"), QStringLiteral("Full name"), QStringLiteral("Ime i prezime")),
                .phone = s.t(QStringLiteral("Telefoni"), QStringLiteral("Phone"), QStringLiteral("Telefon")),
                .address = s.t(QStringLiteral("Adresa"), QStringLiteral("Address"), QStringLiteral("Adresa")),
                .addSize = s.t(QStringLiteral("Shto masë"), QStringLiteral("Add size"), QStringLiteral("Dodaj meru")),
                .notes = s.t(QStringLiteral("Shënime për zyrën (ngjyra, xhami, kati, qasja…)"),
                             QStringLiteral("Notes for the office (colour, glass, floor, access…)"),
                             QStringLiteral("Napomene za kancelariju")),
                .save = s.t(QStringLiteral("Ruaj"), QStringLiteral("Save"), QStringLiteral("Sačuvaj")),
                .send = s.t(QStringLiteral("Dërgo në zyrë"), QStringLiteral("Send to office"), QStringLiteral("Pošalji"))};
    }
};

QString editorErrorText(const S &s) {
    return s.t(QStringLiteral("Diçka shkoi keq. Provoni përsëri."), QStringLiteral("Something went wrong. Please try again."),
               QStringLiteral("Nešto nije u redu. Pokušajte ponovo."),
               QStringLiteral("Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut."));
}

// A measurement goes to the office naming whom it measured, so that the office can make its quote:
// a field worker names the customer by name or phone (customers are not theirs to read); one the
// office planned names its customer or quote already.
QString editorNobodyNamedText(const S &s) {
    return s.t(QStringLiteral("Shkruani emrin ose telefonin e klientit para se ta dërgoni."),
               QStringLiteral("Enter the customer's name or phone before sending."),
               QStringLiteral("Upišite ime ili telefon kupca pre slanja."));
}

// True just for text that is not empty; a null, as a reference that was taken away may be stored,
// does not count.
bool editorRowNames(const std::optional<Json> &row, const char *key) {
    if (!row || !row->is_object()) return false;
    const auto found = row->find(key);
    return found != row->end() && found->is_string() && !found->get_ref<const std::string &>().empty();
}

} // namespace

MeasureEditor::MeasureEditor(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("measureEditor"));
    // A row handed in without an id counts as new too, though its texts and lines are still shown.
    _id = editorTextAt(_config.visit, "id");
    _isNew = _id.isEmpty();
    // A new measurement gets its id once, here: every Save of this editor writes that one row.
    if (_isNew) _id = Repo::newId();
    _readOnly = _config.readOnly;
    if (_config.visit && _config.visit->is_object() && _config.visit->contains("measurements")) {
        _lines = MeasureLine::listOf((*_config.visit)["measurements"]);
    }
    // An editor for writing starts with at least one line, so there is a card to fill in. A
    // read-only one may show none.
    if (_lines.empty() && !_readOnly) _lines.emplace_back();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

// The field pointers are set by build(), so values(), refresh() and retext() must not run before
// the first show.
void MeasureEditor::showEvent(QShowEvent *event) {
    if (_body == nullptr) build();
    QWidget::showEvent(event);
}

// Entries that no longer hold a card are skipped, so the result may be shorter than _cards.
std::vector<MeasureLineCard *> MeasureEditor::cards() const {
    std::vector<MeasureLineCard *> out;
    for (const auto &card : _cards) {
        if (card) out.push_back(card);
    }
    return out;
}

void MeasureEditor::build() {
    // Registered with the scope, so that a change of language reaches the editor while it is open.
    const S s = StringsX::s(this);
    const EditorTexts texts = EditorTexts::of(s, _readOnly);
    // The old body is deleted later, from the event loop. The list of cards is emptied here so
    // that rebuildCards does not deal with cards that belong to it.
    if (_body != nullptr) _body->deleteLater();
    _cards.clear();
    _body = new QWidget(this);
    layout()->addWidget(_body);
    auto *page = new QVBoxLayout(_body);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Title bar.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 16, 10);
    bar->setSpacing(8);
    // Leaves without saving: the false tells the opener that nothing was written.
    auto *back = new VIconButton(VIcons::back(), [this] { if (_config.onClose) _config.onClose(false); }, texts.back);
    back->setObjectName(QStringLiteral("measureBack"));
    bar->addWidget(back);
    _back = back;
    _title = new VLabel(texts.title, VText::headingS, &VColors::text);
    _title->setObjectName(QStringLiteral("measureTitle"));
    bar->addWidget(_title, 1, Qt::AlignVCenter);
    page->addLayout(bar);

    auto *scroll = new VScrollArea;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("measureContent"));
    _content = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(10);
    _customerTitle = new Overline(texts.customer);
    column->addWidget(_customerTitle);
    // The key serves twice: it picks the text from the row and names the widget, so "address"
    // gives "measure-address". The lambda holds local variables by reference and must not outlive
    // build().
    const auto field = [&](const char *key, const QString &label, bool words, Qt::InputMethodHints hints, VIcon icon) {
        auto *input = new VTextInput({.text = editorTextAt(_config.visit, key),
                                      .label = label,
                                      .inputHints = hints,
                                      .capitalizeWords = words,
                                      .icon = std::move(icon)});
        input->setObjectName(QStringLiteral("measure-") + QString::fromLatin1(key));
        input->setEnabled(!_readOnly);
        column->addWidget(input);
        return input;
    };
    _name = field("contact_name", texts.name, true, Qt::ImhNone, VIcons::person());
    _phone = field("contact_phone", texts.phone, false, Qt::ImhDialableCharactersOnly, editorPhoneIcon());
    _address = field("address", texts.address, false, Qt::ImhNone, editorPlaceIcon());

    // Made empty; refresh(), reached through rebuildCards at the end, writes the title with the
    // count.
    _sizesTitle = new VLabel({}, VText::overline, &VColors::textMuted);
    _sizesTitle->setObjectName(QStringLiteral("measureSizesTitle"));
    column->addSpacing(8);
    column->addWidget(_sizesTitle);
    _cardColumn = new QVBoxLayout;
    _cardColumn->setSpacing(12);
    column->addLayout(_cardColumn);
    if (!_readOnly) {
        auto *add = new VButton({.label = texts.addSize,
                                 .onPressed = [this] {
                                     // A new line takes over the kind of the last one, as
                                     // neighbouring openings are often alike; without a line to
                                     // follow it is "window2".
                                     const QString kind = _lines.empty() ? QStringLiteral("window2") : _lines.back().kind();
                                     _lines.push_back(MeasureLine().copyWith({.kind = kind}));
                                     rebuildCards();
                                 },
                                 .kind = VButtonKind::secondary,
                                 .icon = VIcons::plus(),
                                 .expand = true});
        add->setObjectName(QStringLiteral("measureAddSize"));
        _addSize = add;
        column->addWidget(add);
    } else {
        // Cleared so that a rebuild as read-only does not leave the pointer on the button of the
        // old body.
        _addSize = nullptr;
    }
    _notes = new VTextInput({.text = editorTextAt(_config.visit, "notes"),
                             .label = texts.notes,
                             .multiline = true,
                             .maxRows = kNotesMaxRows,
                             .minRows = kNotesMinRows});
    _notes->setObjectName(QStringLiteral("measure-notes"));
    _notes->setEnabled(!_readOnly);
    column->addWidget(_notes);
    column->addStretch(1);
    scroll->setContent(content);
    scroll->setWidgetResizable(true);
    page->addWidget(scroll, 1);

    // Cleared first for the same reason: a read-only body has no bottom bar, and setBusy and
    // retext take null to mean that the buttons are not there.
    _bottomBar = nullptr;
    _save = nullptr;
    _send = nullptr;
    if (!_readOnly) {
        _bottomBar = new QWidget;
        auto *buttons = new QHBoxLayout(_bottomBar);
        buttons->setContentsMargins(16, 10, 16, 14);
        buttons->setSpacing(10);
        _save = new VButton({.label = texts.save,
                             .onPressed = [this] { (void)save(false); },
                             .kind = VButtonKind::secondary,
                             .expand = true,
                             .height = 44});
        _save->setObjectName(QStringLiteral("measureSave"));
        _send = new VButton({.label = texts.send,
                             .onPressed = [this] { (void)save(true); },
                             .kind = VButtonKind::accent,
                             .icon = editorSendIcon(),
                             .expand = true,
                             .height = 44});
        _send->setObjectName(QStringLiteral("measureSend"));
        buttons->addWidget(_save, 1);
        buttons->addWidget(_send, 2);
        page->addWidget(_bottomBar);
    }
    // Comes last because it needs _cardColumn inside the content and the label of the sizes title.
    rebuildCards();
}

void MeasureEditor::rebuildCards() {
    // The cards are made anew whenever the number of lines changes, so that each shows its own
    // line; the old ones go once the event that changed the count is over.
    for (const auto &card : _cards) {
        if (!card) continue;
        // Hidden at once, since deletion waits for the event loop and old and new cards would
        // otherwise show together until then.
        card->hide();
        card->deleteLater();
    }
    _cards.clear();
    const int count = static_cast<int>(_lines.size());
    // The content widget, found through the layout that holds _cardColumn; build() must have added
    // the column there first.
    QWidget *host = _cardColumn->parentWidget();
    for (int i = 0; i < count; ++i) {
        MeasureLineCard::Config config{.index = i, .line = _lines[static_cast<std::size_t>(i)], .readOnly = _readOnly};
        // Edits flow back here, so _lines holds what the cards show and a rebuild loses none of
        // the reported input. An index past the end is ignored.
        config.onChanged = [this, i](MeasureLine line) {
            if (i < static_cast<int>(_lines.size())) _lines[static_cast<std::size_t>(i)] = std::move(line);
        };
        config.onCopy = [this, i] {
            if (i >= static_cast<int>(_lines.size())) return;
            _lines.insert(_lines.begin() + i + 1, _lines[static_cast<std::size_t>(i)]);
            rebuildCards();
        };
        // A single line gets no remove callback, so the list keeps at least one. The check inside
        // the callback repeats the rule against the count at the time of the press.
        if (count > 1) {
            config.onRemove = [this, i] {
                if (i >= static_cast<int>(_lines.size()) || _lines.size() <= 1) return;
                _lines.erase(_lines.begin() + i);
                rebuildCards();
            };
        }
        auto *card = new MeasureLineCard(std::move(config), host);
        _cardColumn->addWidget(card);
        _cards.emplace_back(card);
    }
    refresh();
}

// Before the first build there is nothing to relabel; build() reads the current language itself.
void MeasureEditor::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _body != nullptr) retext();
}

void MeasureEditor::retext() {
    // In place: what is typed, the caret and the scroll position stay.
    const S s = StringsX::s(this);
    const EditorTexts texts = EditorTexts::of(s, _readOnly);
    _title->setText(texts.title);
    if (_back) {
        _back->setToolTip(texts.back);
        _back->setAccessibleName(texts.back);
    }
    _customerTitle->setText(texts.customer);
    _name->setLabel(texts.name);
    _phone->setLabel(texts.phone);
    _address->setLabel(texts.address);
    _notes->setLabel(texts.notes);
    // Null in a read-only editor, where the cast gives null as well and the label is skipped.
    if (auto *add = qobject_cast<VButton *>(_addSize)) add->setLabel(texts.addSize);
    if (_save != nullptr) _save->setLabel(texts.save);
    if (_send != nullptr) _send->setLabel(texts.send);
    for (const auto &card : _cards) {
        if (card) card->retext(s);
    }
    refresh();
}

// Called when the number of lines or the language has changed. With three lines the English title
// reads "SIZES · 3".
void MeasureEditor::refresh() {
    const S s = StringsX::s(this);
    // A section title, written in capitals as the other section titles are.
    _sizesTitle->setText((s.t(QStringLiteral("Masat"), QStringLiteral("Sizes"), QStringLiteral("Mere")) + QStringLiteral(" · ") +
                          QString::number(_lines.size()))
                             .toUpper());
}

void MeasureEditor::setBusy(bool busy) {
    // Acts on a real change alone, so that the filter is installed exactly while _busy is set; the
    // destructor relies on that.
    if (busy != _busy) {
        // Keys go to the focused field, wherever the pointer is: while busy they (and presses on
        // the body) are held back here, so that nothing is typed that the write would not keep.
        if (busy) qApp->installEventFilter(this);
        else qApp->removeEventFilter(this);
    }
    _busy = busy;
    if (_save != nullptr) _save->setClickable(!busy);
    if (_send != nullptr) _send->setClickable(!busy);
    // Leaving waits for the write as the keys do: a worker who left during a send saw neither the
    // list reloaded nor the word that it was sent, and might send it again.
    if (_back) _back->setClickable(!busy);
    // Pointer events then pass by the content and its children and reach the scroll area around
    // it, while the fields keep their look instead of turning grey as disabled ones would.
    if (_content) _content->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
}

// Installed on the application, so it sees events for other windows and widgets too. It swallows
// by returning true, and does so just for targets inside this editor while it is busy; events for
// objects that are not widgets go on as usual.
bool MeasureEditor::eventFilter(QObject *watched, QEvent *event) {
    auto *target = qobject_cast<QWidget *>(watched);
    if (!_busy || target == nullptr) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        // Keys are held back for the whole body, the title bar and bottom buttons included,
        // whereas presses below are held back for the content alone; the buttons outside it are
        // blocked by setClickable.
        if (_body != nullptr && _body->isAncestorOf(target)) return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press on the body starts nothing; a release of a press begun before still ends it.
        if (_content && (_content == target || _content->isAncestorOf(target))) return true;
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

MeasureEditor::~MeasureEditor() {
    // Reached with _busy set when the editor is destroyed during a write; the coroutine then finds
    // its pointer null and leaves without touching the editor.
    if (_busy) qApp->removeEventFilter(this);
}

// Builds the row for a draft and for a sending alike, reading the texts from the widgets and the
// sizes from _lines, unusable lines included. A draft carries neither sent_at nor completed_at; a
// sending gives both the same moment. Cleared fields go out as empty strings, not as null.
Json MeasureEditor::values(bool send, const QString &now) const {
    Json values{{"kind", "measurement"},
                {"contact_name", _name->text().trimmed().toStdString()},
                {"contact_phone", _phone->text().trimmed().toStdString()},
                {"address", _address->text().trimmed().toStdString()},
                {"notes", _notes->text().trimmed().toStdString()},
                {"measurements", MeasureLine::toJson(_lines)},
                {"status", send ? "done" : "in_progress"}};
    if (send) {
        values["sent_at"] = now.toStdString();
        values["completed_at"] = now.toStdString();
    }
    return values;
}

// One path for both buttons. A draft may be incomplete, so the two checks before the write apply
// to sending alone. After a failure the editor stays open with its input, and the worker can try
// again.
QCoro::Task<> MeasureEditor::save(bool send) {
    // setBusy(true) below comes before the first wait, so a second press during the write ends
    // here.
    if (_busy || _readOnly) co_return;
    const S s = stringsOf(this);
    // One usable line is enough; others that are unfinished do not stop the sending and go along
    // with it.
    if (send && std::none_of(_lines.begin(), _lines.end(), [](const MeasureLine &line) { return line.usable(); })) {
        showVToast(this, s.t(QStringLiteral("Shkruani të paktën një masë (gjerësia dhe lartësia, min. 300 mm)."),
                             QStringLiteral("Enter at least one size (width and height, min. 300 mm)."),
                             QStringLiteral("Upišite bar jednu meru (širina i visina, min. 300 mm).")),
                   true);
        co_return;
    }
    // Named as the backend takes it: a name with a letter or digit, a phone with a digit.
    if (send && !ReadableContact::name(_name->text()) && !ReadableContact::phone(_phone->text()) &&
        !editorRowNames(_config.visit, "customer_id") && !editorRowNames(_config.visit, "quote_id")) {
        showVToast(this, editorNobodyNamedText(s), true);
        co_return;
    }
    // The editor may be closed during a wait. After each one this pointer is tested before a
    // member is touched.
    QPointer<MeasureEditor> self(this);
    setBusy(true);
    // A flag, because co_await is not allowed inside a catch block: the handler notes the case and
    // the reload follows after the try.
    bool sentMeanwhile = false;
    const QString now = Repo::utcNow();
    Json row = values(send, now);
    // A copy held by the coroutine, so the write does not depend on _config while it waits.
    const Repo repo = _config.repo;
    // A new measurement tried before may be stored already (its answer lost): it is then only
    // rewritten while unsent, like a draft.
    const bool retry = _isNew && _firstSave.has_value();
    try {
        if (_isNew) {
            // Kept from the first try on. If a Save at 08:00 fails and the next comes at 08:05,
            // starts_at stays 08:00, while a sending stamps sent_at with 08:05.
            if (!_firstSave) _firstSave = now;
            // Creator and assignees are set for a new row alone; the row of an existing
            // measurement leaves these keys out. Without a user, created_by is null and assignees
            // is an empty list.
            const std::optional<QString> user = repo.userId();
            row["starts_at"] = _firstSave->toStdString();
            row["created_by"] = user ? Json(user->toStdString()) : Json();
            row["assignees"] = user ? Json::array({user->toStdString()}) : Json::array();
        }
        co_await write(repo, _id, std::move(row), _isNew, retry);
        if (!self) co_return;
        showVToast(this, send ? s.t(QStringLiteral("Matjet u dërguan në zyrë."), QStringLiteral("Measurements sent to the office."),
                                    QStringLiteral("Merenja su poslata."))
                              : s.saved());
        // The buttons are freed before closing, and nothing touches the editor after onClose,
        // which may take it away.
        setBusy(false);
        if (_config.onClose) _config.onClose(true);
        co_return;
    } catch (const NoRowError &e) {
        qDebug().noquote() << "MEASURE_SAVE:" << e.what();
        if (!self) co_return;
        // A first save of a new measurement has no earlier row that could have been sent, so there
        // this error gets the general text instead.
        if (!_isNew || retry) {
            // Sent (or removed) meanwhile from another device: this draft must not overwrite it.
            showVToast(this,
                       s.t(QStringLiteral("Kjo matje u dërgua ndërkohë nga një pajisje tjetër. Hapet vetëm për lexim."),
                           QStringLiteral("This measurement was sent meanwhile from another device. It opens read-only."),
                           QStringLiteral("Ovo merenje je u međuvremenu poslato sa drugog uređaja. Otvara se samo za čitanje.")),
                       true);
            sentMeanwhile = true;
        } else {
            showVToast(this, editorErrorText(s), true);
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << "MEASURE_SAVE:" << e.what();
        if (!self) co_return;
        // A refusal that a retry cannot mend is said in words; a send naming nobody (its planned
        // customer taken away meanwhile) as the check before sending says it.
        const std::optional<QString> code = RefusalWords::codeOf(e);
        // A refusal that visitRefusalText has no words for falls back to the general text.
        showVToast(this, send && code == QLatin1String("23502") ? editorNobodyNamedText(s) : visitRefusalText(s, e).value_or(editorErrorText(s)),
                   true);
    }
    if (!self) co_return;
    setBusy(false);
    if (sentMeanwhile) co_await reopenReadOnly();
}

// Takes its arguments by value, because a coroutine goes on after the caller's expression has
// ended. An existing draft is updated, a new one inserted, and a retry tries the update first and
// inserts if nothing is stored under the id.
QCoro::Task<> MeasureEditor::write(Repo repo, QString id, Json row, bool isNew, bool retry) {
    if (!isNew || retry) {
        bool missing = false;
        try {
            // The row is passed without moving it, as a retry may still need it for the insert at
            // the end.
            co_await repo.updateDraftMeasurement(id, row);
        } catch (const NoRowError &) {
            // For an existing measurement the missing row is the answer itself, and save() turns
            // it into the message that it was sent meanwhile.
            if (!isNew) throw;
            missing = true;
        }
        if (!missing) co_return;
        // No unsent row: either the earlier try stored nothing, or the row was sent since.
        const Repo::RowsOptions options{.select = QStringLiteral("id"), .eq = {{QStringLiteral("id"), id.toStdString()}}};
        const std::vector<Json> stored = co_await repo.rows(QStringLiteral("visits"), options);
        // Stored under this id, yet not taken by the draft update. An insert would collide with
        // it, so the same error as for an existing draft is raised. If the first try stored
        // nothing, the list is empty and the insert below goes ahead.
        if (!stored.empty()) throw NoRowError(QStringLiteral("visits"), QStringLiteral("update"));
    }
    co_await repo.saveNewMeasurement(id, std::move(row));
}

// Called by save() once the busy state is lifted. A failed reload is logged and not shown, since
// the worker has already been told that the measurement was sent.
QCoro::Task<> MeasureEditor::reopenReadOnly() {
    QPointer<MeasureEditor> self(this);
    std::optional<Json> stored;
    try {
        const Repo::RowsOptions options{.select = QStringLiteral("*"), .eq = {{QStringLiteral("id"), _id.toStdString()}}};
        const std::vector<Json> rows = co_await _config.repo.rows(QStringLiteral("visits"), options);
        if (!rows.empty()) stored = rows.front();
    } catch (const std::exception &e) {
        qDebug().noquote() << "MEASURE_SAVE:" << e.what();
    }
    if (!self) co_return;
    // Set even when the reload brought nothing, so save() does nothing in this editor from here
    // on.
    _readOnly = true;
    if (stored) {
        // Both are replaced before build(), which fills the fields from the one and the cards from
        // the other. No blank line is added for a row without sizes.
        _config.visit = stored;
        _lines = MeasureLine::listOf(stored->contains("measurements") ? (*stored)["measurements"] : Json());
    }
    build();
}

void MeasureEditor::paintEvent(QPaintEvent *) {
    // The layer is opened without dimming, so this fill is what covers the screen beneath.
    QPainter(this).fillRect(rect(), VThemeX::v().bg);
}

// Gives true just when the editor closed after a successful write, so the opener knows to reload.
// Going back, dismissing the layer and a context without a navigator give false. `context` is used
// only before the wait, so it need not outlive it.
QCoro::Task<bool> openMeasureEditor(QWidget *context, Repo repo, std::optional<Json> visit, bool readOnly) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) co_return false;
    OverlayLayer::Options options;
    options.dim = 0;
    options.fadeMs = 0;
    options.placement = [](const QRect &area, QWidget *) { return area; };
    auto *scope = new StringsScope(StringsX::s(context));
    // The editor covers the screen it was opened from and speaks its language, also after a
    // change while it is open.
    if (StringsScope *opener = StringsScope::nearest(context)) {
        // With `scope` as the receiver, Qt drops the connection when either side is destroyed, so
        // the captured pointer is not used after that.
        QObject::connect(opener, &StringsScope::langChanged, scope, [scope](Lang lang) { scope->setS(S(lang)); });
    }
    QPointer<QWidget> host(scope);
    // The dismissal check needs the editor, which is made further down. Both share this cell,
    // filled before the layer is created; once the editor is gone it reads null and dismissal is
    // allowed.
    auto editorRef = std::make_shared<QPointer<MeasureEditor>>();
    // Escape, like the back arrow, waits while the measurement is being written.
    options.dismissible = [editorRef] { return !*editorRef || !(*editorRef)->busy(); };
    auto *editor = new MeasureEditor({.repo = std::move(repo),
                                      .visit = std::move(visit),
                                      .readOnly = readOnly,
                                      .onClose =
                                          [host](bool saved) {
                                              // The scope may already be gone when the editor
                                              // reports closing; then there is no layer left to
                                              // close from here.
                                              if (!host) return;
                                              if (saved) Navigator::pop(host, std::any(true));
                                              else Navigator::dismiss(host);
                                          }},
                                     scope);
    *editorRef = editor;
    scope->setChild(editor);
    auto *layer = new OverlayLayer(scope, options);
    const std::optional<std::any> answer = co_await navigator->open(layer);
    // A dismissed layer leaves no value, so the tests run from the outside in. The pointer form of
    // any_cast gives null for another type, where the value form after it would throw.
    co_return answer.has_value() && answer->has_value() && std::any_cast<bool>(&*answer) != nullptr &&
        std::any_cast<bool>(*answer);
}

} // namespace tesmaro
