/*
 * Lets a user draw a signature in a dialog and turns the strokes into a PNG. The controller holds
 * the strokes and is shared by the pad, "Clear" and "Save". Its changed signal decides whether
 * "Save" has a handler, and pressing it renders the strokes into a new image rather than copying
 * the screen. The coroutine waits for the dialog to close and passes on the bytes or nothing.
 */
#include "features/catalog/signature_dialog.h"

#include "l10n/strings_scope.h"
#include "shared/show_v_dialog.h"
#include "shared/signature_controller.h"
#include "shared/signature_pad.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// The pad with its guide line: shown to sign on, never part of the picture.
class GuidedPad final : public SignaturePad {
public:
    using SignaturePad::SignaturePad;

protected:
    // Positions are given in pad units and scaled to the card as drawn. For a card 240 wide and a
    // pad 480 wide the unit is 0.5, so the line starts 12 from the left, is 216 long and lies 76
    // below the top. The thickness never drops below 1, which keeps the line visible on a small
    // card.
    void paintEvent(QPaintEvent *event) override {
        SignaturePad::paintEvent(event);
        QPainter painter(this);
        const QRectF card = cardRect();
        const double unit = card.width() / SignatureController::padWidth;
        const double y = card.top() + (SignatureController::padHeight - 48) * unit;
        painter.fillRect(QRectF(card.left() + 24 * unit, y, (SignatureController::padWidth - 48) * unit, std::max(1.0, unit)),
                         QColor(0xE0, 0xDC, 0xD3));
    }
};

} // namespace

std::optional<QByteArray> SignatureDialog::png(const std::vector<SignatureStroke> &strokes) {
    QImage image(kPngWidth, kPngHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this fill the background could hold garbage
    // instead of being transparent.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved, so that all drawing has
        // reached the image by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The strokes are in pad units, 480 × 200, and the factor 2 fills the 960 × 400 image
        // exactly. It has to change together with kPngWidth and kPngHeight.
        painter.scale(2, 2);
        SignaturePainter::paint(painter, strokes);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> SignatureDialog::show(const QWidget *context) {
    const S s = stringsOf(context);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("signatureDialog"));
    // A child of the body, so the strokes live as long as the dialog's content and the button
    // handlers can hold a plain pointer.
    auto *controller = new SignatureController(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *pad = new GuidedPad(controller, QString());
    pad->setObjectName(QStringLiteral("signaturePad"));
    column->addWidget(pad);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *clear = new VButton({.label = s.t(QStringLiteral("Fshije"), QStringLiteral("Clear"), QStringLiteral("Obriši")),
                               .onPressed = [controller] { controller->clear(); },
                               .kind = VButtonKind::ghost});
    clear->setObjectName(QStringLiteral("signatureClear"));
    auto *cancel = new VButton({.label = s.cancel(), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("signatureCancel"));
    cancel->setOnPressed([cancel] { popVDialog(cancel, std::optional<QByteArray>()); });
    auto *save = new VButton({.label = s.t(QStringLiteral("Ruaj"), QStringLiteral("Save"), QStringLiteral("Sačuvaj")),
                              .kind = VButtonKind::primary});
    save->setObjectName(QStringLiteral("signatureSave"));
    // "Save" has a handler only while there is something drawn, so an empty signature cannot be
    // returned. The strokes are read when the button is pressed, not when the handler is set.
    const auto enable = [controller, save] {
        if (controller->isEmpty()) {
            save->setOnPressed({});
        } else {
            save->setOnPressed([controller, save] { popVDialog(save, png(controller->strokes())); });
        }
    };
    QObject::connect(controller, &SignatureController::changed, save, enable);
    // The signal reports changes only, so the state of the still empty pad is set by hand once.
    enable();
    row->addWidget(clear);
    row->addSpacing(kButtonGap);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(save);
    column->addWidget(buttons);
    const QString title = s.t(QStringLiteral("Vizatoni nënshkrimin"), QStringLiteral("Draw your signature"),
                              QStringLiteral("Nacrtajte potpis"));
    // Two levels of optional: the outer one is empty when the dialog closed without an answer, the
    // inner one when it was cancelled or the PNG failed. The caller gets nothing in either case.
    const std::optional<std::optional<QByteArray>> answer = co_await showVDialog<std::optional<QByteArray>>(context, body, title);
    co_return answer ? *answer : std::nullopt;
}

} // namespace tesmaro
