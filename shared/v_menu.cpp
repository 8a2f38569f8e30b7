/*
 * Builds a column of widgets from the entries and shows it as a layer next to an anchor, answering
 * the chosen value. A click on a row pops the layer with that row's value wrapped in std::any;
 * showVMenu(), suspended until then, unwraps it again. Headers and dividers take part in the
 * layout but get no click handler here.
 */
#include "shared/v_menu.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/anchored_layer.h"
#include "shared/navigator.h"
#include "shared/v_menu_row.h"
#include "shared/v_paint.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// A row to choose: icon, label cut with an ellipsis, a sunken fill under the pointer or the focus.
VMenuRow *makeRow(const VMenuEntry &entry, int height) {
    auto *row = new VMenuRow({.label = entry.label, .icon = entry.icon, .danger = entry.danger},
                             {.height = height, .paddingX = VMenu::kRowPaddingX, .focusHighlights = true});
    row->setObjectName(QStringLiteral("menu-") + entry.value);
    // The value is copied into the handler, since the entry is only borrowed for this call. It
    // must go in as a QString: showVMenu() casts to exactly that type, and another would read as
    // no choice.
    row->setOnClick([row, value = entry.value] { Navigator::pop(row, std::any(value)); });
    return row;
}

class MenuDivider final : public QWidget {
public:
    MenuDivider() { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // One pixel at y 4 of the 9 leaves 4 px free above and below.
        painter.fillRect(QRectF(0, 4, width(), 1), VThemeX::v().line);
    }
};

} // namespace

VMenuEntry VMenuEntry::row(QString value, QString label, VIcon icon, bool danger) {
    VMenuEntry entry;
    entry.value = std::move(value);
    entry.label = std::move(label);
    entry.icon = std::move(icon);
    entry.danger = danger;
    return entry;
}

VMenuEntry VMenuEntry::header(std::function<QWidget *()> makeHeader) {
    VMenuEntry entry;
    entry.kind = Kind::header;
    entry.makeHeader = std::move(makeHeader);
    return entry;
}

VMenuEntry VMenuEntry::divider() {
    VMenuEntry entry;
    entry.kind = Kind::divider;
    return entry;
}

VMenu::VMenu(VMenuConfig config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("menu"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    // The 1 px at the sides keeps the rows' fills off the card's outline.
    column->setContentsMargins(1, kPaddingY, 1, kPaddingY);
    column->setSpacing(0);
    for (const VMenuEntry &entry : _config.entries) {
        switch (entry.kind) {
        case VMenuEntry::Kind::row:
            column->addWidget(makeRow(entry, _config.rowHeight));
            break;
        case VMenuEntry::Kind::header:
            // Both a missing function and a null result skip the header. The layout makes a
            // returned widget a child of the menu, which then deletes it.
            if (entry.makeHeader) {
                if (QWidget *header = entry.makeHeader()) {
                    column->addWidget(header);
                }
            }
            break;
        case VMenuEntry::Kind::divider:
            column->addWidget(new MenuDivider);
            break;
        }
    }
}

QSize VMenu::sizeHint() const {
    const int natural = layout()->sizeHint().width();
    // std::clamp needs its lower bound not above the upper one, so minWidth wins when the two
    // conflict: with 200 and 150, the menu is 200 wide.
    const int width = std::clamp(natural, _config.minWidth, std::max(_config.minWidth, _config.maxWidth));
    // The height is taken at the clamped width, because narrowing can make a wrapping child
    // taller.
    return {width, heightForWidth(width)};
}

int VMenu::heightForWidth(int width) const {
    QLayout *column = layout();
    // A layout answers -1 from heightForWidth() when none of its items depends on the width, hence
    // the fallback to its hint.
    return column->hasHeightForWidth() ? column->heightForWidth(width) : column->sizeHint().height();
}

void VMenu::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        event->accept();
        // Down and Up step through the focus chain as Tab and Shift+Tab do. The keys arrive here
        // from a focused row when it leaves them unhandled.
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VMenuRow::paintCard(painter, QRectF(rect()), kRadius, p.line);
}

QCoro::Task<std::optional<QString>> showVMenu(const QWidget *context, QRect anchor, VMenuConfig config) {
    // The rectangle is copied into the function, so this menu keeps its anchor even if the widget
    // it was measured from moves.
    std::function<QRect()> fixed = [anchor] { return anchor; };
    co_return co_await showVMenu(context, std::move(fixed), std::move(config));
}

QCoro::Task<std::optional<QString>> showVMenu(const QWidget *context, std::function<QRect()> anchor, VMenuConfig config) {
    auto *menu = new VMenu(std::move(config));
    // The anchor goes along as a function, not as a rectangle, so the position can be asked for
    // again.
    const std::optional<std::any> answer = co_await AnchoredLayer::open(
        context, menu, AnchoredLayer::Anchor(std::move(anchor)), AnchoredLayer::Options{.gap = 0, .radius = VMenu::kRadius});
    // No answer at all and a pop without a value both count as nothing chosen.
    if (!answer.has_value() || !answer->has_value()) {
        co_return std::nullopt;
    }
    // The pointer form of any_cast yields null for another type where the reference form would
    // throw, so such a value ends as none below.
    if (const QString *value = std::any_cast<QString>(&*answer)) {
        co_return *value;
    }
    co_return std::nullopt;
}

} // namespace tesmaro
