/*
 * Lets a user set, change or remove the device PIN in a dialog, and writes the choice once the
 * dialog has closed. Each change in a code field is cut down to what a code may hold, stored in a
 * form object shared by the dialog's body and the coroutine, and followed by a new decision on
 * whether Save has a handler. The two buttons only close the dialog with a key and write nothing
 * themselves. The coroutine waits for that key, then calls the lock's store and shows the toast.
 * Since the calling view can be destroyed during a wait, it is held weakly and looked at again
 * before each later use.
 */
#include "app/show_pin_settings.h"

#include "app/pin_lock.h"
#include "app/pin_settings_form.h"
#include "core/v_text.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro {
namespace {

// The dialog's answers, compared by the coroutine once the dialog has closed. A button added to
// the body needs a key of its own here and a branch there, or its answer is dropped.
const QString kSet = QStringLiteral("set");
const QString kRemove = QStringLiteral("remove");

// The explanation, the two code fields and the row of "Remove the code" and "Save". The
// choices live in `form`, which the caller reads once the dialog has closed.
class PinSettingsBody final : public QWidget {
public:
    PinSettingsBody(const S &s, std::shared_ptr<PinSettingsForm> form) : _form(std::move(form)) {
        setObjectName(QStringLiteral("pinSettings"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        auto *explanation = new VLabel(
            s.t(QStringLiteral("Herën e parë hyni me e-mail. Pastaj, kur e mbyllni dhe e hapni programin në këtë "
                               "pajisje, kërkohet vetëm ky kod me 4 shifra."),
                QStringLiteral("The first time you sign in with e-mail. After that, when you close and open the app on "
                               "this device, only this 4-digit code is asked."),
                QStringLiteral("Prvi put se prijavljujete e-mailom. Posle toga, na ovom uređaju traži se samo ovaj kod "
                               "od 4 cifre.")),
            VText::body, &VColors::textSecondary);
        explanation->setObjectName(QStringLiteral("pinExplanation"));
        column->addWidget(explanation);

        // The new form is assigned through the shared pointer, so the coroutine, which holds the
        // same object, sees each change. Replacing the pointer instead would leave the coroutine
        // with the old form.
        _code = codeInput(s.t(QStringLiteral("Kodi i ri (4 shifra)"), QStringLiteral("New code (4 digits)"),
                              QStringLiteral("Novi kod (4 cifre)")),
                          [this](const QString &typed) { *_form = _form->withCode(typed); });
        _code->setObjectName(QStringLiteral("newCode"));
        column->addWidget(_code);
        _repeat = codeInput(s.t(QStringLiteral("Përsërite kodin"), QStringLiteral("Repeat the code"),
                                QStringLiteral("Ponovite kod")),
                            [this](const QString &typed) { *_form = _form->withRepeat(typed); });
        _repeat->setObjectName(QStringLiteral("repeatCode"));
        column->addWidget(_repeat);

        auto *row = new QWidget;
        auto *buttons = new QHBoxLayout(row);
        buttons->setContentsMargins(0, 6, 0, 0);
        buttons->setSpacing(8);
        // The form was built from whether the store already held a PIN for the user, and it
        // decides on that offer.
        if (_form->offersRemove()) {
            auto *remove = new VButton({.label = s.t(QStringLiteral("Hiqe kodin"), QStringLiteral("Remove the code"),
                                                     QStringLiteral("Ukloni kod")),
                                        .onPressed = [this] { popVDialog(this, kRemove); },
                                        .kind = VButtonKind::ghost});
            remove->setObjectName(QStringLiteral("removeCode"));
            buttons->addWidget(remove);
        }
        buttons->addStretch(1);
        _save = new VButton({.label = s.save(), .kind = VButtonKind::accent});
        _save->setObjectName(QStringLiteral("save"));
        buttons->addWidget(_save);
        column->addWidget(row);
        // Has to come after _save is made, because refresh() dereferences it. It also gives Save
        // its first state, as the button is built without a handler.
        refresh();
    }

    void focusCode() { _code->focusInput(); }

private:
    VTextInput *codeInput(const QString &label, std::function<void(const QString &)> update) {
        // The callback needs the input it belongs to, which does not exist until the constructor
        // returns. The shared slot is captured empty and filled afterwards, and it lives as long
        // as the callback does.
        auto self = std::make_shared<VTextInput *>(nullptr);
        auto *input = new VTextInput({.label = label,
                                      .style = VText::numM,
                                      .obscured = true,
                                      .inputHints = Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText,
                                      .onChanged = [this, self, update](const QString &typed) {
                                          // Digits only and at most four, whether typed or pasted.
                                          const QString kept = PinSettingsForm::accepted(typed);
                                          // Pasting "12a45" leaves "1245" in the field. Text that
                                          // is already acceptable is not written back, which also
                                          // ends the round if setText reports a change of its own.
                                          if (kept != typed) {
                                              (*self)->setText(kept);
                                          }
                                          // The form takes the filtered text, and takes it before
                                          // refresh(), which asks that form whether it can be
                                          // saved.
                                          update(kept);
                                          refresh();
                                      }});
        *self = input;
        return input;
    }

    void refresh() {
        // Without a handler a press cannot close the dialog with kSet, so a code the form does not
        // accept never reaches the store.
        _save->setOnPressed(_form->canSave() ? std::function<void()>([this] { popVDialog(this, kSet); }) : nullptr);
    }

    std::shared_ptr<PinSettingsForm> _form;
    VTextInput *_code = nullptr;
    VTextInput *_repeat = nullptr;
    VButton *_save = nullptr;
};

} // namespace

// The user's id is taken by value because the coroutine still needs it after its waits, when a
// caller's string could be gone.
QCoro::Task<> showPinSettings(const QWidget *context, QString userId) {
    // Noted before the first wait: later on, an empty `caller` alone could not tell a destroyed
    // view from a call made without one.
    const bool ownContext = context != nullptr;
    QPointer<const QWidget> caller(context);
    const bool hadPin = co_await PinLock::instance().has(userId);
    // Going on with a destroyed view would pass nullptr below and open the dialog over the
    // application's navigator instead.
    if (ownContext && caller.isNull()) {
        co_return;
    }
    const S s = stringsOf(caller.data());
    auto form = std::make_shared<PinSettingsForm>(hadPin);
    auto *body = new PinSettingsBody(s, form);
    QPointer<PinSettingsBody> guard(body);
    auto dialog = showVDialog<QString>(caller.data(), body,
                                       s.t(QStringLiteral("Kodi PIN"), QStringLiteral("PIN code"), QStringLiteral("PIN kod")));
    if (guard) {
        guard->focusCode();
    }
    // Empty when the dialog closes without an answer; an empty optional equals neither key, so
    // both branches are passed by.
    const std::optional<QString> choice = co_await std::move(dialog);
    // The toast goes where the dialog was, and not at all once the calling view is gone.
    if (choice == kSet) {
        // The PIN is written even if the calling view has gone by now; only the toast depends on
        // the view.
        co_await PinLock::instance().set(userId, form->code());
        if (!ownContext || caller) {
            showVToast(caller.data(),
                       s.t(QStringLiteral("Kodi PIN u ruajt."), QStringLiteral("PIN saved."), QStringLiteral("PIN sačuvan.")));
        }
    } else if (choice == kRemove) {
        co_await PinLock::instance().clear(userId);
        if (!ownContext || caller) {
            showVToast(caller.data(), s.t(QStringLiteral("Kodi PIN u hoq."), QStringLiteral("PIN removed."),
                                          QStringLiteral("PIN uklonjen.")));
        }
    }
}

} // namespace tesmaro
