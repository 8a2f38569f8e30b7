/*
 * Builds a centred column of icon box, title, optional text and optional button. Equal stretches
 * above and below keep it in the middle of the height, and each optional part adds its own gap, so
 * a missing one leaves no blank space.
 */
#include "shared/empty_state.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {

// Draws the square frame, the strip along its bottom and the icon, in that order, with the theme's
// colours fetched at each paint.
class EmptyState::IconBox final : public QWidget {
public:
    explicit IconBox(VIcon icon) : _icon(std::move(icon)) { setFixedSize(kBox, kBox); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        painter.setPen(QPen(p.lineStrong, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the rectangle's edge, so an inset of half its 1.5 width keeps the
        // outline whole: it spans 0 to 56 in a box of 56.
        painter.drawRect(QRectF(0.75, 0.75, kBox - 1.5, kBox - 1.5));
        painter.fillRect(QRectF(0, kBox - 4, kBox, 4), p.accent);
        _icon.paint(painter, QRectF(0, 0, kBox, kBox), 22, p.textMuted);
    }

private:
    VIcon _icon;
};

EmptyState::EmptyState(Config config, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    column->addStretch(1);
    auto *box = new IconBox(std::move(config.icon));
    box->setObjectName(QStringLiteral("iconBox"));
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *title = new VLabel(config.title, VText::headingS, &VColors::text);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    if (config.body.has_value()) {
        column->addSpacing(6);
        auto *body = new VLabel(*config.body, VText::bodyS, &VColors::textSecondary);
        body->setObjectName(QStringLiteral("body"));
        body->setAlignment(Qt::AlignHCenter);
        body->setMaxTextWidth(kBodyMaxWidth);
        column->addWidget(body);
    }
    if (config.action != nullptr) {
        column->addSpacing(20);
        // Adding the button to the layout makes this widget its parent, so it is deleted with the
        // placeholder.
        column->addWidget(config.action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace tesmaro
