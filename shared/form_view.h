#pragma once

#include "l10n/s.h"
#include "shared/f.h"
#include "shared/form_options.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace tesmaro {

class VDateBox;
class VLabel;
class VSelect;
class VTextInput;
class VToggleSwitch;

// The body of the generic form dialog: the fields in rows (two consecutive half fields share
// one), the error text and the buttons. Select, date and toggle fields keep their values in a
// copy of the initial map; text, multiline and number fields in their editors. Saving builds
// the result field by field and stops at the first required field without a value. The view
// closes its dialog with the result map, with {"_delete": true}, or without a result.
class FormView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldSpacing = 14;
    static constexpr int kHalfSpacing = 8;

    FormView(std::vector<F> fields, FormOptions options, S s, QWidget *parent = nullptr);

    // The result of a save: one entry per field (an invalid QVariant for none), or none when a
    // required field is missing or `validate` refused; the error text then says why.
    [[nodiscard]] std::optional<QVariantMap> collect();
    // The save button and Enter in a single-line input: closes with the result when it passes.
    void save();
    // "Delete": closes with {"_delete": true} without any check.
    void remove();
    // "Cancel": closes without a result.
    void cancel();
    // Gives the keyboard focus to the first field when it is a text, multiline or number one.
    void focusFirst();

    [[nodiscard]] const QVariantMap &values() const { return _values; }
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }

    // The starting text of a text, multiline or number editor for an initial value.
    [[nodiscard]] static QString startText(FKind kind, const QVariant &value);
    // Whether a value counts as none: absent, invalid or null.
    [[nodiscard]] static bool isNone(const QVariant &value);

private:
    [[nodiscard]] QWidget *makeField(const F &field);
    [[nodiscard]] QWidget *makeButtons();
    [[nodiscard]] int selectedIndexOf(const F &field) const;
    [[nodiscard]] std::optional<QDate> dateOf(const F &field) const;
    [[nodiscard]] bool toggleOf(const F &field) const;
    void showError(std::optional<QString> error);

    std::vector<F> _fields;
    FormOptions _options;
    S _s;
    QVariantMap _values;
    std::map<QString, VTextInput *> _editors;
    std::map<QString, VSelect *> _selects;
    std::map<QString, VDateBox *> _dates;
    std::map<QString, VToggleSwitch *> _toggles;
    VLabel *_errorLabel = nullptr;
    std::optional<QString> _error;
};

} // namespace tesmaro
