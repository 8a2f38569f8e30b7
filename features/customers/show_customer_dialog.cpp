#include "features/customers/show_customer_dialog.h"

#include "core/v_text.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/refusal_text.h"
#include "shared/refusal_words.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_segmented.h"
#include "shared/v_text_input.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <functional>

namespace tesmaro {
namespace {

constexpr int kSpacing = 14;
constexpr int kRowSpacing = 8;

const QString kPerson = QStringLiteral("person");
const QString kBusiness = QStringLiteral("business");

QString text(const std::optional<std::string> &value) {
    return value.has_value() ? QString::fromStdString(*value) : QString();
}

// A trimmed text, or null when nothing is left.
Json nullable(const QString &typed) {
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? Json() : Json(trimmed.toStdString());
}

// Why a customer is not deleted: rows of the company still name it.
QString stillNamedText(const S &s) {
    return s.t(QStringLiteral("Ky klient ka oferta, porosi ose fatura, prandaj nuk mund të fshihet."),
               QStringLiteral("This customer has quotes, orders or invoices, so it cannot be deleted."),
               QStringLiteral("Ovaj kupac ima ponude, naloge ili fakture, pa se ne može obrisati."),
               QStringLiteral("Dieser Kunde hat Angebote, Aufträge oder Rechnungen und kann daher nicht gelöscht werden."));
}

// The body of the customer dialog: the kind, the seven fields, the error text and the buttons.
// It saves or deletes through the repository itself and closes its dialog with the result.
class CustomerForm : public QWidget {
public:
    enum class Running { nothing, save, remove };

    CustomerForm(Repo repo, std::optional<Customer> existing, S s, std::function<void()> onLateWrite)
        : _repo(std::move(repo)), _existing(std::move(existing)), _s(std::move(s)),
          _newId(_existing.has_value() ? QString() : Repo::newId()), _onLateWrite(std::move(onLateWrite)) {
        setObjectName(QStringLiteral("customerForm"));
        const Customer start = _existing.value_or(Customer{});
        _kind = QString::fromStdString(start.kind) == kBusiness ? kBusiness : kPerson;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kSpacing);

        _kinds = new VSegmented<QString>({{kPerson, _s.person()}, {kBusiness, _s.business()}}, _kind,
                                         [this](QString kind) { setKind(std::move(kind)); });
        _kinds->setObjectName(QStringLiteral("customerKind"));
        column->addWidget(_kinds, 0, Qt::AlignLeft);

        const auto submit = [this] { save(); };
        _name = input("customerName", _s.name(), QString::fromStdString(start.name), Qt::ImhNone, submit);
        column->addWidget(_name);

        auto *contact = new QHBoxLayout();
        contact->setSpacing(kRowSpacing);
        _phone = input("customerPhone", _s.phone(), text(start.phone), Qt::ImhDialableCharactersOnly, submit);
        _email = input("customerEmail", _s.email(), text(start.email), Qt::ImhEmailCharactersOnly, submit);
        contact->addWidget(_phone, 1);
        contact->addWidget(_email, 1);
        column->addLayout(contact);

        auto *place = new QHBoxLayout();
        place->setSpacing(kRowSpacing);
        _address = input("customerAddress", _s.address(), text(start.address), Qt::ImhNone, submit);
        _city = input("customerCity", _s.city(), text(start.city), Qt::ImhNone, submit);
        place->addWidget(_address, 3);
        place->addWidget(_city, 2);
        column->addLayout(place);

        _businessNo = input("customerBusinessNo", _s.businessNo(), text(start.businessNo), Qt::ImhNone, submit);
        _businessNo->setVisible(_kind == kBusiness);
        column->addWidget(_businessNo);

        _notes = new VTextInput({.text = text(start.notes), .label = _s.notes(), .multiline = true});
        _notes->setObjectName(QStringLiteral("customerNotes"));
        column->addWidget(_notes);

        _error = new VLabel(QString(), VText::bodyS, &VColors::danger);
        _error->setObjectName(QStringLiteral("customerError"));
        _error->hide();
        column->addWidget(_error);

        auto *buttons = new QHBoxLayout();
        buttons->setContentsMargins(0, 6, 0, 0);
        buttons->setSpacing(kRowSpacing);
        if (_existing.has_value()) {
            _delete = new VButton({.label = _s.deleteLabel(), .kind = VButtonKind::ghost});
            _delete->setObjectName(QStringLiteral("customerDelete"));
            buttons->addWidget(_delete);
        }
        buttons->addStretch(1);
        auto *cancel = new VButton({.label = _s.cancel(), .kind = VButtonKind::secondary});
        cancel->setObjectName(QStringLiteral("customerCancel"));
        cancel->setOnPressed([cancel] { Navigator::dismiss(cancel); });
        buttons->addWidget(cancel);
        _save = new VButton({.label = _s.save(), .kind = VButtonKind::primary});
        _save->setObjectName(QStringLiteral("customerSave"));
        buttons->addWidget(_save);
        column->addLayout(buttons);
        setRunning(Running::nothing);
    }

    void focusName() { _name->focusInput(); }

private:
    [[nodiscard]] VTextInput *input(const char *name, const QString &label, const QString &value,
                                    Qt::InputMethodHints hints, std::function<void()> submit) {
        auto *field = new VTextInput({.text = value, .label = label, .inputHints = hints, .onSubmit = std::move(submit)});
        field->setObjectName(QString::fromUtf8(name));
        return field;
    }

    // Cancel, Escape or a tap outside answered the dialog already.
    [[nodiscard]] bool closed() const {
        const OverlayLayer *layer = OverlayLayer::enclosing(this);
        return layer == nullptr || layer->finished();
    }

    void setKind(QString kind) {
        _kind = std::move(kind);
        _kinds->setValue(_kind);
        // The number stays in its field while hidden and is saved whatever the kind.
        _businessNo->setVisible(_kind == kBusiness);
    }

    void showError(const QString &error) {
        _error->setText(error);
        _error->show();
    }

    [[nodiscard]] Json values() const {
        return Json{{"kind", _kind.toStdString()},
                    {"name", _name->text().trimmed().toStdString()},
                    {"phone", nullable(_phone->text())},
                    {"email", nullable(_email->text())},
                    {"address", nullable(_address->text())},
                    {"city", nullable(_city->text())},
                    {"business_no", nullable(_businessNo->text())},
                    {"notes", nullable(_notes->text())}};
    }

    void save() {
        if (_running != Running::nothing) return;
        if (_name->text().trimmed().isEmpty()) {
            showError(_s.nameRequired());
            return;
        }
        saving();
    }

    QCoro::Task<> saving() {
        QPointer<CustomerForm> self(this);
        const std::function<void()> late = _onLateWrite;
        setRunning(Running::save);
        std::optional<Customer> stored;
        std::exception_ptr failure;
        try {
            const std::optional<QString> id =
                _existing.has_value() ? std::optional<QString>(QString::fromStdString(_existing->id)) : std::nullopt;
            Json row = values();
            // One id for every press: a press after a lost answer finds the customer it stored.
            if (!id) row["id"] = _newId.toStdString();
            stored = co_await _repo.saveCustomer(std::move(row), id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || self->closed()) {
            // Closed while saving: the dialog answered none, yet the customer is stored.
            if (stored.has_value() && late) late();
            co_return;
        }
        if (stored.has_value()) {
            popVDialog(this, *stored);
            co_return;
        }
        // The values stay; Save can be pressed again (a refused value said in words).
        setRunning(Running::nothing);
        showError(refusalText(_s, failure).value_or(_s.somethingWrong()));
    }

    void remove() {
        if (_running != Running::nothing || !_existing.has_value()) return;
        removing();
    }

    QCoro::Task<> removing() {
        QPointer<CustomerForm> self(this);
        const Customer existing = *_existing;
        const std::function<void()> late = _onLateWrite;
        setRunning(Running::remove);
        bool removed = false;
        std::exception_ptr failure;
        try {
            co_await _repo.deleteCustomer(QString::fromStdString(existing.id));
            removed = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || self->closed()) {
            if (removed && late) late();
            co_return;
        }
        if (removed) {
            popVDialog(this, existing);
            co_return;
        }
        // Said in the dialog, which stays open with its values: a silent failure would look
        // like a deletion that did not take. A customer that quotes, orders, visits or invoices
        // still name is kept by the backend (23503) however often Delete is pressed.
        setRunning(Running::nothing);
        showError(RefusalWords::codeOf(failure) == QStringLiteral("23503") ? stillNamedText(_s) : _s.somethingWrong());
    }

    // Save and Delete never run at the same time: while one runs it shows its spinner and the
    // other waits, disabled.
    void setRunning(Running running) {
        _running = running;
        const bool idle = running == Running::nothing;
        _save->setBusy(running == Running::save);
        _save->setOnPressed(idle ? std::function<void()>([this] { save(); }) : std::function<void()>());
        if (_delete != nullptr) {
            _delete->setBusy(running == Running::remove);
            _delete->setOnPressed(idle ? std::function<void()>([this] { remove(); }) : std::function<void()>());
        }
    }

    Repo _repo;
    std::optional<Customer> _existing;
    S _s;
    QString _newId; // of the customer being created
    std::function<void()> _onLateWrite;
    QString _kind;
    Running _running = Running::nothing;
    VSegmented<QString> *_kinds;
    VTextInput *_name;
    VTextInput *_phone;
    VTextInput *_email;
    VTextInput *_address;
    VTextInput *_city;
    VTextInput *_businessNo;
    VTextInput *_notes;
    VLabel *_error;
    VButton *_delete = nullptr;
    VButton *_save;
};

} // namespace

QCoro::Task<std::optional<Customer>> showCustomerDialog(const QWidget *context, Repo repo, std::optional<Customer> existing,
                                                        std::function<void()> onLateWrite) {
    const S s = stringsOf(context);
    const QString title = existing.has_value() ? s.editCustomer() : s.newCustomer();
    const bool creating = !existing.has_value();
    auto *form = new CustomerForm(std::move(repo), std::move(existing), s, std::move(onLateWrite));
    QPointer<CustomerForm> guard(form);
    auto answer = showVDialog<Customer>(context, form, title);
    // The dialog is on screen now (without a navigator the form is gone already).
    if (guard && creating) guard->focusName();
    return answer;
}

} // namespace tesmaro
