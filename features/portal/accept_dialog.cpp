/*
 * Builds the signing form and runs its one request. show() puts the form in a frame on an overlay
 * layer and awaits the layer's result. submit(), started by the accept button or from the name
 * field, checks the input, encodes the signature and sends both, then pops the dialog with true or
 * writes a message in the error line. _busy links the two: it stops a second submit, and the layer
 * consults it before it may be dismissed.
 */
#include "features/portal/accept_dialog.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/portal/portal_calls.h"
#include "features/portal/portal_icons.h"
#include "features/portal/portal_texts.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/show_v_dialog.h"
#include "shared/signature_controller.h"
#include "shared/signature_pad.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_label.h"
#include "shared/v_text_button.h"
#include "shared/v_text_input.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tesmaro {

AcceptDialog::AcceptDialog(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("acceptDialog"));
    const S s = stringsOf(parent);
    // The pad draws into this controller and submit() reads it, so both work on the same strokes.
    // As a child it is destroyed with the dialog.
    _signature = new SignatureController(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *figures = new VLabel(_config.number + QStringLiteral(" · ") + euro(_config.total), VText::num, &VColors::textSecondary);
    figures->setObjectName(QStringLiteral("acceptFigures"));
    column->addWidget(figures);
    column->addSpacing(16);

    _name = new VTextInput({.text = _config.customerName,
                            .label = PortalTexts::fullName(s),
                            .inputHints = Qt::ImhNoPredictiveText,
                            .capitalizeWords = true,
                            .onSubmit = [this] { submit(); }});
    _name->setObjectName(QStringLiteral("acceptName"));
    column->addWidget(_name);
    column->addSpacing(16);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new VLabel(PortalTexts::signature(s), VText::overline, &VColors::textMuted), 1, Qt::AlignVCenter);
    auto *clear = new VTextButton({.label = PortalTexts::clear(s),
                                   .onPressed = [this] { _signature->clear(); },
                                   .foreground = [] { return VThemeX::v().accentInk; }});
    clear->setObjectName(QStringLiteral("acceptClear"));
    heading->addWidget(clear, 0, Qt::AlignVCenter);
    column->addLayout(heading);
    column->addSpacing(8);
    auto *pad = new SignaturePad(_signature, PortalTexts::padHint(s));
    pad->setObjectName(QStringLiteral("acceptPad"));
    column->addWidget(pad);
    column->addSpacing(12);
    auto *statement = new VLabel(PortalTexts::statement(s, _config.number), VText::bodyS, &VColors::textSecondary);
    statement->setObjectName(QStringLiteral("acceptStatement"));
    column->addWidget(statement);
    _errorLine = new VLabel(QString(), VText::bodyS, &VColors::danger);
    _errorLine->setObjectName(QStringLiteral("acceptError"));
    _errorLine->hide();
    column->addSpacing(8);
    column->addWidget(_errorLine);

    // The two buttons are not added to this layout; show() hands them to the frame. The dialog
    // keeps the pointers to switch their state in setBusy().
    _cancel = new VButton({.label = PortalTexts::cancel(s), .onPressed = [this] { Navigator::dismiss(this); },
                           .kind = VButtonKind::secondary});
    _cancel->setObjectName(QStringLiteral("acceptCancel"));
    _accept = new VButton({.label = PortalTexts::acceptAndSign(s), .onPressed = [this] { submit(); },
                           .kind = VButtonKind::accent, .icon = PortalIcons::signature()});
    _accept->setObjectName(QStringLiteral("acceptSubmit"));
}

void AcceptDialog::setBusy(bool busy) {
    _busy = busy;
    _accept->setBusy(busy);
    // While busy, Cancel has no handler and cannot close the dialog under a running call; the
    // handler is put back afterwards.
    _cancel->setOnPressed(busy ? std::function<void()>() : [this] { Navigator::dismiss(this); });
}

void AcceptDialog::setError(const QString &error) {
    _error = error;
    _errorLine->setText(error);
    _errorLine->setVisible(!error.isEmpty());
}

QCoro::Task<> AcceptDialog::submit() {
    // A second click or Enter during the call ends here. The flag is set before the first
    // co_await, so no other submit can slip in between.
    if (_busy) co_return;
    // The dialog can be destroyed while this coroutine is suspended. The QPointer then turns null,
    // so it is tested after each await before a member is used again.
    QPointer<AcceptDialog> self(this);
    const S s = stringsOf(this);
    const QString name = _name->text().trimmed();
    if (name.isEmpty()) {
        setError(PortalTexts::enterName(s));
        co_return;
    }
    if (_signature->isEmpty()) {
        setError(PortalTexts::signInBox(s));
        co_return;
    }
    setBusy(true);
    setError(QString());
    QString failure;
    try {
        const std::optional<QByteArray> png = co_await _signature->toPng();
        if (!self) co_return;
        // Thrown to land in the catch below, so that a failed encoding shows the same general
        // message as a failed call.
        if (!png.has_value()) throw std::runtime_error("the signature could not be encoded");
        // `name` was copied before the awaits, so edits made in the field meanwhile are not sent.
        const Json answer = co_await PortalCalls::accept(self->_config.token, name, *png);
        if (!self) co_return;
        // Only a JSON true counts as acceptance. A missing "ok" or the text "true" falls through
        // to the messages below.
        if (answer.is_object() && answer.value("ok", Json()) == Json(true)) {
            popVDialog(self.data(), true);
            // Busy stays set on success, so nothing can be submitted again while the dialog
            // closes.
            co_return;
        }
        // An answer that is no object gives a null code, which matches neither known code and ends
        // in the general message.
        const Json code = answer.is_object() ? answer.value("code", Json()) : Json();
        if (code == Json("expired")) {
            failure = PortalTexts::expired(s);
        } else if (code == Json("not_open")) {
            failure = PortalTexts::notOpen(s);
        } else {
            failure = PortalTexts::somethingWrong(s);
        }
    } catch (const std::exception &) {
        failure = PortalTexts::somethingWrong(s);
    }
    // An exception can also arrive after the dialog is gone, so the checks inside the try are not
    // enough.
    if (!self) co_return;
    self->setBusy(false);
    self->setError(failure);
}

QCoro::Task<bool> AcceptDialog::show(const QWidget *context, Config config) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) co_return false;
    const S s = stringsOf(context);
    // The constructor takes its strings from the parent, so the context is passed as one; Qt wants
    // a parent that is not const, hence the cast.
    auto *body = new AcceptDialog(std::move(config), const_cast<QWidget *>(context));
    QPointer<AcceptDialog> guard(body);
    auto *frame = new VDialogFrame(PortalTexts::acceptQuote(s), body, {body->_cancel, body->_accept});
    OverlayLayer::Options options = VDialogFrame::layerOptions();
    // Centres the dialog in the area less its insets. A room 800 wide gives width 540 with 130
    // free at each side. The height is asked for that width and cut to the room; the max with 0
    // covers an area smaller than the insets.
    options.placement = [](const QRect &area, QWidget *content) {
        const QRect room = area.adjusted(VDialogFrame::kInset, VDialogFrame::kInset, -VDialogFrame::kInset, -VDialogFrame::kInset);
        const int width = std::max(0, std::min(kMaxWidth, room.width()));
        const int height = std::max(0, std::min(content->heightForWidth(width), room.height()));
        return QRect(room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2, width, height);
    };
    options.dismissOnTap = false;
    // The layer may ask after the body is destroyed; without a body nothing is running, so it may
    // close.
    options.dismissible = [guard] { return guard == nullptr || !guard->busy(); };
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(frame, options));
    // The pointer form of any_cast gives null for another type where the value form would throw,
    // so a dismissal or an unexpected answer counts as not accepted.
    co_return answer.has_value() && answer->has_value() && std::any_cast<bool>(&*answer) != nullptr &&
        std::any_cast<bool>(*answer);
}

} // namespace tesmaro
