/*
 * Shows the chosen door panel model as a row and runs the picker dialog that changes it. A tap
 * starts the pick coroutine, which waits for the dialog's answer and hands it to the owner's
 * callback. The button does not store the answer itself: its text and thumbnail change when the
 * owner calls setModel. Thumbnails come from the shared preview store, whose change signal
 * repaints the row.
 */
#include "features/configurator/panel/panel_model_button.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/configurator/painting/door_panel_previews.h"
#include "features/configurator/panel/panel_model_picker.h"
#include "l10n/strings_scope.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace tesmaro {

PanelModelButton::PanelModelButton(std::optional<QString> model, std::function<void(std::optional<QString>)> onChanged,
                                   QWidget *parent)
    : VAbstractButton(parent), _model(std::move(model)), _onChanged(std::move(onChanged)), _hover(this, 0.0) {
    setObjectName(QStringLiteral("panelModel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed at 56 + 2 * 8 = 72 px, while the width may grow with the panel.
    setFixedHeight(sizeHint().height());
    setOnClick([this] { pick(); });
    // A picture missing at one paint can be there at the next, so every change in the previews
    // asks for a repaint.
    connect(DoorPanelPreviews::notifier(), &DoorPanelsVersion::changed, this, [this] { update(); });
}

// Only stores and repaints; the change callback is not run, so the owner's answer does not loop
// back.
void PanelModelButton::setModel(std::optional<QString> model) {
    _model = std::move(model);
    update();
}

QSize PanelModelButton::sizeHint() const { return {280, kThumbHeight + 2 * kPadding}; }

void PanelModelButton::onStateChanged(State) {
    _hover.follow(state().enabled && state().hovered, 140);
    update();
}

void PanelModelButton::changeEvent(QEvent *event) {
    VAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) update();
}

QCoro::Task<> PanelModelButton::pick() {
    // A second tap while the dialog is open returns here instead of opening another one.
    if (_picking) {
        co_return;
    }
    // The coroutine is suspended while the dialog is open, and the button may be destroyed
    // meanwhile. After the wait no member may be touched before this pointer is checked.
    QPointer<PanelModelButton> self(this);
    _picking = true;
    const std::optional<QString> answer = co_await PanelModelPicker::pick(this, _model);
    if (!self) {
        co_return;
    }
    _picking = false;
    // No value means the picker was closed without a choice, so the current model stays.
    if (!answer.has_value() || !_onChanged) {
        co_return;
    }
    // A copy: the owner may rebuild or drop this button from the callback.
    const auto onChanged = _onChanged;
    // The picker answers an empty string for the plain panel, which the owner receives as no
    // model; any other string is a model code.
    onChanged(answer->isEmpty() ? std::nullopt : std::optional<QString>(*answer));
}

void PanelModelButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const VColors p = VThemeX::v();
    const S s = StringsX::s(this);
    VPaint::box(painter, QRectF(rect()), kRadius, VPaint::withOpacity(p.sunken, 0.6 * _hover.value()), p.lineStrong, 1);

    const QRectF thumb(kPadding, (height() - kThumbHeight) / 2.0, kThumbWidth, kThumbHeight);
    // A null image, from no model or from a picture not available yet, leaves the sunken box.
    const QImage image = _model.has_value() ? DoorPanelPreviews::image(*_model) : QImage();
    if (image.isNull()) {
        painter.fillRect(thumb, p.sunken);
    } else {
        // The picture covers the thumbnail, cut at the edges it overhangs.
        const double scale = std::max(thumb.width() / image.width(), thumb.height() / image.height());
        // A picture of 100 × 100 in the 28 × 56 box is scaled by the larger ratio, 0.56, to 56 ×
        // 56; the clip then cuts 14 px off each side.
        const QSizeF size(image.width() * scale, image.height() * scale);
        painter.save();
        painter.setClipRect(thumb);
        painter.drawImage(QRectF(thumb.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
        painter.restore();
    }

    // The text runs from 8 + 28 + 12 = 48 px to 30 px before the right edge, which leaves 202 px
    // in a row 280 px wide.
    const double left = thumb.right() + kGap;
    const double right = width() - kPadding - kChevron - 4;
    const double captionHeight = VText::bodyS.lineHeightPx();
    const double valueHeight = VText::body.lineHeightPx();
    // Caption and value are centred as one block, so their line heights set the top edge.
    const double top = (height() - captionHeight - valueHeight) / 2;
    VPaint::text(painter, QRectF(left, top, right - left, captionHeight), VText::bodyS, p.textMuted,
                 s.t(QStringLiteral("Modeli i panelit"), QStringLiteral("Panel design"), QStringLiteral("Model panela")));
    const QString value = _model.has_value()
                              ? *_model
                              : s.t(QStringLiteral("Panel i thjeshtë"), QStringLiteral("Plain panel"),
                                    QStringLiteral("Običan panel"));
    VPaint::text(painter, QRectF(left, top + captionHeight, right - left, valueHeight), VText::body, p.text, value);
    VIcons::chevronRight().paint(painter, QRectF(width() - kPadding - kChevron, 0, kChevron, height()), kChevron,
                                 p.textMuted);
    if (focusVisible()) {
        VPaint::box(painter, QRectF(rect()).adjusted(-0.5, -0.5, 0.5, 0.5), kRadius, Qt::transparent, p.accent, 1.5);
    }
}

} // namespace tesmaro
