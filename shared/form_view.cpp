/*
 * Builds one widget per field, lets the user edit, and closes the dialog with a result map. Values
 * live in two places: text, multiline and number inputs hold their own text until collect reads
 * it, while select, date and toggle callbacks write each change into _values and then update their
 * widget. The maps from key to widget, filled during construction, connect the two sides. Save
 * goes through collect, which either yields the whole map or shows one error and leaves the dialog
 * open; delete and cancel bypass it.
 */
#include "shared/form_view.h"

#include "core/v_text.h"
#include "shared/form_values.h"
#include "shared/navigator.h"
#include "shared/show_v_dialog.h"
#include "shared/v_button.h"
#include "shared/v_date_box.h"
#include "shared/v_label.h"
#include "shared/v_select.h"
#include "shared/v_text_input.h"
#include "shared/v_toggle_switch.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kToggleRowHeight = 40;
constexpr int kButtonsGap = 8; // above the button row, beyond the field spacing

// The kinds that have an entry in _editors; focusFirst relies on this before its lookup.
bool isTextKind(FKind kind) { return kind == FKind::text || kind == FKind::multiline || kind == FKind::number; }

// Narrower than parseFormNumber, which also reads a plus sign and an exponent.
bool numberCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-';
}

// Text holding a number is not numeric here, so startText keeps "12.0" as it is, while the double
// 12.0 becomes "12".
bool isNumeric(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Needed beside isNone because a select option may have an empty value, which must not satisfy a
// required field.
bool isEmptyText(const QVariant &value) { return value.typeId() == QMetaType::QString && value.toString().isEmpty(); }

} // namespace

// _values is copied from the member _options, since the parameter has already been moved from;
// _options must therefore stay declared before _values.
FormView::FormView(std::vector<F> fields, FormOptions options, S s, QWidget *parent)
    : QWidget(parent), _fields(std::move(fields)), _options(std::move(options)), _s(s), _values(_options.initial) {
    setObjectName(QStringLiteral("form"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldSpacing);

    // Pairing runs from the start: of three half fields in a row, the first two share a row.
    for (std::size_t i = 0; i < _fields.size(); ++i) {
        if (_fields[i].half && i + 1 < _fields.size() && _fields[i + 1].half) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("row-") + _fields[i].key);
            auto *pair = new QHBoxLayout(row);
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(kHalfSpacing);
            // Aligned to the top so that fields of different heights start on the same line.
            pair->addWidget(makeField(_fields[i]), 1, Qt::AlignTop);
            pair->addWidget(makeField(_fields[i + 1]), 1, Qt::AlignTop);
            column->addWidget(row);
            // The neighbour is already placed, so this skips it; the loop's own step then moves on
            // to the field after the pair.
            ++i;
        } else {
            column->addWidget(makeField(_fields[i]));
        }
    }

    _errorLabel = new VLabel(QString(), VText::bodyS, &VColors::danger);
    _errorLabel->setObjectName(QStringLiteral("formError"));
    _errorLabel->hide();
    column->addWidget(_errorLabel);
    column->addSpacing(kButtonsGap);
    column->addWidget(makeButtons());
}

QString FormView::startText(FKind kind, const QVariant &value) {
    if (isNone(value)) {
        return {};
    }
    if (kind == FKind::number && isNumeric(value)) {
        return formNumberText(value.toDouble());
    }
    return value.toString();
}

// Both tests are needed: a JSON null converted to a QVariant is valid yet null, while a missing
// key gives an invalid one.
bool FormView::isNone(const QVariant &value) { return !value.isValid() || value.isNull(); }

// Creates the widget for one field from its value in _values and registers it under the field's
// key. Keys must be unique within a form: a second field with the same key would replace the first
// one's pointer, and collect would then read the later widget for both. The widget has no parent
// yet; adding it to a layout gives it one, so the maps hold pointers without owning them.
QWidget *FormView::makeField(const F &field) {
    const QVariant initial = _values.value(field.key);
    QWidget *made = nullptr;
    switch (field.kind) {
    case FKind::text:
    case FKind::multiline:
    case FKind::number: {
        const bool number = field.kind == FKind::number;
        VTextInput::Config config{.text = startText(field.kind, initial),
                                  .label = field.label,
                                  .hint = field.hint,
                                  .suffix = field.suffix.value_or(QString()),
                                  .multiline = field.kind == FKind::multiline,
                                  .style = number ? VText::num : VText::body,
                                  .accepts = number ? std::function<bool(QChar)>(numberCharacter) : nullptr,
                                  .inputHints = number ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone};
        // Enter has to remain available for line breaks in a multiline input, so only single-line
        // ones save on submit.
        if (field.kind != FKind::multiline) {
            config.onSubmit = [this] { save(); };
        }
        auto *input = new VTextInput(std::move(config));
        _editors[field.key] = input;
        made = input;
        break;
    }
    case FKind::select: {
        // Copied so that the callback can capture it by value and hold no reference to the field;
        // it finds the field again by key when an option is picked.
        const QString key = field.key;
        auto *select = new VSelect({.label = field.label,
                                    .options = field.options,
                                    .selected = selectedIndexOf(field),
                                    .onPicked = [this, key](int index) {
                                        const F *f = nullptr;
                                        for (const F &candidate : _fields) {
                                            if (candidate.key == key) {
                                                f = &candidate;
                                            }
                                        }
                                        // Checked as a signed number, because -1 cast to size_t
                                        // would become a huge index.
                                        if (f == nullptr || index < 0 || index >= static_cast<int>(f->options.size())) {
                                            return;
                                        }
                                        // Stores the option's value, not its label: index 1 of
                                        // {"a", "Alpha"}, {"b", "Beta"} stores "b". collect reads
                                        // this entry, and the next call only changes what the
                                        // widget shows.
                                        _values[key] = f->options[static_cast<std::size_t>(index)].first;
                                        _selects[key]->setSelectedIndex(index);
                                    }});
        _selects[key] = select;
        made = select;
        break;
    }
    case FKind::date: {
        const QString key = field.key;
        auto *box = new VDateBox({.label = field.label, .date = dateOf(field), .onPicked = [this, key](QDate day) {
                                      // From here on the entry is a QDate, even if the initial
                                      // value was text; dateOf accepts both.
                                      _values[key] = day;
                                      _dates[key]->setDate(day);
                                  }});
        _dates[key] = box;
        made = box;
        break;
    }
    case FKind::toggle: {
        const QString key = field.key;
        auto *row = new QWidget;
        row->setFixedHeight(kToggleRowHeight);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto *label = new VLabel(field.label, VText::body, &VColors::text);
        label->setMaxLines(2);
        layout->addWidget(label, 1, Qt::AlignVCenter);
        auto *toggle = new VToggleSwitch(toggleOf(field), [this, key](bool on) {
            _values[key] = on;
            _toggles[key]->setOn(on);
        });
        toggle->setAccessibleName(field.label);
        layout->addWidget(toggle, 0, Qt::AlignVCenter);
        _toggles[key] = toggle;
        // The switch needs its own name because the common line at the end names the surrounding
        // row.
        toggle->setObjectName(QStringLiteral("toggle-") + key);
        made = row;
        break;
    }
    }
    made->setObjectName(QStringLiteral("field-") + field.key);
    return made;
}

QWidget *FormView::makeButtons() {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("formButtons"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (_options.canDelete) {
        // The explicit this is required: the local variable remove is already in scope in its own
        // initializer and hides the method. The same holds for cancel and save below.
        auto *remove = new VButton({.label = _s.deleteLabel(), .onPressed = [this] { this->remove(); },
                                    .kind = VButtonKind::ghost});
        remove->setObjectName(QStringLiteral("delete"));
        layout->addWidget(remove);
    }
    // Pushes cancel and save to the right edge and leaves delete, when offered, at the left.
    layout->addStretch(1);
    auto *cancel = new VButton({.label = _s.cancel(), .onPressed = [this] { this->cancel(); },
                                .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(cancel);
    auto *save = new VButton({.label = _options.saveLabel.value_or(_s.save()), .onPressed = [this] { this->save(); },
                              .kind = VButtonKind::primary});
    save->setObjectName(QStringLiteral("save"));
    layout->addWidget(save);
    return row;
}

int FormView::selectedIndexOf(const F &field) const {
    // Only an option of exactly the stored value shows as chosen.
    const QVariant stored = _values.value(field.key);
    // A stored number 3 does not match the option "3", so nothing shows as chosen; the stored
    // value still stays in _values and is returned by collect unless the user picks another.
    if (stored.typeId() != QMetaType::QString) {
        return -1;
    }
    const QString text = stored.toString();
    for (std::size_t i = 0; i < field.options.size(); ++i) {
        if (field.options[i].first == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::optional<QDate> FormView::dateOf(const F &field) const {
    const QVariant stored = _values.value(field.key);
    switch (stored.typeId()) {
    case QMetaType::QDate:
        return stored.toDate().isValid() ? std::optional<QDate>(stored.toDate()) : std::nullopt;
    // Keeps the calendar day of the timestamp as stored, without converting it to another time
    // zone.
    case QMetaType::QDateTime:
        return stored.toDateTime().isValid() ? std::optional<QDate>(stored.toDateTime().date()) : std::nullopt;
    case QMetaType::QString:
        // Rows from the backend carry dates as text.
        return dateFromParam(stored.toString());
    default:
        return std::nullopt;
    }
}

// Only a real bool that is true turns the switch on; 1 or the text "true" shows as off.
bool FormView::toggleOf(const F &field) const {
    const QVariant stored = _values.value(field.key);
    return stored.typeId() == QMetaType::Bool && stored.toBool();
}

// Walks the fields in list order and stops at the first refusal, discarding the partial map.
// Besides returning none, a refusal changes the view, since it shows the reason in the error
// label.
std::optional<QVariantMap> FormView::collect() {
    QVariantMap result;
    for (const F &field : _fields) {
        QVariant value;
        switch (field.kind) {
        case FKind::text:
        case FKind::multiline:
            if (const auto text = formTextValue(_editors.at(field.key)->text())) {
                value = *text;
            }
            break;
        case FKind::number: {
            const QString text = _editors.at(field.key)->text();
            if (const auto number = parseFormNumber(text)) {
                // Without an unreadable text, input such as "1,2,3" falls through as none, so a
                // required field reports it as missing. Blank input takes that path in either
                // case.
                value = *number;
            } else if (field.unreadable && !text.trimmed().isEmpty()) {
                showError(*field.unreadable);
                return std::nullopt;
            }
            break;
        }
        case FKind::select:
        case FKind::date:
        case FKind::toggle:
            // An untouched field returns its initial value unchanged: a date that came as text
            // stays text, and a toggle without an initial value gives an invalid QVariant, not
            // false.
            value = _values.value(field.key);
            break;
        }
        // Inserted even when there is no value, so the caller can tell a cleared field from one
        // the form does not have.
        result.insert(field.key, value);
        // The first missing required field in list order is the one reported.
        if (field.required && (isNone(value) || isEmptyText(value))) {
            showError(field.label + QStringLiteral(": ") + _s.t(QStringLiteral("duhet plotësuar"),
                                                                QStringLiteral("is required"),
                                                                QStringLiteral("je obavezno")));
            return std::nullopt;
        }
    }
    // Runs only after every field has passed, so the caller's check can count on the required
    // values being present.
    if (_options.validate) {
        if (std::optional<QString> refused = _options.validate(result)) {
            showError(std::move(refused));
            return std::nullopt;
        }
    }
    return result;
}

// Keeps the stored error and the label in step; passing none clears the text and hides the label.
void FormView::showError(std::optional<QString> error) {
    _error = std::move(error);
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
}

void FormView::save() {
    if (std::optional<QVariantMap> result = collect()) {
        popVDialog(this, std::move(*result));
    }
}

// A save's map holds only field keys, so this entry marks a deletion as long as no field is itself
// named "_delete".
void FormView::remove() { popVDialog(this, QVariantMap{{QStringLiteral("_delete"), true}}); }

void FormView::cancel() { Navigator::dismiss(this); }

void FormView::focusFirst() {
    // The kind test keeps at() from throwing, since other kinds have no entry in _editors.
    if (!_fields.empty() && isTextKind(_fields.front().kind)) {
        _editors.at(_fields.front().key)->focusInput();
    }
}

} // namespace tesmaro
