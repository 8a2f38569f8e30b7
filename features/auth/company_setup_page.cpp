/*
 * Collects the details of a user's first company and sends them to the session. A press of the
 * button or Enter in the phone field passes through _submit(), which filters it, to create(),
 * which awaits the session and leaves the outcome in _busy, _failed, _limited and _failure.
 * refresh() turns these into the button's busy state and the error line. retext() sets the words
 * of the current language and rebuilds both buttons, which must exist before refresh() runs
 * because it uses _continue unchecked.
 */
#include "features/auth/company_setup_page.h"

#include "core/v_text.h"
#include "core/v_text_style.h"
#include "data/backend/backend_error.h"
#include "data/repo.h"
#include "features/auth/auth_layout.h"
#include "l10n/strings_scope.h"
#include "shared/refusal_text.h"
#include "shared/swap_widget.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmaro {

namespace {

constexpr int kSetupPrimaryHeight = 42;
constexpr int kSignOutHeight = 36;
constexpr int kSetupErrorGap = 12;
constexpr int kCaptionGap = 6;

// A caption above its input, as the sign-in form lays out its fields.
QWidget *makeRow(VLabel *caption, VTextInput *input, QWidget *parent) {
    // Adding the two widgets to the row's layout also moves them under the row, whatever parent
    // they were made with.
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCaptionGap);
    column->addWidget(caption);
    column->addWidget(input);
    return row;
}

} // namespace

CompanySetupPage::CompanySetupPage(AppSession *session, QWidget *parent) : QWidget(parent), _session(session), _companyId(Repo::newId()) {
    setObjectName(QStringLiteral("companySetupPage"));

    _form = new QWidget;
    _form->setObjectName(QStringLiteral("companySetupForm"));
    _column = new QVBoxLayout(_form);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(16);

    _title = new VLabel(QString(), VText::headingL, &VColors::text, _form);
    _title->setObjectName(QStringLiteral("title"));
    _body = new VLabel(QString(), VText::body, &VColors::textSecondary, _form);
    _body->setObjectName(QStringLiteral("body"));
    auto *heading = new QVBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(_title);
    heading->addWidget(_body);
    _column->addLayout(heading);

    // Captions start empty; retext() at the end of the constructor gives them their words.
    const auto caption = [this](const char *name) {
        auto *label = new VLabel(QString(), VText::label, &VColors::textMuted, _form);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    _nameLabel = caption("companyNameLabel");
    _name = new VTextInput({}, _form);
    _name->setObjectName(QStringLiteral("companyName"));
    _column->addWidget(makeRow(_nameLabel, _name, _form));

    _cityLabel = caption("cityLabel");
    _city = new VTextInput({}, _form);
    _city->setObjectName(QStringLiteral("city"));
    _column->addWidget(makeRow(_cityLabel, _city, _form));

    _phoneLabel = caption("phoneLabel");
    // Enter in the phone field submits; in the other two it does nothing special.
    _phone = new VTextInput({.inputHints = Qt::ImhDialableCharactersOnly, .onSubmit = [this] { _submit(); }}, _form);
    _phone->setObjectName(QStringLiteral("phone"));
    _column->addWidget(makeRow(_phoneLabel, _phone, _form));

    _errorLabel = new VLabel(QString(), VText::bodyS, &VColors::danger, _form);
    _errorLabel->setObjectName(QStringLiteral("error"));
    // The column's spacing already stands above the label, so only what it lacks is added: 12 - 16
    // = -4, held at 0. With a spacing of 8 the label would add 4.
    _errorLabel->setContentsMargins(0, std::max(0, kSetupErrorGap - _column->spacing()), 0, 0);
    _errorLabel->hide();
    _column->addWidget(_errorLabel);

    // The first call appends the buttons, so it must come before the stretch; after it, they would
    // be pushed to the bottom of the form.
    replaceButtons();
    _column->addStretch();

    _frame = new AuthLayout(_form, {}, this);
    _frame->keepSteadyAbove(_errorLabel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_frame);
    retext();
}

// Goes by _failed and not by the label's visibility, which is also false while the page itself is
// hidden.
QString CompanySetupPage::error() const { return _failed ? _errorLabel->text() : QString(); }

void CompanySetupPage::_submit() {
    // Enter in the phone field reaches here while the button is disabled; a second call would
    // create a second company.
    if (_busy) {
        return;
    }
    const QString name = _name->text();
    // Trimming serves this test only: three spaces stop here, while a name with a space at its end
    // is passed on unchanged.
    if (name.trimmed().isEmpty()) {
        return;
    }
    // The returned task is dropped: a QCoro task starts at once and runs to its end without an
    // owner, and create() catches whatever the session call throws.
    create(name, _city->text(), _phone->text());
}

// The texts are taken by value because the coroutine outlives the call in _submit(); references
// would dangle once it suspends.
QCoro::Task<> CompanySetupPage::create(QString name, QString city, QString phone) {
    QPointer<CompanySetupPage> self(this);
    AppSession *session = _session;
    // Set before the first suspension, so a second Enter already finds the page busy.
    _busy = true;
    _failed = false;
    refresh();
    bool failed = false;
    bool limited = false;
    std::exception_ptr failure;
    try {
        co_await session->createCompany(_companyId, name, city, phone);
    } catch (const BackendError &error) {
        failed = true;
        limited = error.isRefusal() && error.code() == QLatin1String("LIMIT");
        // The exception can be captured only inside its handler. Failures of other types leave the
        // pointer null and _limited false.
        failure = std::current_exception();
    } catch (...) {
        failed = true;
    }
    // The page can be destroyed while the call runs, for instance when the root replaces it after
    // a success. From here on members may be touched only if it still exists.
    if (!self) {
        co_return;
    }
    _failed = failed;
    _limited = limited;
    _failure = failure;
    _busy = false;
    refresh();
}

// Makes both buttons anew with labels in the current language. The new primary button takes over
// _busy, so a language change during a running call does not make it look idle.
void CompanySetupPage::replaceButtons() {
    const S s = StringsX::s(this);
    auto *primary = new VButton(VButton::Config{.label = s.continueLabel(),
                                                .onPressed = [this] { _submit(); },
                                                .kind = VButtonKind::primary,
                                                .busy = _busy,
                                                .expand = true,
                                                .height = kSetupPrimaryHeight},
                                _form);
    primary->setObjectName(QStringLiteral("continue"));
    // Not reset with the PIN lock: a PIN unlocked earlier in this run stays unlocked.
    auto *signOut = new VButton(VButton::Config{.label = s.signOut(),
                                                .onPressed = [this] { _session->signOut(); },
                                                .kind = VButtonKind::ghost,
                                                .height = kSignOutHeight},
                                _form);
    signOut->setObjectName(QStringLiteral("signOut"));
    // _continue is null only on the first call; later calls put each new button in the place of
    // the old one. The members are reassigned after the swap, which still needs the old pointers.
    if (_continue == nullptr) {
        _column->addWidget(primary);
        _column->addWidget(signOut, 0, Qt::AlignHCenter);
    } else {
        swapWidget(_column, _continue, primary);
        swapWidget(_column, _signOut, signOut);
    }
    _continue = primary;
    _signOut = signOut;
}

void CompanySetupPage::retext() {
    const S s = StringsX::s(this);
    _title->setText(s.setupCompany());
    _body->setText(s.setupCompanyBody());
    _nameLabel->setText(s.companyName());
    _cityLabel->setText(s.city());
    _phoneLabel->setText(s.phone());
    replaceButtons();
    refresh();
}

void CompanySetupPage::refresh() {
    _continue->setBusy(_busy);
    const S s = StringsX::s(this);
    // The backend lets one user own at most five companies.
    const QString limit = s.t(QStringLiteral("Mund të keni së shumti 5 kompani."), QStringLiteral("You can own at most 5 companies."),
                              QStringLiteral("Možete imati najviše 5 firmi."), QStringLiteral("Sie können höchstens 5 Firmen besitzen."));
    // The limit sentence comes first, then the words refusalText() finds for the failure, and the
    // general text if it finds none.
    _errorLabel->setText(!_failed ? QString() : _limited ? limit : refusalText(s, _failure).value_or(s.somethingWrong()));
    _errorLabel->setVisible(_failed);
}

void CompanySetupPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Once only: showing the page again later must not pull the focus back to the name.
    if (!_shown) {
        _shown = true;
        // The scope above is known only now.
        retext();
        _name->focusInput();
    }
}

void CompanySetupPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Typed text survives a language change, since retext() touches labels and buttons but not
        // the inputs.
        retext();
    }
}

} // namespace tesmaro
