/*
 * Lays out a title, a scrolling body and an optional row of actions, and works out the dialog's
 * size from them. The overlay calls the placement function from layerOptions, which asks placeIn
 * for a centred rectangle; the resize that follows runs place to position the children.
 * heightForWidth and place add up the same paddings and gaps, so they must change together. A
 * layout request from the body starts the measuring again.
 */
#include "shared/v_dialog_frame.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_wrap_layout.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>

#include <algorithm>

namespace tesmaro {

// `body` must not be null, as it is used at once. With no actions the row is not created, and
// _actions stays null for the sizing code to test.
VDialogFrame::VDialogFrame(const QString &title, QWidget *body, const std::vector<QWidget *> &actions, QWidget *parent)
    : QWidget(parent), _body(body) {
    setObjectName(QStringLiteral("dialog"));
    _title = new VLabel(title, VText::headingM, &VColors::text, this);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    _scroll = new VScrollArea(this);
    _scroll->setObjectName(QStringLiteral("dialogScroll"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setContent(body);
    // The body sits inside the scroll area, so the frame watches it directly to learn that its
    // content has changed size.
    body->installEventFilter(this);
    if (!actions.empty()) {
        _actions = new QWidget(this);
        _actions->setObjectName(QStringLiteral("dialogActions"));
        auto *row = new VWrapLayout(kActionSpacing, kActionSpacing, VWrapLayout::Alignment::end, _actions);
        for (QWidget *action : actions) {
            row->addWidget(action);
        }
    }
}

OverlayLayer::Options VDialogFrame::layerOptions() {
    OverlayLayer::Options options;
    options.shadowRadius = kRadius;
    options.placement = [](const QRect &area, QWidget *content) {
        // Content that is not a VDialogFrame gets the whole area.
        if (auto *frame = qobject_cast<VDialogFrame *>(content)) {
            return frame->placeIn(area);
        }
        return area;
    };
    return options;
}

// In a 1000 x 700 area the room is 968 x 668; a dialog 520 wide and 400 high lands at x = 16 + 224
// = 240, y = 16 + 134 = 150. The lower bound of 0 covers areas smaller than the two insets.
QRect VDialogFrame::placeIn(const QRect &area) const {
    const QRect room = area.adjusted(kInset, kInset, -kInset, -kInset);
    const int width = std::max(0, std::min(_maxWidth, room.width()));
    const int height = std::max(0, std::min(heightForWidth(width), room.height()));
    return {room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2, width, height};
}

int VDialogFrame::bodyHeight(int width) const {
    const int inner = std::max(0, width - 2 * kPadding);
    // Wrapping content depends on the width, so its plain size hint would give the wrong height
    // here.
    if (_body->hasHeightForWidth()) {
        return _body->heightForWidth(inner);
    }
    return _body->sizeHint().height();
}

// Takes the outer width of the frame, like bodyHeight, and removes the padding itself.
int VDialogFrame::actionsHeight(int width) const {
    if (_actions == nullptr) {
        return 0;
    }
    return _actions->layout()->heightForWidth(std::max(0, width - 2 * kPadding));
}

// The height at which the body needs no scrolling. With a title of 30, a body of 200 and actions
// of 40 it is 24 + 30 + 16 + 200 + 24 = 294, plus 20 + 40 = 354.
int VDialogFrame::heightForWidth(int width) const {
    const int inner = std::max(0, width - 2 * kPadding);
    int height = kPadding + _title->heightForWidth(inner) + kTitleGap + bodyHeight(width) + kPadding;
    if (_actions != nullptr) {
        height += kActionsGap + actionsHeight(width);
    }
    return height;
}

QSize VDialogFrame::sizeHint() const {
    return {_maxWidth, heightForWidth(_maxWidth)};
}

void VDialogFrame::setMaxWidth(int width) {
    _maxWidth = width;
    updateGeometry();
}

void VDialogFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

// Works from both ends: title down from the top, actions up from the bottom. At the 354 px above,
// the actions start at 290 and the body gets 70 to 270, its full 200.
void VDialogFrame::place() {
    const int inner = std::max(0, width() - 2 * kPadding);
    const int titleHeight = _title->heightForWidth(inner);
    _title->setGeometry(kPadding, kPadding, inner, titleHeight);
    int bottom = height() - kPadding;
    if (_actions != nullptr) {
        const int h = actionsHeight(width());
        _actions->setGeometry(kPadding, bottom - h, inner, h);
        bottom -= h + kActionsGap;
    }
    // The body takes what is left between title and actions, and scrolls beyond that.
    const int top = kPadding + titleHeight + kTitleGap;
    // In a very low window the title and actions can use up the height; the body then gets 0, not
    // a negative height.
    const int room = std::max(0, bottom - top);
    _scroll->setGeometry(kPadding, top, inner, room);
}

bool VDialogFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _body && event->type() == QEvent::LayoutRequest) {
        // The body's content changed its size: the dialog follows.
        updateGeometry();
        // Needed besides updateGeometry, since no resize event comes when the frame keeps its
        // size.
        place();
    }
    // The request is only observed, not swallowed, so the body still handles it.
    return QWidget::eventFilter(watched, event);
}

void VDialogFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);
}

} // namespace tesmaro
