/*
 * Shows a note as a label in a layout and paints the background and icon behind it by hand. The
 * constructor's left margin reserves the strip in which paintEvent draws the icon, so both must
 * use the same constants.
 */
#include "features/catalog/catalog_hint.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tesmaro {

CatalogHint::CatalogHint(QString text, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    // Left margin: 12 + 15 + 8 = 35, where the text starts.
    row->setContentsMargins(kPadding + kIcon + kGap, kPadding, kPadding, kPadding);
    _label = new VLabel(std::move(text), VText::bodyS, &VColors::textSecondary);
    row->addWidget(_label, 1);
}

QString CatalogHint::text() const { return _label->text(); }

void CatalogHint::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.sunken);
    // The icon sits on the first line of the text.
    const double lineTop = kPadding + (VText::bodyS.lineHeightPx() - kIcon) / 2;
    const VIcon info(QStringLiteral(R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 11v5.5"/><path d="M12 7.5h.01"/>)"));
    info.paint(painter, QRectF(kPadding, lineTop, kIcon, kIcon), kIcon, p.textMuted);
}

} // namespace tesmaro
