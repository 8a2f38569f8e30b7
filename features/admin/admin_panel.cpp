/*
 * Draws a rounded card in the theme's panel and line colours and stacks a title row, with an
 * optional trailing widget at its end, above optional content.
 */
#include "features/admin/admin_panel.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {

AdminPanel::AdminPanel(const QString &title, QWidget *child, int width, QWidget *trailing, QWidget *parent) : QWidget(parent) {
    if (width > 0) {
        setFixedWidth(width);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(new VLabel(title, VText::headingS, &VColors::text, this), 1);
    if (trailing != nullptr) head->addWidget(trailing);
    column->addLayout(head);
    if (child != nullptr) column->addWidget(child);
}

void AdminPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    // A 200 px wide card passes a box from 0.5 to 199.5, so a 1 px outline centred on its edge
    // fills whole pixels instead of being cut off at the widget's border.
    VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, p.panel, p.line, 1);
}

} // namespace tesmaro
