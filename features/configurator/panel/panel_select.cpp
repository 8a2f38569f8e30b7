/*
 * Paints the closed drop-down field and runs its open list as a coroutine. openMenu builds a
 * SelectList from the entries last given to setDrawn, opens it in an AnchoredLayer and suspends
 * until the layer answers. A tapped row pops the navigator with its position, which arrives as
 * that answer and goes on to picked. List and field exchange nothing but this position, so the
 * entries must stand in the same order as the items that picked looks up.
 */
#include "features/configurator/panel/panel_select.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/anchored_layer.h"
#include "shared/navigator.h"
#include "shared/v_field_frame.h"
#include "shared/v_icon.h"
#include "shared/v_menu_row.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kListPaddingY = 8;

// The path runs from (6, 9) down to (12, 15) and up to (18, 9), so the chevron points down.
VIcon selectChevron() { return VIcon(QStringLiteral(R"(<path d="M6 9l6 6 6-6"/>)")); }

// One entry of the open list.
VMenuRow *makeRow(const PanelSelectItem &item, bool multiline, bool current, int index) {
    auto *row = new VMenuRow({.label = item.label, .swatch = item.swatch, .selected = current},
                             {.height = PanelSelectBase::kRowHeight,
                              .paddingX = PanelSelectBase::kRowPaddingX,
                              .focusHighlights = true,
                              .wrapLines = multiline ? PanelSelectBase::kMultilineLines : PanelSelectBase::kLines,
                              .grows = multiline});
    row->setObjectName(QStringLiteral("item-%1").arg(index));
    // The answer must be an int: openMenu reads it with any_cast<int>, which matches the exact
    // type, so a std::size_t here would be dropped without an error.
    row->setOnClick([row, index] { Navigator::pop(row, std::any(index)); });
    return row;
}

// The open list: a card of rows on the surface colour, scrolling beyond 420 px.
class SelectList final : public QWidget {
public:
    SelectList(const std::vector<PanelSelectItem> &items, bool multiline, int current) : _current(current) {
        setObjectName(QStringLiteral("selectList"));
        setFocusPolicy(Qt::StrongFocus);
        // Has no parent until setContent takes it. The layout makes the rows children of this
        // column, so _rows merely points at them.
        _column = new QWidget;
        auto *layout = new QVBoxLayout(_column);
        layout->setContentsMargins(0, kListPaddingY, 0, kListPaddingY);
        layout->setSpacing(0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto *row = makeRow(items[i], multiline, static_cast<int>(i) == current, static_cast<int>(i));
            layout->addWidget(row);
            _rows.push_back(row);
        }
        _scroll = new VScrollArea(this);
        _scroll->setContent(_column);
    }

    [[nodiscard]] QSize sizeHint() const override { return {0, heightForWidth(240)}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The extra 2 is the 1 px border above and below, and the rows lose the same 2 px in width.
    // Three rows of 48 px give 16 + 2 + 144 = 162; ten would give 498 and are cut to 420, where
    // scrolling begins.
    [[nodiscard]] int heightForWidth(int width) const override {
        int height = 2 * kListPaddingY + 2;
        for (const VMenuRow *row : _rows) {
            height += row->heightForWidth(width - 2);
        }
        return std::min(height, PanelSelectBase::kMenuMaxHeight);
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        _scroll->setGeometry(rect().adjusted(1, 1, -1, -1));
        // Once the rows have their heights at this width.
        QTimer::singleShot(0, this, [this] { revealCurrent(); });
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VMenuRow::paintCard(painter, QRectF(rect()), PanelSelectBase::kMenuRadius, p.line);
    }
    void keyPressEvent(QKeyEvent *event) override {
        // The arrow keys walk the focus chain as Tab and Shift+Tab do; other keys go on to the
        // base class.
        if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
            event->accept();
            focusNextPrevChild(event->key() == Qt::Key_Down);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Runs from a zero timer bound to this list, so it is not called once the list is destroyed.
    // With no current entry (-1) the list stays where it is.
    void revealCurrent() {
        if (_current >= 0 && _current < static_cast<int>(_rows.size())) {
            _scroll->ensureWidgetVisible(_rows[static_cast<std::size_t>(_current)], 0, kListPaddingY);
        }
    }

    QWidget *_column;
    VScrollArea *_scroll;
    std::vector<VMenuRow *> _rows;
    int _current;
};

} // namespace

PanelSelectBase::PanelSelectBase(QString label, bool multiline, QWidget *parent)
    : VFieldBox(std::move(label), parent), _multiline(multiline) {}

// Takes all three together so that the position fits the entries. A list already open keeps the
// rows it was built with.
void PanelSelectBase::setDrawn(std::vector<PanelSelectItem> items, int current, PanelSelectItem shown) {
    _items = std::move(items);
    _current = current;
    _shown = std::move(shown);
    update();
}

QCoro::Task<> PanelSelectBase::openMenu() {
    if (_menuOpen || _items.empty() || Navigator::of(this) == nullptr) {
        co_return;
    }
    // The field may be destroyed while the coroutine is suspended, so after the wait no member is
    // touched before this pointer is checked.
    QPointer<PanelSelectBase> self(this);
    QWidget *list = new SelectList(_items, _multiline, _current);
    // Works out the place at each call, in global coordinates, and gives an empty rectangle once
    // the field is gone.
    AnchoredLayer::Anchor anchor = [self]() -> QRect {
        if (self.isNull()) {
            return {};
        }
        const QRect box = self->box().toRect();
        return {self->mapToGlobal(box.topLeft()), box.size()};
    };
    // Set before the wait, so a second tap or key press returns at the check above instead of
    // opening another list.
    _menuOpen = true;
    update();
    const std::optional<std::any> answer = co_await AnchoredLayer::open(
        this, list, std::move(anchor), AnchoredLayer::Options{.radius = kMenuRadius, .matchWidth = true});
    if (!self) {
        co_return;
    }
    _menuOpen = false;
    update();
    // Two cases mean no pick: no answer at all, and an answer holding an empty value. The pointer
    // form of any_cast gives null for another type instead of throwing.
    if (answer.has_value() && answer->has_value()) {
        if (const int *index = std::any_cast<int>(&*answer)) {
            // Comes last because the owner's callback may drop this field; nothing after it may
            // use a member.
            picked(*index);
        }
    }
}

// The task is dropped on purpose: a QCoro task starts at once and runs on without being awaited.
void PanelSelectBase::activate() { openMenu(); }

bool PanelSelectBase::opensOnKey(int key) const { return key == Qt::Key_Down; }

void PanelSelectBase::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF b = box();
    VFieldFrame::paint(painter, b, label(), true, hasFocus() || _menuOpen);
    const VColors p = VThemeX::v();
    double left = VFieldFrame::kPaddingX;
    // The multi-line form shows the text alone; the other shows the entry as the list does.
    if (!_multiline && _shown.swatch.has_value()) {
        VMenuRow::paintSwatch(painter, left, b.center().y(), *_shown.swatch);
        left += kSwatch + kSwatchGap;
    }
    // The text ends 8 px before the chevron. In a very narrow field that width would turn
    // negative, hence the floor of 0.
    const double right = width() - VFieldFrame::kPaddingX - kChevron;
    VPaint::text(painter, QRectF(left, b.top(), std::max(0.0, right - 8 - left), b.height()), VText::body, p.text,
                 _shown.label);
    selectChevron().paint(painter, QRectF(right, b.top(), kChevron, b.height()), kChevron, p.textMuted);
}

} // namespace tesmaro
