/*
 * Builds a page's top bar from a title group and an optional box of actions in one wrapping flow,
 * and keeps its height in step with the lines that flow needs. The paddings come from the window's
 * width, not the header's, so it watches its window's resizes as well as its own. A changed text
 * or action goes through reflow, which invalidates the flow, tells the parent layout and then
 * places the content again.
 */
#include "shared/page_header.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_label.h"
#include "shared/v_wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmaro {
namespace {

constexpr int kWideFrom = 700;   // the left padding grows from here
constexpr int kNoBellFrom = 760; // below this the bell floats at the top right

} // namespace

PageHeader::PageHeader(Config config, QWidget *parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    _content = new QWidget(this);
    // The flow sits on an inner widget rather than on the header itself, so that place can centre
    // it and keep it off the bottom hairline.
    _flow = new VWrapLayout(kSpacing, kRunSpacing, VWrapLayout::Alignment::spaceBetween, _content);

    _titleGroup = new QWidget;
    _titleGroup->setObjectName(QStringLiteral("titleGroup"));
    auto *row = new QHBoxLayout(_titleGroup);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    if (config.leading != nullptr) {
        row->addWidget(config.leading, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    auto *title = new VLabel(config.title, VText::headingM, &VColors::text);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    _title = title;
    if (config.subtitle.has_value()) {
        auto *subtitle = new VLabel(*config.subtitle, VText::numS, &VColors::textMuted);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        texts->addWidget(subtitle);
        _subtitle = subtitle;
    }
    row->addLayout(texts, 1);
    _flow->addWidget(_titleGroup);

    if (!config.actions.empty()) {
        _actions = new QWidget;
        _actions->setObjectName(QStringLiteral("actions"));
        auto *actions = new VWrapLayout(kActionSpacing, kActionSpacing, VWrapLayout::Alignment::start, _actions);
        for (QWidget *action : config.actions) {
            actions->addWidget(action);
        }
        _flow->addWidget(_actions);
        // An action changed in place (a longer label, one shown or hidden) may need another line.
        _actions->installEventFilter(this);
    }
}

void PageHeader::setTitle(const QString &title) {
    if (_title->text() == title) return;
    _title->setText(title);
    reflow();
}

void PageHeader::setSubtitle(const QString &subtitle) {
    if (_subtitle == nullptr || _subtitle->text() == subtitle) return;
    _subtitle->setText(subtitle);
    reflow();
}

void PageHeader::reflow() {
    // Longer texts may take another line of the flow.
    _flow->invalidate();
    updateGeometry();
    place();
}

// A window 600 wide gets 16 on the left and 56 on the right, one of 720 gets 24 and 56, and from
// 760 both sides are 24.
QMargins PageHeader::paddingFor(int windowWidth) {
    const int left = windowWidth >= kWideFrom ? 24 : 16;
    const int right = windowWidth >= kNoBellFrom ? left : 56;
    return {left, kPaddingY, right, kPaddingY};
}

QMargins PageHeader::padding() const {
    return paddingFor(window()->width());
}

int PageHeader::lineCount() const {
    const QMargins m = padding();
    return _flow->runCount(std::max(0, width() - m.left() - m.right()));
}

int PageHeader::contentHeight(int width) const {
    const QMargins m = padding();
    return _flow->heightForWidth(std::max(0, width - m.left() - m.right()));
}

int PageHeader::heightForWidth(int width) const {
    const QMargins m = padding();
    // The extra 1 is the hairline: content 50 high needs 50 + 12 + 12 + 1 = 75, while content of
    // 30 comes to 55 and is raised to 64.
    return std::max(kMinHeight, contentHeight(width) + m.top() + m.bottom() + 1);
}

QSize PageHeader::sizeHint() const {
    const QMargins m = padding();
    const int width = _flow->sizeHint().width() + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize PageHeader::minimumSizeHint() const {
    const QMargins m = padding();
    // Only the paddings are claimed as width, so the parent may narrow the header and let the
    // content wrap instead.
    return {m.left() + m.right(), kMinHeight};
}

void PageHeader::place() {
    const QMargins m = padding();
    const int width = std::max(0, this->width() - m.left() - m.right());
    const int height = _flow->heightForWidth(width);
    // Content centred in the bar above its bottom hairline.
    const int top = std::max(m.top(), (this->height() - 1 - height) / 2);
    _content->setGeometry(m.left(), top, width, height);
}

void PageHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void PageHeader::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    QWidget *top = window();
    // The header may be shown again under another window, so the filter moves with it; the pointer
    // is null if the earlier window was destroyed.
    if (_watchedWindow != top) {
        if (_watchedWindow) {
            _watchedWindow->removeEventFilter(this);
        }
        _watchedWindow = top;
        // A header that is itself the window learns of the resize in resizeEvent.
        if (top != this) {
            top->installEventFilter(this);
        }
    }
    // Sizes asked for before the header joined this window used another window's width for the
    // paddings, so they are worked out again.
    updateGeometry();
    place();
}

bool PageHeader::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _actions && event->type() == QEvent::LayoutRequest) {
        // The header's own height follows: without it a further line would lie cut off below.
        reflow();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == _watchedWindow && event->type() == QEvent::Resize) {
        // The paddings read the window's width; the header's own width may not change.
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void PageHeader::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    painter.fillRect(rect(), p.panel);
    painter.fillRect(QRect(0, height() - 1, width(), 1), p.line);
}

} // namespace tesmaro
