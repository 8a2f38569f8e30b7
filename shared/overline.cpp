/*
 * Lays out an upper-cased label and an optional control, side by side when both fit and stacked
 * otherwise. The same test, beside, decides the height reported to the parent layout and the
 * placement, so the two agree. A control that is hidden counts as none in all of this.
 */
#include "shared/overline.h"

#include "core/v_text.h"
#include "shared/v_label.h"

#include <QEvent>

#include <algorithm>

namespace tesmaro {

Overline::Overline(QString text, QWidget *trailing, QWidget *parent) : QWidget(parent), _trailing(trailing) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _label = new VLabel(text.toUpper(), VText::overline, &VColors::textMuted);
    _label->setParent(this);
    _label->setMaxLines(1);
    if (_trailing != nullptr) {
        _trailing->setParent(this);
    }
    place();
}

QString Overline::shownText() const {
    return _label->text();
}

bool Overline::cut() const {
    return _label->width() < _label->sizeHint().width();
}

// Compares the full hinted widths: a label of 100 and a control of 60 need 100 + 8 + 60 = 168, so
// a width of 168 keeps one row and 167 stacks them.
bool Overline::beside(int width) const {
    // isHidden tells an explicit hide; isVisible would also be false while the parent is not shown
    // yet.
    if (_trailing == nullptr || _trailing->isHidden()) {
        return true;
    }
    return _label->sizeHint().width() + kSpacing + _trailing->sizeHint().width() <= width;
}

QSize Overline::sizeHint() const {
    const QSize text = _label->sizeHint();
    if (_trailing == nullptr || _trailing->isHidden()) {
        return text;
    }
    const QSize control = _trailing->sizeHint();
    return {text.width() + kSpacing + control.width(), std::max(text.height(), control.height())};
}

QSize Overline::minimumSizeHint() const {
    const QSize text = _label->minimumSizeHint();
    if (_trailing == nullptr || _trailing->isHidden()) {
        return text;
    }
    // The control may shrink in width but not in height, since place gives it its full hinted
    // height.
    const QSize control = _trailing->minimumSizeHint().expandedTo(QSize(0, _trailing->sizeHint().height()));
    return {std::max(text.width(), control.width()), std::max(text.height(), control.height())};
}

int Overline::heightForWidth(int width) const {
    const int text = _label->sizeHint().height();
    if (_trailing == nullptr || _trailing->isHidden()) {
        return text;
    }
    const int control = _trailing->sizeHint().height();
    return beside(width) ? std::max(text, control) : text + kSpacing + control;
}

bool Overline::event(QEvent *event) {
    // The control changed its size (a caption, a busy spinner): place both again.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent layout has to ask heightForWidth again, as the control may now need a line of
        // its own.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void Overline::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void Overline::place() {
    const int w = width();
    const int textHeight = _label->sizeHint().height();
    if (_trailing == nullptr || _trailing->isHidden()) {
        _label->setGeometry(0, std::max(0, (height() - textHeight) / 2), w, textHeight);
        return;
    }
    const QSize control = _trailing->sizeHint();
    if (beside(w)) {
        const int rowHeight = std::max(textHeight, control.height());
        const int controlWidth = std::min(control.width(), w);
        // The label takes all the room left, not just its hint: 200 across with a control of 60
        // leaves it 132.
        _label->setGeometry(0, (rowHeight - textHeight) / 2, std::max(0, w - controlWidth - kSpacing), textHeight);
        _trailing->setGeometry(w - controlWidth, (rowHeight - control.height()) / 2, controlWidth, control.height());
    } else {
        _label->setGeometry(0, 0, w, textHeight);
        _trailing->setGeometry(0, textHeight + kSpacing, std::min(control.width(), w), control.height());
    }
}

void Overline::setText(const QString &text) {
    _label->setText(text.toUpper());
    updateGeometry();
    place();
}

} // namespace tesmaro
