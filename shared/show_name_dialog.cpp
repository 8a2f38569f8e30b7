/*
 * Builds a dialog around one text input and answers the name typed there. Enter and "Save" share
 * one function, which passes the text through chosenName before popping the dialog; the button
 * back to the automatic name pops the empty text directly. The empty text is therefore a real
 * answer and differs from none, which stands for a cancelled dialog. The task comes from
 * showVDialog, already running, so the input can take the focus before the caller awaits.
 */
#include "shared/show_name_dialog.h"

#include "core/v_text.h"
#include "shared/navigator.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro {
namespace {

constexpr int kMaxLength = 80;

// What "Save" answers for the typed text: the empty text stands for the automatic name.
QString chosenName(const QString &typed, const QString &autoName) {
    // Trimming comes before the comparison. With the automatic name "Window 1", typing " Window 1
    // " gives the empty text, " Kitchen " gives "Kitchen", and blanks alone give the empty text
    // too. The comparison is case-sensitive, so "window 1" counts as a name of its own.
    const QString trimmed = typed.trimmed();
    return trimmed == autoName ? QString() : trimmed;
}

} // namespace

QCoro::Task<std::optional<QString>> showNameDialog(const QWidget *context, QString autoName, QString name) {
    const S s = stringsOf(context);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("nameDialog"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The input answers through the dialog that holds it; a pointer to it is needed before it
    // exists, for its own Enter.
    auto input = std::make_shared<QPointer<VTextInput>>();
    // Captures by value, because it runs on a later key or button press, when the locals of this
    // function are gone. The shared slot is still empty here and is read only when the function
    // runs.
    auto submit = [input, autoName] {
        if (*input) {
            popVDialog(input->data(), chosenName((*input)->text(), autoName));
        }
    };
    *input = new VTextInput({.text = name, .hint = autoName, .maxLength = kMaxLength, .onSubmit = submit});
    (*input)->setObjectName(QStringLiteral("nameInput"));
    column->addWidget(input->data());
    auto *help = new VLabel(s.t(QStringLiteral("P.sh. \"Roletë me motor\" ose \"Dritare kuzhine\". Del edhe në ofertë."),
                                QStringLiteral("E.g. \"Motorised shutter\" or \"Kitchen window\". It shows on the quote too."),
                                QStringLiteral("Npr. \"Roletna na motor\" ili \"Kuhinjski prozor\". Vidi se i u ponudi."),
                                QStringLiteral("Z. B. \"Rollladen mit Motor\". Erscheint auch im Angebot.")),
                            VText::bodyS, &VColors::textMuted);
    help->setObjectName(QStringLiteral("nameHelp"));
    column->addWidget(help);

    // The buttons have no parent yet. showVDialog takes them over together with the body, or
    // deletes them all when there is no navigator.
    std::vector<QWidget *> actions;
    // A position without its own name arrives with name equal to autoName, and then there is
    // nothing to go back to.
    if (name != autoName) {
        auto *automatic = new VButton({.label = s.t(QStringLiteral("Kthe emrin automatik"),
                                                    QStringLiteral("Back to automatic name"),
                                                    QStringLiteral("Vrati automatski naziv"),
                                                    QStringLiteral("Automatischer Name")),
                                       .kind = VButtonKind::ghost});
        automatic->setObjectName(QStringLiteral("backToAuto"));
        // Pops an empty QString, not none, so the caller can tell "use the automatic name" from
        // "leave everything as it is".
        automatic->setOnPressed([automatic] { popVDialog(automatic, QString()); });
        actions.push_back(automatic);
    }
    auto *cancel = new VButton({.label = s.cancel(), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setOnPressed([cancel] { Navigator::dismiss(cancel); });
    actions.push_back(cancel);
    auto *save = new VButton({.label = s.save(), .onPressed = submit, .kind = VButtonKind::accent});
    save->setObjectName(QStringLiteral("save"));
    actions.push_back(save);

    const QString title =
        s.t(QStringLiteral("Emri i pozicionit"), QStringLiteral("Position name"), QStringLiteral("Naziv pozicije"),
            QStringLiteral("Positionsname"));
    auto answer = showVDialog<QString>(context, body, title, std::move(actions));
    // The dialog is on screen now (without a navigator the input is gone already).
    if (*input) {
        (*input)->focusInput(true);
    }
    return answer;
}

} // namespace tesmaro
