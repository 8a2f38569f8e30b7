/*
 * Centres a spinner on a page that paints its own background, asking the theme for the colour at
 * each paint, so that a repaint after a theme change picks up the new one.
 */
#include "root/splash.h"

#include "core/v_theme_x.h"
#include "shared/v_spinner.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {

Splash::Splash(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splash"));
    auto *layout = new QVBoxLayout(this);
    auto *ring = new VSpinner(kRing, kStroke, &VColors::textMuted, this);
    ring->setObjectName(QStringLiteral("splashRing"));
    layout->addWidget(ring, 0, Qt::AlignCenter);
}

void Splash::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), VThemeX::v().bg);
}

} // namespace tesmaro
