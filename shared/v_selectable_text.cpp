/*
 * Sets up a QLabel for wrapped, selectable plain text and refreshes its palette from the current
 * theme at the start of a paint, so that QLabel itself draws both text and selection.
 */
#include "shared/v_selectable_text.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

namespace tesmaro {

VSelectableText::VSelectableText(const QString &text, const VTextStyle &style, VColorRef color, QWidget *parent)
    : QLabel(text, parent), _style(style), _color(std::move(color)) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(VPaint::font(_style));
    setCursor(Qt::IBeamCursor);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void VSelectableText::paintEvent(QPaintEvent *event) {
    const VColors p = VThemeX::v();
    const QColor text = _color.resolve(p);
    QPalette colours = palette();
    // Setting a palette asks for another paint, so it happens only when a colour differs;
    // otherwise each paint would cause the next.
    if (colours.color(QPalette::WindowText) != text || colours.color(QPalette::Highlight) != p.accentSoft) {
        colours.setColor(QPalette::WindowText, text);
        colours.setColor(QPalette::Highlight, p.accentSoft);
        colours.setColor(QPalette::HighlightedText, p.text);
        setPalette(colours);
    }
    QLabel::paintEvent(event);
}

} // namespace tesmaro
