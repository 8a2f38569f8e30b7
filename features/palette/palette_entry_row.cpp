/*
 * Draws one palette row by hand and turns a click into the palette's answer. The row keeps its own
 * entry, and choose() pops the palette with that entry's answer wrapped in std::any. It does not
 * mark itself on hover: it reports pointer moves through pointed() and is marked through
 * setHighlighted(), so the code holding the rows decides which one is highlighted.
 */
#include "features/palette/palette_entry_row.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/navigator.h"
#include "shared/v_paint.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tesmaro {
namespace {

constexpr int kIconSize = 17;
constexpr int kIconGap = 12;
constexpr int kHintGap = 12;

} // namespace

PaletteEntryRow::PaletteEntryRow(PaletteSection::Entry entry, QWidget *parent)
    : VAbstractButton(parent), _entry(std::move(entry)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends move events only while a button is held, and pointed() would stay
    // silent on a plain hover.
    setMouseTracking(true);
    setAccessibleName(_entry.text);
    setOnClick([this] { choose(); });
}

void PaletteEntryRow::setHighlighted(bool highlighted) {
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    update();
}

void PaletteEntryRow::choose() { Navigator::pop(this, std::any(_entry.answer)); }

void PaletteEntryRow::mouseMoveEvent(QMouseEvent *event) {
    VAbstractButton::mouseMoveEvent(event);
    Q_EMIT pointed(event->globalPosition());
}

void PaletteEntryRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    // The highlight follows the pointer's moves too, so a hover without it would mark two rows.
    if (_highlighted || state().pressed) {
        VPaint::box(painter, QRectF(rect()).adjusted(6, 1, -6, -1), 8, p.sunken);
    }
    const double icon = kPaddingX;
    _entry.icon.paint(painter, QRectF(icon, (height() - kIconSize) / 2.0, kIconSize, kIconSize), kIconSize,
                      p.textSecondary);
    double right = width() - kPaddingX;
    if (!_entry.hint.isEmpty()) {
        // A long hint gets at most a third of the row. At width 600 that is 200, so the text runs
        // from 45 (16 + 17 + 12) to 372 (600 - 16 - 200 - 12).
        const double hintWidth = std::min(VPaint::textWidth(VText::numS, _entry.hint) + 1, width() / 3.0);
        VPaint::text(painter, QRectF(right - hintWidth, 0, hintWidth, height()), VText::numS, p.textMuted, _entry.hint,
                     Qt::AlignRight | Qt::AlignVCenter);
        right -= hintWidth + kHintGap;
    }
    const double left = icon + kIconSize + kIconGap;
    // In a very narrow row `right` can fall left of `left`; the text then gets width 0, not a
    // negative one.
    VPaint::text(painter, QRectF(left, 0, std::max(0.0, right - left), height()), VText::body, p.text, _entry.text);
}

} // namespace tesmaro
