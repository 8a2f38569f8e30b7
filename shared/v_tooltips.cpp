#include "shared/v_tooltips.h"

#include "core/app_theme.h"
#include "core/theme_controller.h"

#include <QApplication>
#include <QBitmap>
#include <QHelpEvent>
#include <QTextDocument>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

namespace tesmaro {
namespace {

constexpr int kTipPadding = 5; // around the text, inside the box

bool installedFlag = false;

// The rounded box of a tooltip; the window is cut to it, since a tooltip cannot rely on a
// compositor to show transparent corners.
QRegion roundedRegion(const QRect &rect, double radius) {
    QBitmap bitmap(rect.size());
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(rect.size())), radius, radius);
    painter.end();
    return QRegion(bitmap).translated(rect.topLeft());
}

// Everything of the platform's style but the tooltip: its wait, its box and its mask.
class TooltipStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) {
            return ThemeController::instance().theme().tooltip.waitMs;
        }
        if (hint == SH_ToolTip_Mask && option != nullptr) {
            if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData)) {
                mask->region = roundedRegion(option->rect, ThemeController::instance().theme().tooltip.radius);
                return 1;
            }
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (metric == PM_ToolTipLabelFrameWidth) {
            return kTipPadding;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        if (element != PE_PanelTipLabel) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const AppTheme theme = ThemeController::instance().theme();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(option->rect), theme.tooltip.radius, theme.tooltip.radius);
        painter->fillPath(box, theme.tooltip.background);
        painter->restore();
    }
};

// Shows a widget's own tooltip as plain text: Qt would take one that looks like markup for rich
// text. Widgets that answer the tooltip event themselves have no tooltip of their own set.
class PlainTips final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QString tip = widget->toolTip();
        if (tip.isEmpty() || !Qt::mightBeRichText(tip)) return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), VTooltips::plain(tip), widget, QRect(),
                           widget->toolTipDuration());
        return true;
    }
};

// Qt keeps one palette and one font for tooltips apart from the application's.
void followTheme() {
    const AppTheme theme = ThemeController::instance().theme();
    QToolTip::setPalette(theme.qPalette());
    QToolTip::setFont(theme.tooltip.text.style.font());
}

} // namespace

void VTooltips::install() {
    if (installedFlag || qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    installedFlag = true;
    QApplication::setStyle(new TooltipStyle(QStyleFactory::create(QApplication::style()->name())));
    // A new style puts its own palette in; the theme's comes back.
    QApplication::setPalette(ThemeController::instance().theme().qPalette());
    followTheme();
    QObject::connect(&ThemeController::instance(), &ThemeController::paletteChanged, qApp, followTheme);
    qApp->installEventFilter(new PlainTips(qApp));
}

QString VTooltips::plain(const QString &text) {
    // A text Qt would read as markup goes as rich text that says exactly it: its markup
    // characters escaped, its lines kept. Any other is shown as it is already.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

bool VTooltips::installed() {
    return installedFlag;
}

} // namespace tesmaro
