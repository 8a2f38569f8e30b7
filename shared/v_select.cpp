/*
 * Paints a closed drop-down field and runs its menu as a coroutine. openMenu wraps an OptionMenu
 * in an overlay, hands it to the navigator and waits; a clicked row pops the overlay with its
 * index, and the coroutine resumes to report that index through onPicked. A pick does not change
 * the stored selection: the owner does that with setSelectedIndex. _menuOpen spans the wait, which
 * blocks a second menu and keeps the box in its active look.
 */
#include "shared/v_select.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_field_frame.h"
#include "shared/v_menu_row.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <any>

namespace tesmaro {
namespace {

constexpr int kMenuPadding = 4;
constexpr int kMenuGap = 4;
constexpr double kMenuRadius = 8;

VIcon chevronDown() { return VIcon(QStringLiteral(R"(<path d="M6 9l6 6 6-6"/>)")); }

// One entry of the open menu: the option's label, a check mark on the selected one.
VMenuRow *makeOptionRow(QString label, bool selected) {
    return new VMenuRow({.label = std::move(label), .selected = selected},
                        {.height = VSelect::kRowHeight, .paddingX = 10, .hoverRadius = 6, .checkable = true});
}

// The open list: a card of option rows, scrolling when there are many.
class OptionMenu final : public QWidget {
public:
    OptionMenu(const std::vector<VSelect::Option> &options, int selected) {
        setObjectName(QStringLiteral("selectMenu"));
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(kMenuPadding, kMenuPadding, kMenuPadding, kMenuPadding);
        // The content height and revealSelected count in whole kRowHeight steps, so any spacing
        // between rows would put both off.
        layout->setSpacing(0);
        for (std::size_t i = 0; i < options.size(); ++i) {
            const int index = static_cast<int>(i);
            auto *row = makeOptionRow(options[i].second, index == selected);
            // The index must travel as an int: openMenu casts the std::any back to exactly that
            // type and would take any other for no pick.
            row->setOnClick([this, index] { Navigator::pop(this, std::any(index)); });
            row->setObjectName(QStringLiteral("option-%1").arg(index));
            layout->addWidget(row);
        }
        _scroll = new VScrollArea(this);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->setContent(column);
        // The rows, their padding and the 1 px border all round.
        _contentHeight = static_cast<int>(options.size()) * VSelect::kRowHeight + 2 * kMenuPadding + 2;
        _selected = selected;
    }

    // Three options give 3 * 36 + 8 + 2 = 118 px; the overlay's placement may grant less, and then
    // the list scrolls.
    [[nodiscard]] int contentHeight() const { return _contentHeight; }
    // Brings the selected row into view.
    void revealSelected() {
        if (_selected >= 0) {
            // Aims at the middle of the row, for index 5 at 4 + 180 + 18 = 202, with one row
            // height as the margin above and below.
            _scroll->ensureVisible(0, kMenuPadding + _selected * VSelect::kRowHeight + VSelect::kRowHeight / 2, 0,
                                   VSelect::kRowHeight);
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        _scroll->setGeometry(rect().adjusted(1, 1, -1, -1));
        // The view gets its size only when the overlay places the card, so the selected row is
        // revealed here and not in the constructor.
        revealSelected();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        VMenuRow::paintCard(painter, QRectF(rect()), kMenuRadius, p.lineStrong);
    }

private:
    VScrollArea *_scroll;
    int _contentHeight = 0;
    int _selected = -1;
};

} // namespace

VSelect::VSelect(Config config, QWidget *parent) : VFieldBox(config.label, parent), _config(std::move(config)) {
    // paintEvent indexes the options with any selection from 0 up, so an index past the end must
    // become -1 here, as in setSelectedIndex.
    if (_config.selected >= static_cast<int>(_config.options.size())) {
        _config.selected = -1;
    }
}

void VSelect::setSelectedIndex(int index) {
    _config.selected = index >= 0 && index < static_cast<int>(_config.options.size()) ? index : -1;
    update();
}

QCoro::Task<> VSelect::openMenu() {
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr || _menuOpen || _config.options.empty()) {
        co_return;
    }
    // The select may be deleted while its menu is open. The placement and the code after the wait
    // test this guard before they touch a member.
    QPointer<VSelect> self(this);
    auto *menu = new OptionMenu(_config.options, _config.selected);
    OverlayLayer::Options options;
    options.dim = 0;
    options.fadeMs = 0;
    options.shadowRadius = kMenuRadius;
    options.shadowBlur = 16;
    options.placement = [self, height = menu->contentHeight()](const QRect &area, QWidget *content) {
        if (self.isNull()) {
            return QRect();
        }
        // Under the box when there is room, else above it (and its caption); never beyond the window.
        const QRectF box = self->box();
        const QPoint topLeft = content->parentWidget()->mapFromGlobal(self->mapToGlobal(box.topLeft().toPoint()));
        const int top = topLeft.y() - static_cast<int>(box.top());
        const int boxBottom = topLeft.y() + static_cast<int>(box.height());
        const int below = area.bottom() - (boxBottom + kMenuGap) - 8;
        const int above = top - kMenuGap - 8 - area.top();
        int h = std::min(height, kMenuMaxHeight);
        int y = boxBottom + kMenuGap;
        // With a 288 px menu, 150 px below and 400 above, the menu opens upward at full height.
        // With 150 below and 100 above it stays under the box, cut to 150.
        if (h > below && above > below) {
            h = std::min(h, above);
            y = top - kMenuGap - h;
        } else {
            // One row stays visible even when less room than that is left below.
            h = std::min(h, std::max(below, kRowHeight));
        }
        const int w = std::min(self->width(), area.width() - 16);
        // QRect::right() is left + width - 1, so a menu of the full area.width() - 16 would put
        // the upper bound one below the lower, which std::clamp does not allow; the inner max
        // prevents that.
        const int x = std::clamp(topLeft.x(), area.left() + 8, std::max(area.left() + 8, area.right() - 8 - w));
        return QRect(x, y, w, h);
    };
    _menuOpen = true;
    update();
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(menu, options));
    if (!self) {
        co_return;
    }
    _menuOpen = false;
    update();
    if (answer.has_value() && answer->has_value()) {
        if (const int *index = std::any_cast<int>(&*answer); index != nullptr && _config.onPicked) {
            // The copy keeps the callable alive if the owner deletes this select from inside it,
            // and no member is used afterwards.
            const auto onPicked = _config.onPicked;
            onPicked(*index);
        }
    }
}

void VSelect::activate() { openMenu(); }

bool VSelect::opensOnKey(int key) const { return key == Qt::Key_Down; }

void VSelect::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!isEnabled()) {
        painter.setOpacity(0.5); // as every disabled control
    }
    const QRectF b = box();
    const bool chosen = _config.selected >= 0;
    VFieldFrame::paint(painter, b, _config.label, chosen || _menuOpen, hasFocus() || _menuOpen);
    const VColors p = VThemeX::v();
    constexpr double chevron = 16;
    // Leaves out the chevron and an 8 px gap, so a long label ends before the arrow.
    const QRectF text(VFieldFrame::kPaddingX, b.top(), width() - 2 * VFieldFrame::kPaddingX - chevron - 8, b.height());
    if (chosen) {
        VPaint::text(painter, text, VText::body, p.text,
                     _config.options[static_cast<std::size_t>(_config.selected)].second);
    }
    chevronDown().paint(painter, QRectF(width() - VFieldFrame::kPaddingX - chevron, b.top(), chevron, b.height()),
                        chevron, p.textMuted);
}

} // namespace tesmaro
