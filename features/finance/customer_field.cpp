/*
 * Draws a one-line box that shows the chosen name or the prompt, and passes a press on to the
 * owner's callback. The field does not pick a name itself: activate calls onPick, and the box
 * repaints once the owner comes back through setChosen with a different name.
 */
#include "features/finance/customer_field.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_field_frame.h"
#include "shared/v_icon.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {
namespace {

VIcon customerFieldChevron() { return VIcon(QStringLiteral(R"(<path d="M6 9l6 6 6-6"/>)")); }

} // namespace

// The base is built before the members, so config.label is read before config is moved from.
CustomerField::CustomerField(Config config, QWidget *parent) : VFieldBox(config.label, parent), _config(std::move(config)) {}

void CustomerField::setChosen(const QString &name) {
    if (name == _name) return;
    _name = name;
    update();
}

QString CustomerField::text() const { return _name.isEmpty() ? _config.prompt : _name; }

void CustomerField::activate() {
    // Calling an empty std::function throws, so a field without a callback ignores the press.
    if (_config.onPick) _config.onPick();
}

bool CustomerField::opensOnKey(int key) const { return key == Qt::Key_Down; }

void CustomerField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF b = box();
    // The caption stays above: the box always shows a name or the prompt.
    VFieldFrame::paint(painter, b, label(), true, hasFocus());
    const VColors p = VThemeX::v();
    constexpr double chevron = 16;
    // The width leaves out both paddings, the 16 of the arrow and a gap of 8, so the text area
    // ends before the arrow starts.
    const QRectF textBox(VFieldFrame::kPaddingX, b.top(), width() - 2 * VFieldFrame::kPaddingX - chevron - 8, b.height());
    VPaint::text(painter, textBox, VText::body, chosen() ? p.text : p.textMuted, text());
    customerFieldChevron().paint(painter, QRectF(width() - VFieldFrame::kPaddingX - chevron, b.top(), chevron, b.height()), chevron,
                                 p.textMuted);
}

} // namespace tesmaro
