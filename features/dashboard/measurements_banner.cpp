/*
 * Draws a tappable strip whose visibility follows its count: it starts hidden, and setCount() sets
 * the sentence, the accessible name and the visibility together. The page's margins are part of
 * the size hint but stay unpainted, so the strip keeps its height whatever margins it gets.
 */
#include "features/dashboard/measurements_banner.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_icons.h"
#include "shared/v_icon.h"
#include "shared/v_paint.h"

#include <QEvent>
#include <QPainter>

namespace tesmaro {
namespace {

constexpr VTextStyle kStyle = VText::weight(VText::body, 500);

VIcon rulerIcon() {
    return VIcon(QStringLiteral(R"(<path d="M3 15.5 15.5 3 21 8.5 8.5 21z"/>)"
                                R"(<path d="M6 12.5l2 2"/><path d="M9 9.5l3 3"/><path d="M12 6.5l2 2"/>)"));
}

} // namespace

MeasurementsBanner::MeasurementsBanner(std::function<void()> onTap, QWidget *parent) : VAbstractButton(parent) {
    setOnClick(std::move(onTap));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hidden until setCount() brings a positive count, so nothing flashes up while the count is
    // being read.
    setVisible(false);
}

QString MeasurementsBanner::textFor(const S &s, int count) {
    // Only exactly 1 takes the singular sentence.
    if (count == 1) {
        return s.t(QStringLiteral("1 matje e re nga terreni pret ofertë."),
                   QStringLiteral("1 new site measurement is waiting for a quote."),
                   QStringLiteral("1 novo merenje sa terena čeka ponudu."));
    }
    const QString n = QString::number(count);
    return s.t(n + QStringLiteral(" matje të reja nga terreni presin ofertë."),
               n + QStringLiteral(" new site measurements are waiting for a quote."),
               n + QStringLiteral(" novih merenja sa terena čeka ponudu."));
}

void MeasurementsBanner::setCount(int count) {
    // A negative count is treated as 0, which clears the text and hides the strip.
    _count = std::max(0, count);
    _text = _count > 0 ? textFor(StringsX::s(this), _count) : QString();
    setAccessibleName(_text);
    updateGeometry();
    setVisible(_count > 0);
    update();
}

QSize MeasurementsBanner::sizeHint() const {
    const QMargins m = contentsMargins();
    // With a top margin of 16 and none below, the height is 48 + 16 = 64.
    return {m.left() + m.right() + 2 * kPaddingX + kIcon, kHeight + m.top() + m.bottom()};
}

QSize MeasurementsBanner::minimumSizeHint() const { return sizeHint(); }

void MeasurementsBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    // contentsRect() leaves out the margins, so the tint stops short of the page's edges.
    const QRectF box = QRectF(contentsRect());
    QColor fill = p.accentSoft;
    if (state().hovered) fill = VPaint::mix(fill, p.accent, 0.12);
    VPaint::box(painter, box, kRadius, fill);
    const QRectF icon(box.left() + kPaddingX, box.top(), kIcon, box.height());
    rulerIcon().paint(painter, icon, kIcon, p.accentInk);
    const QRectF chevron(box.right() - kPaddingX - kIcon, box.top(), kIcon, box.height());
    VIcons::chevronRight().paint(painter, chevron, kIcon, p.accentInk);
    // The text starts 16 + 18 + 12 = 46 px from the left edge and ends 46 px before the right one,
    // clear of both icons.
    const double left = icon.right() + 12;
    VPaint::text(painter, QRectF(left, box.top(), chevron.left() - 12 - left, box.height()), kStyle, p.text, _text);
}

void MeasurementsBanner::changeEvent(QEvent *event) {
    // With a count of 0 there is no sentence to translate.
    if (event->type() == QEvent::LanguageChange && _count > 0) {
        _text = textFor(StringsX::s(this), _count);
        update();
    }
    VAbstractButton::changeEvent(event);
}

} // namespace tesmaro
