/*
 * Lays out and draws a bordered table with a header, in one of two modes fixed by the constructor.
 * With widget cells, each row is a BodyRow child; the table measures the cells, caches the results
 * and places them, and a cell's layout request leads through recheck to a new measurement. In
 * painted mode there are no row widgets: a source supplies the cells during the paint, rows share
 * one height, and the table itself finds the row under the pointer and tracks hover, press and the
 * keyboard's row. Both modes share columnWidths and columnLefts.
 */
#include "shared/v_table.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_abstract_button.h"
#include "shared/v_paint.h"
#include "shared/v_spinner.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <cmath>
#include <numeric>

namespace tesmaro {
namespace {

constexpr int kBorder = 1;

VTextStyle headerStyle() {
    return VText::overline.withSize(10.5);
}

// A body row: its cells, the tap action (none when the table has none) and whether it is the
// last row, which has no line below it and follows the frame's rounded corners.
class BodyRow final : public VAbstractButton {
public:
    BodyRow(std::function<void()> onTap, bool last, std::function<void()> onCellsChanged, QWidget *parent)
        : VAbstractButton(parent), _last(last), _hover(this, 0.0), _onCellsChanged(std::move(onCellsChanged)) {
        setFocusPolicy(Qt::NoFocus);
        setOnClick(std::move(onTap));
        setIgnoresStrayDoubleClicks(true);
    }

    [[nodiscard]] bool last() const { return _last; }
    [[nodiscard]] double hover() const { return _hover.value(); }

protected:
    bool event(QEvent *event) override {
        // A cell asks for another size (its text or state changed): the table measures it again.
        if (event->type() == QEvent::LayoutRequest && _onCellsChanged) _onCellsChanged();
        return VAbstractButton::event(event);
    }

    void onStateChanged(State) override {
        // A disabled row loses its highlight even while the pointer is still over it.
        _hover.follow(state().enabled && state().hovered, VTable::kHoverMs);
        update();
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const double t = _hover.value();
        // The bottom pixel of a row is its separator line, except in the last row, so the hover
        // fill stops one pixel short of it.
        const int body = height() - (_last ? 0 : 1);
        if (t > 0) {
            const QColor fill = VPaint::withOpacity(p.sunken, 0.6 * t);
            if (_last) {
                // Square at the top, rounded like the frame's inside at the bottom.
                const double r = VTable::kRadius - kBorder;
                QPainterPath path;
                // The shape starts r above the row, so its upper round corners fall outside the
                // clip and only the lower two remain.
                path.addRoundedRect(QRectF(0, -r, width(), body + r), r, r);
                QPainterPath clip;
                clip.addRect(QRectF(0, 0, width(), body));
                painter.fillPath(path.intersected(clip), fill);
            } else {
                painter.fillRect(QRect(0, 0, width(), body), fill);
            }
        }
        if (!_last) {
            painter.fillRect(QRect(0, height() - 1, width(), 1), p.line);
        }
    }

private:
    bool _last;
    Animation _hover;
    std::function<void()> _onCellsChanged;
};

// The font of a text style with its metrics, for the cells of one paint.
struct PaintedFont {
    VTextStyle style;
    QFont font;
    QFontMetricsF metrics;
};

// The reference points into `fonts` and holds only until the next call, which may grow the vector
// and move its contents.
const PaintedFont &paintedFontOf(std::vector<PaintedFont> &fonts, const VTextStyle &style) {
    for (const PaintedFont &known : fonts) {
        if (known.style == style) return known;
    }
    const QFont font = VPaint::font(style);
    fonts.push_back({style, font, QFontMetricsF(font)});
    return fonts.back();
}

// One line of a cell's text, cut with an ellipsis, centred on the cell's height; as VPaint::text
// draws it, without making the font anew for every cell.
void paintCellText(QPainter &painter, std::vector<PaintedFont> &fonts, const QRectF &box, const VTable::Cell &cell,
                   const QColor &color, bool right) {
    const PaintedFont &f = paintedFontOf(fonts, cell.style);
    const double lineHeight = cell.style.lineHeightPx();
    const double top = box.top() + (box.height() - lineHeight) / 2;
    // Half a pixel of slack keeps a text that exactly fills the box from being cut over a rounding
    // difference.
    const QString shown = f.metrics.elidedText(cell.text, Qt::ElideRight, box.width() + 0.5);
    const double left = right ? box.right() - f.metrics.horizontalAdvance(shown) : box.left();
    // Centres the font's own height in the line, then goes down by the ascent: a line of 20 with
    // ascent 12 and descent 4 puts the baseline 2 + 12 = 14 below the top.
    const double baseline = top + (lineHeight - (f.metrics.ascent() + f.metrics.descent())) / 2 + f.metrics.ascent();
    painter.setFont(f.font);
    painter.setPen(color);
    painter.drawText(QPointF(left, baseline), shown);
}

} // namespace

// Takes over the cell widgets: each one that is not null becomes a child of its row and is deleted
// with it. The number of rows is fixed from here on; setRowCount does nothing in this mode.
VTable::VTable(std::vector<VCol> columns, std::vector<Row> rows, std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent), _columns(std::move(columns)), _cells(std::move(rows)), _onTap(std::move(onTap)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Cells may wrap, so the table's height depends on its width, and layouts have to ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (std::size_t i = 0; i < _cells.size(); ++i) {
        const int index = static_cast<int>(i);
        std::function<void()> tap;
        if (_onTap) {
            tap = [this, index] {
                const auto onTap = _onTap;
                onTap(index);
            };
        }
        auto *row = new BodyRow(std::move(tap), i + 1 == _cells.size(), [this, index] { recheck(index); }, this);
        row->setObjectName(QStringLiteral("row-%1").arg(index));
        // A row with fewer cells than columns is the caller's mistake; the missing cells stay empty.
        Q_ASSERT(_cells[i].size() >= _columns.size());
        for (QWidget *cell : _cells[i]) {
            if (cell != nullptr) {
                cell->setParent(row);
                if (auto *button = qobject_cast<VAbstractButton *>(cell)) {
                    button->setIgnoresStrayDoubleClicks(true);
                }
            }
        }
        _rows.push_back(row);
    }
    // Mirrors the shape of _cells, short rows included, so measured() may be called only for a
    // cell that exists.
    _measures.resize(_cells.size());
    for (std::size_t i = 0; i < _cells.size(); ++i) _measures[i].resize(_cells[i].size());
}

// Rows are just a count here, a negative one taken as 0. The source is asked again at each paint,
// so changed data shows after update() or setRowCount().
VTable::VTable(std::vector<VCol> columns, int rowCount, CellSource cells, std::function<void(int)> onTap,
               QWidget *parent)
    : QWidget(parent), _columns(std::move(columns)), _onTap(std::move(onTap)), _painted(true),
      _paintedCount(std::max(0, rowCount)), _source(std::move(cells)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followInteraction();
}

// Derives mouse tracking and focus policy from the current settings, so a setter that changes
// those must call it afterwards. Without tracking, Qt sends moves only while a button is held, and
// hover would not show.
void VTable::followInteraction() {
    if (!_painted) {
        return;
    }
    setMouseTracking(interactive());
    setFocusPolicy(navigable() ? Qt::StrongFocus : Qt::NoFocus);
}

void VTable::setKeyboardRows(bool on) {
    _keyboardRows = on;
    followInteraction();
}

void VTable::setRowButton(RowButton button) {
    _button = std::move(button);
    // The marks refer to the button being replaced; a press begun on that one must not fire the
    // new one on release.
    _hoveredButton = -1;
    _pressedButton = -1;
    followInteraction();
    update();
}

// Uses the same widths as paintRows, both without content needs, so the pointer hits what is
// drawn. Widget mode, a column outside the table or a row out of range gives an empty rectangle,
// which contains no point.
QRect VTable::rowButtonRect(int row) const {
    if (!_painted || _button.column < 0 || _button.column >= static_cast<int>(_columns.size()) || row < 0 ||
        row >= rowCount()) {
        return {};
    }
    const double area = width() - 2 * kBorder - 2 * kPaddingX;
    const double gaps = kGap * std::max<double>(0, static_cast<double>(_columns.size()) - 1);
    const auto c = static_cast<std::size_t>(_button.column);
    const double columnWidth = columnWidths(_columns, area - gaps)[c];
    const double left = kBorder + kPaddingX + columnLefts(_columns, area)[c];
    const VButton::Face face{.label = _button.label, .icon = _button.icon, .kind = _button.kind};
    // A label too long for its column cannot push the button into the next one.
    const double w = std::min(columnWidth, std::ceil(VButton::faceWidth(face)));
    const QRect box = rowRect(row);
    const int body = box.height() - (row + 1 == rowCount() ? 0 : 1);
    constexpr int kButtonHeight = 36;
    const double x = _columns[c].numeric ? left + columnWidth - w : left;
    // Centred on the row without its separator line. A body of 45 px puts the button at 4.5 to
    // 40.5, and toAlignedRect widens that to whole pixels, 4 to 41, so no drawn edge falls outside
    // a repaint.
    return QRectF(x, box.top() + (body - kButtonHeight) / 2.0, w, kButtonHeight).toAlignedRect();
}

// -1 stands for no current row. In a table of ten rows, 12 becomes 9 and -5 becomes -1.
void VTable::setCurrentRow(int row) {
    row = rowCount() == 0 ? -1 : std::clamp(row, -1, rowCount() - 1);
    if (row == _current) {
        return;
    }
    // Both rows need a repaint, the old one to lose its ring and the new one to gain it. For -1
    // the rectangle is empty and the update has no effect.
    const QRect was = rowRect(_current);
    _current = row;
    update(was);
    update(rowRect(_current));
}

// The row's own tap action comes first; the row button is pressed from here only when the table
// has none.
void VTable::activate(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    if (_onTap) {
        const auto onTap = _onTap; // the tap may rebuild the owner and delete this table
        onTap(row);
        return;
    }
    activateButton(row);
}

// A busy button ignores the press. Both the pointer and the keyboard end up here.
void VTable::activateButton(int row) {
    if (!_button.onPressed || buttonBusy(row)) {
        return;
    }
    const auto onPressed = _button.onPressed; // the press may rebuild the owner and delete this table
    QPointer<VTable> self(this);
    onPressed(row);
    // The guard is tested first, because a table deleted by the press has no state left to ask.
    if (self && buttonBusy(row)) {
        VSpinner::keepTurning(this, [this, row] { return buttonBusy(row); });
    }
}

// Walks up to the nearest scroll area whose content holds this table and scrolls that one only. An
// index out of range gives a null rectangle and scrolls nothing.
void VTable::scrollToRow(int row) {
    const QRect box = rowRect(row);
    if (box.isNull()) {
        return;
    }
    for (QWidget *w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (area == nullptr || area->widget() == nullptr || !area->widget()->isAncestorOf(this)) {
            continue;
        }
        const QPoint centre = mapTo(area->widget(), box.center());
        // The margin reaches from the row's centre past its edge: for a row of 44 px it is 22 + 8
        // = 30, so the whole row shows with 8 px to spare.
        area->ensureVisible(centre.x(), centre.y(), 0, box.height() / 2 + 8);
        return;
    }
}

// Rounds up, so a row cut off at the top is passed over. With a pitch of 50 and 120 px of rows
// scrolled away, (120 + 49) / 50 = 3, the first row that is whole.
int VTable::firstRowInSight() const {
    const int top = visibleRegion().boundingRect().top() - (kBorder + kHeaderHeight + 1);
    const int pitch = kMinRowHeight + 1;
    return std::clamp((std::max(0, top) + pitch - 1) / pitch, 0, std::max(0, rowCount() - 1));
}

// Movement keys only set `next` and share the code after the switch; the activating keys return
// from inside it. Unused keys go to QWidget, which leaves them to the parent.
void VTable::keyPressEvent(QKeyEvent *event) {
    if (!navigable() || rowCount() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int pitch = kMinRowHeight + 1;
    // One row fewer than fits, so a row stays in view as a landmark: 500 px visible with a 40 px
    // header and a pitch of 46 give 10 - 1 = 9. It is at least 1, so the keys still move when
    // little of the table shows.
    const int page = std::max(1, (visibleRegion().boundingRect().height() - kHeaderHeight) / pitch - 1);
    // Without a row yet, the keys start from the first row in sight.
    const int from = _current < 0 ? firstRowInSight() : _current;
    int next = from;
    switch (event->key()) {
    // With no current row, the first Down or Up only marks the starting row; the next one steps on
    // from it.
    case Qt::Key_Down: next = _current < 0 ? from : from + 1; break;
    case Qt::Key_Up: next = _current < 0 ? from : from - 1; break;
    case Qt::Key_PageDown: next = from + page; break;
    case Qt::Key_PageUp: next = from - page; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = rowCount() - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (_current >= 0 && event->modifiers() == Qt::NoModifier) {
            event->accept();
            activate(_current);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    _keyboardFocus = true;
    setCurrentRow(std::clamp(next, 0, rowCount() - 1));
    // setCurrentRow returns early when the row stays the same, as for Down on the last row. The
    // ring may have just been switched on, so the row is repainted here in any case.
    update(rowRect(_current));
    scrollToRow(_current);
}

void VTable::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // Focus that arrives by a click or from code shows no ring; a movement key turns it on later.
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (_keyboardFocus && _current < 0 && rowCount() > 0) {
        // The first row in sight, not the first of the list far above it.
        setCurrentRow(firstRowInSight());
    }
    update(rowRect(_current));
}

void VTable::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    _keyboardFocus = false;
    update(rowRect(_current));
}

// Null for a painted table, whose rows are not widgets, and for an index out of range.
QWidget *VTable::row(int index) const {
    if (_painted) {
        return nullptr;
    }
    return index >= 0 && index < rowCount() ? _rows[static_cast<std::size_t>(index)] : nullptr;
}

QRect VTable::rowRect(int index) const {
    if (index < 0 || index >= rowCount()) {
        return {};
    }
    if (!_painted) {
        return _rows[static_cast<std::size_t>(index)]->geometry();
    }
    const int pitch = kMinRowHeight + 1;
    // The last row has no separator line and is one pixel shorter. With a pitch of 50, row 2
    // starts 100 px below the header's line.
    const int last = index + 1 == rowCount() ? 1 : 0;
    return {kBorder, kBorder + kHeaderHeight + 1 + index * pitch, width() - 2 * kBorder, pitch - last};
}

int VTable::paintedRowAt(QPoint point) const {
    if (!_painted || point.x() < kBorder || point.x() >= width() - kBorder) {
        return -1;
    }
    const int y = point.y() - (kBorder + kHeaderHeight + 1);
    // Integer division rounds towards zero, so without this test a point 3 px above the rows would
    // count as row 0.
    if (y < 0) {
        return -1;
    }
    // The separator line belongs to the row above it, so there is no dead strip between rows.
    const int index = y / (kMinRowHeight + 1);
    return index < rowCount() ? index : -1;
}

void VTable::setRowCount(int rows) {
    if (!_painted) {
        return;
    }
    rows = std::max(0, rows);
    // The same count may still stand for new contents, so the rows are repainted.
    if (rows == _paintedCount) {
        update();
        return;
    }
    _paintedCount = rows;
    // Hover and press refer to rows of the old list and are dropped; the next move or press sets
    // them again. The current row is kept, but pulled back to the new last row, which is -1 for an
    // empty list.
    _pressed = -1;
    _hovered = -1;
    _pressedButton = -1;
    _hoveredButton = -1;
    if (_current >= rows) {
        _current = rows - 1;
    }
    updateGeometry();
    update();
}

// The callback answers true when it has dealt with the tap; false lets the row's tap action run as
// well. It is asked only in a painted table that has such an action.
void VTable::setOnTapCell(std::function<bool(int row, int column)> onCell) {
    _onTapCell = std::move(onCell);
}

// Gives -1 in the outer padding and in the gaps between columns, so a cell callback must expect a
// row without a column.
int VTable::columnAt(QPoint point) const {
    const double area = width() - 2 * kBorder - 2 * kPaddingX;
    const double gaps = kGap * std::max<double>(0, static_cast<double>(_columns.size()) - 1);
    const std::vector<double> &needs = contentNeeds();
    const std::vector<double> widths = columnWidths(_columns, area - gaps, needs);
    const std::vector<double> lefts = columnLefts(_columns, area, needs);
    const double x = point.x() - kBorder - kPaddingX;
    for (std::size_t c = 0; c < _columns.size(); ++c) {
        if (x >= lefts[c] && x < lefts[c] + widths[c]) {
            return static_cast<int>(c);
        }
    }
    return -1;
}

// Moves arrive far more often than the row changes; comparing first limits repaints to the two
// rows concerned.
void VTable::setHovered(int row) {
    if (row == _hovered) {
        return;
    }
    const QRect was = rowRect(_hovered);
    _hovered = row;
    update(was);
    update(rowRect(_hovered));
}

void VTable::setHoveredButton(int row) {
    if (row == _hoveredButton) {
        return;
    }
    const QRect was = rowButtonRect(_hoveredButton);
    _hoveredButton = row;
    update(was);
    update(rowButtonRect(_hoveredButton));
}

void VTable::mouseMoveEvent(QMouseEvent *event) {
    if (interactive()) {
        const QPoint at = event->position().toPoint();
        const int row = paintedRowAt(at);
        const bool onButton = row >= 0 && rowButtonRect(row).contains(at);
        // The fill marks a row that can be tapped, so a table with nothing but row buttons lights
        // no row.
        if (_onTap) {
            setHovered(row);
        }
        setHoveredButton(onButton ? row : -1);
        const bool hand = (_onTap && row >= 0) || (onButton && !buttonBusy(row));
        setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(event);
}

void VTable::mousePressEvent(QMouseEvent *event) {
    // Records the press before anything else, because mouseDoubleClickEvent later asks _presses
    // whether a double click continues it.
    _presses.pressed(*event);
    if (interactive() && event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        const int row = paintedRowAt(at);
        _pressedButton = row >= 0 && rowButtonRect(row).contains(at) && !buttonBusy(row) ? row : -1;
        // A press belongs either to the button or to the row, so the release runs one action and
        // not both. On a busy button it counts as a press on the row.
        _pressed = _onTap && _pressedButton < 0 ? row : -1;
        // The keyboard goes on from the row the pointer chose, without a focus ring.
        _keyboardFocus = false;
        if (row >= 0) {
            setCurrentRow(row);
        }
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VTable::mouseReleaseEvent(QMouseEvent *event) {
    if (interactive() && event->button() == Qt::LeftButton && _pressedButton >= 0) {
        const QPoint at = event->position().toPoint();
        const int row = _pressedButton;
        // Cleared before the action runs, since the press may delete this table.
        _pressedButton = -1;
        event->accept();
        // The release must land on the button where the press began; dragging off it cancels the
        // press.
        if (paintedRowAt(at) == row && rowButtonRect(row).contains(at)) {
            activateButton(row);
        }
        return;
    }
    if (_painted && _onTap && event->button() == Qt::LeftButton) {
        const int row = paintedRowAt(event->position().toPoint());
        // Releasing on another row than the pressed one does nothing. A press outside the rows
        // stored -1, which the first test keeps from matching.
        const bool tapped = row >= 0 && row == _pressed;
        _pressed = -1;
        event->accept();
        if (tapped) {
            if (_onTapCell) {
                const auto onCell = _onTapCell; // the tap may rebuild the owner and delete this table
                if (onCell(row, columnAt(event->position().toPoint()))) return;
            }
            const auto onTap = _onTap; // the tap may rebuild the owner and delete this table
            onTap(row);
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void VTable::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt reports the second press of a double click as this event and not as a press. One that
    // continues an earlier press here is handled as a normal press, or the second of two quick
    // taps would be lost; any other is swallowed.
    if (interactive() && !_presses.continues(*event)) {
        event->accept();
        return;
    }
    mousePressEvent(event);
}

void VTable::leaveEvent(QEvent *event) {
    if (_painted) {
        setHovered(-1);
        setHoveredButton(-1);
    }
    QWidget::leaveEvent(event);
}

// Shares out `width`, which must already exclude the gaps. Columns with a width start from it, and
// the others divide the rest by their flex. Without `needs`, a fixed column counts its whole width
// as needed and gives nothing in the first round below.
std::vector<double> VTable::columnWidths(const std::vector<VCol> &columns, double width,
                                         const std::vector<double> &needs) {
    double fixed = 0;
    int flexTotal = 0;
    std::vector<double> out;
    out.reserve(columns.size());
    for (const VCol &col : columns) {
        out.push_back(col.width.value_or(0.0));
        if (col.width.has_value()) {
            fixed += *col.width;
        } else {
            flexTotal += std::max(0, col.flex);
        }
    }
    // A narrow table: fixed columns give way until the flexible ones have their share, first
    // the room their content leaves, then (text only) down to the least a column is given.
    double deficit = flexTotal > 0 ? std::max(0.0, width * kFlexibleShare - (width - fixed)) : 0.0;
    // Takes what is missing from the fixed columns in proportion to the room each has above its
    // floor, so none falls below it. With 30 and 10 px to spare and 20 missing, they lose 15 and
    // 5.
    const auto giveWay = [&](const std::function<double(std::size_t)> &floorOf) {
        double spare = 0;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].width.has_value()) {
                spare += std::max(0.0, out[c] - floorOf(c));
            }
        }
        if (deficit <= 0 || spare <= 0) {
            return;
        }
        const double taken = std::min(deficit, spare);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].width.has_value()) {
                out[c] -= taken * std::max(0.0, out[c] - floorOf(c)) / spare;
            }
        }
        deficit -= taken;
        fixed -= taken;
    };
    // Valid only for a column with a set width, which it dereferences. Content wider than that
    // width does not widen the column.
    const auto needOf = [&](std::size_t c) {
        return c < needs.size() ? std::min(needs[c], *columns[c].width) : *columns[c].width;
    };
    giveWay(needOf);
    giveWay([&](std::size_t c) {
        // A numeric column has the same floor as in the first round and so gives up nothing more.
        return columns[c].numeric ? needOf(c) : std::min(needOf(c), kMinTextColumn);
    });
    const double free = std::max(0.0, width - fixed);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c].width.has_value()) {
            // With 300 px free, columns of flex 1 and 2 get 100 and 200. If no column has a
            // positive flex, those without a width get 0.
            out[c] = flexTotal > 0 ? free * std::max(0, columns[c].flex) / flexTotal : 0.0;
        }
    }
    return out;
}

// Here `width` includes the gaps, unlike in columnWidths, so callers pass `area` to this one and
// `area - gaps` to the other. Positions count from the inside of the left padding: widths of 100
// and 50 with a gap of 12 start at 0 and 112.
std::vector<double> VTable::columnLefts(const std::vector<VCol> &columns, double width,
                                        const std::vector<double> &needs) {
    const double gaps = kGap * std::max<double>(0, static_cast<double>(columns.size()) - 1);
    const std::vector<double> widths = columnWidths(columns, width - gaps, needs);
    std::vector<double> lefts;
    double x = 0;
    for (double w : widths) {
        lefts.push_back(x);
        x += w + kGap;
    }
    return lefts;
}

// The widest of the header and the cells' size hints for each column, kept until recheckNow drops
// it. A painted table caches an empty list, so its widths do not depend on the content.
const std::vector<double> &VTable::contentNeeds() const {
    if (_needs) {
        return *_needs;
    }
    std::vector<double> needs;
    if (!_painted) {
        needs.reserve(_columns.size());
        for (std::size_t c = 0; c < _columns.size(); ++c) {
            double need = std::ceil(VPaint::textWidth(headerStyle(), _columns[c].header()));
            for (std::size_t r = 0; r < _cells.size(); ++r) {
                if (c < _cells[r].size() && _cells[r][c] != nullptr) {
                    need = std::max<double>(need, measured(r, c).hint.width());
                }
            }
            needs.push_back(need);
        }
    }
    _needs = std::move(needs);
    return *_needs;
}

// Asks the cell once and keeps the answer, since size hints can be costly to work out. The cell
// must not be null. The reference is writable so that cellSize can add the height it finds.
VTable::CellMeasure &VTable::measured(std::size_t row, std::size_t column) const {
    CellMeasure &measure = _measures[row][column];
    if (!measure.known) {
        QWidget *cell = _cells[row][column];
        measure.known = true;
        measure.hint = cell->sizeHint();
        measure.fill = cell->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        measure.minimumWidth = measure.fill ? 0 : cell->minimumSizeHint().width();
        measure.heightForWidth = cell->hasHeightForWidth();
        // No cell is given a width of -1, so the next cellSize has to ask for the height.
        measure.heightAt = -1;
    }
    return measure;
}

// A cell that expands takes the whole column; any other gets its hint, raised to its minimum but
// never beyond the column. Hint 80 and minimum 90 give 90 in a column of 120, and 70 in one of 70.
QSize VTable::cellSize(std::size_t row, std::size_t column, int columnWidth) const {
    QWidget *cell = _cells[row][column];
    CellMeasure &measure = measured(row, column);
    int width = measure.fill ? columnWidth : std::min(std::max(measure.hint.width(), measure.minimumWidth), columnWidth);
    width = std::max(0, std::min(width, columnWidth));
    if (!measure.heightForWidth) {
        return {width, std::max(0, measure.hint.height())};
    }
    // Only the last width is remembered, which is enough while the table keeps its size.
    if (measure.heightAt != width) {
        measure.heightAt = width;
        measure.height = cell->heightForWidth(width);
    }
    return {width, std::max(0, measure.height)};
}

// Cached for a single width: a call with another width overwrites the list behind the returned
// reference. The tallest cell plus its padding sets the row, with kMinRowHeight as the least.
const std::vector<int> &VTable::rowHeights(int width) const {
    if (_heightsWidth == width && _heights.size() == _cells.size()) {
        return _heights;
    }
    const std::vector<double> &needs = contentNeeds();
    const double area = width - 2 * kBorder - 2 * kPaddingX;
    const double gaps = kGap * std::max<double>(0, static_cast<double>(_columns.size()) - 1);
    const std::vector<double> widths = columnWidths(_columns, area - gaps, needs);
    _heights.assign(_cells.size(), 0);
    for (std::size_t r = 0; r < _cells.size(); ++r) {
        int tallest = 0;
        for (std::size_t c = 0; c < _cells[r].size() && c < widths.size(); ++c) {
            if (_cells[r][c] != nullptr) {
                tallest = std::max(tallest, cellSize(r, c, static_cast<int>(std::floor(widths[c]))).height());
            }
        }
        _heights[r] = std::max(kMinRowHeight, tallest + 2 * kPaddingY);
    }
    _heightsWidth = width;
    return _heights;
}

// Marks one row, or all of them for -1, to be measured again.
void VTable::recheck(int row) {
    if (_painted || !_needs) {
        return; // nothing measured yet
    }
    _rechecks.resize(_cells.size(), false);
    if (row < 0) {
        std::fill(_rechecks.begin(), _rechecks.end(), true);
    } else if (static_cast<std::size_t>(row) < _rechecks.size()) {
        _rechecks[static_cast<std::size_t>(row)] = true;
    }
    if (!_recheckPending) {
        _recheckPending = true;
        // Queued, so requests from many cells end in a single pass once the current event is done.
        // With this table as the context, Qt drops the call if the table is deleted first.
        QMetaObject::invokeMethod(this, [this] { recheckNow(); }, Qt::QueuedConnection);
    }
}

// Measures the marked rows again and lays the table out only if something differs. Placing cells
// can itself raise new layout requests, and the comparison is what brings that to an end.
void VTable::recheckNow() {
    _recheckPending = false;
    bool changed = false;
    for (std::size_t r = 0; r < _rechecks.size() && r < _cells.size(); ++r) {
        if (!_rechecks[r]) {
            continue;
        }
        _rechecks[r] = false;
        for (std::size_t c = 0; c < _cells[r].size(); ++c) {
            CellMeasure &measure = _measures[r][c];
            if (!measure.known || _cells[r][c] == nullptr) {
                continue;
            }
            // measured() overwrites the record, so the old one is copied for the comparison.
            const CellMeasure was = measure;
            measure.known = false;
            (void)measured(r, c);
            if (measure.hint != was.hint || measure.minimumWidth != was.minimumWidth || measure.fill != was.fill ||
                measure.heightForWidth != was.heightForWidth) {
                changed = true;
                continue;
            }
            // Text may wrap into more lines while its hints stay the same, so the height at the
            // last used width is compared as well.
            if (was.heightForWidth && was.heightAt >= 0 && _cells[r][c]->heightForWidth(was.heightAt) != was.height) {
                changed = true;
                continue;
            }
            // Nothing changed, so the old record goes back, with the remembered height that
            // measured() has just cleared.
            measure = was;
        }
    }
    if (!changed) {
        return;
    }
    // Both caches must be dropped before place(), which would otherwise use the old widths and
    // heights again.
    _needs.reset();
    _heightsWidth = -1;
    updateGeometry();
    place();
}

// There is one separator fewer than there are rows, and none without rows. Three painted rows with
// a pitch of 50 add 150 - 1 = 149 to the borders and header.
int VTable::heightForWidth(int width) const {
    int height = 2 * kBorder + kHeaderHeight + 1;
    if (_painted) {
        return height + rowCount() * (kMinRowHeight + 1) - (rowCount() > 0 ? 1 : 0);
    }
    const std::vector<int> &heights = rowHeights(width);
    for (int i = 0; i < rowCount(); ++i) {
        height += heights[static_cast<std::size_t>(i)] + (i + 1 < rowCount() ? 1 : 0);
    }
    return height;
}

QSize VTable::sizeHint() const {
    double width = 2 * (kBorder + kPaddingX) + kGap * std::max<double>(0, static_cast<double>(_columns.size()) - 1);
    for (const VCol &col : _columns) {
        // A flexible column has no width of its own and counts as 120 px in the hint.
        width += col.width.value_or(120.0);
    }
    const int w = static_cast<int>(std::ceil(width));
    return {w, heightForWidth(w)};
}

QSize VTable::minimumSizeHint() const {
    // The height is taken at the hinted width; at the tiny minimum width, wrapping cells would ask
    // for a very tall table.
    return {2 * (kBorder + kPaddingX), heightForWidth(sizeHint().width())};
}

void VTable::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void VTable::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A hidden row tells nothing of its cells' changes: shown again, they are measured again.
    // (The first show follows the build that measured them.)
    if (_shownBefore) {
        recheck(-1);
    }
    _shownBefore = true;
}

void VTable::place() {
    if (_painted) {
        return;
    }
    const std::vector<double> &needs = contentNeeds();
    const double area = width() - 2 * kBorder - 2 * kPaddingX;
    const double gaps = kGap * std::max<double>(0, static_cast<double>(_columns.size()) - 1);
    const std::vector<double> widths = columnWidths(_columns, area - gaps, needs);
    const std::vector<double> lefts = columnLefts(_columns, area, needs);
    // A copy, so the loop keeps its heights even if placing a cell leads to another rowHeights
    // call.
    const std::vector<int> heights = rowHeights(width());
    int y = kBorder + kHeaderHeight + 1;
    for (int i = 0; i < rowCount(); ++i) {
        const int h = heights[static_cast<std::size_t>(i)];
        // The row widget includes its separator line, while the cells are centred in h without it.
        const int total = h + (i + 1 < rowCount() ? 1 : 0);
        QWidget *row = _rows[static_cast<std::size_t>(i)];
        row->setGeometry(kBorder, y, width() - 2 * kBorder, total);
        const auto &cells = _cells[static_cast<std::size_t>(i)];
        for (std::size_t c = 0; c < cells.size() && c < _columns.size(); ++c) {
            QWidget *cell = cells[c];
            if (cell == nullptr) {
                continue;
            }
            // Both edges are rounded, not the width, so a column keeps the same edges in every
            // row: 10.4 plus 20.3 gives 10 and 31. kBorder is left out because the row widget
            // itself starts there.
            const int left = kPaddingX + static_cast<int>(std::lround(lefts[c]));
            const int right = kPaddingX + static_cast<int>(std::lround(lefts[c] + widths[c]));
            const QSize size = cellSize(static_cast<std::size_t>(i), c, right - left);
            // Numeric cells sit against the right edge, under their right-aligned header.
            const int x = _columns[c].numeric ? right - size.width() : left;
            cell->setGeometry(x, (h - size.height()) / 2, size.width(), std::min(size.height(), h));
        }
        y += total;
    }
}

// Paints the frame, the header and its line in both modes. Rows follow only in painted mode;
// BodyRow children paint themselves on top afterwards.
void VTable::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const QRectF frame = QRectF(rect());
    VPaint::box(painter, frame, kRadius, p.surface, p.line, kBorder);

    const std::vector<double> &needs = contentNeeds();
    const double area = width() - 2 * kBorder - 2 * kPaddingX;
    const double gaps = kGap * std::max<double>(0, static_cast<double>(_columns.size()) - 1);
    const std::vector<double> widths = columnWidths(_columns, area - gaps, needs);
    const std::vector<double> lefts = columnLefts(_columns, area, needs);
    const VTextStyle style = headerStyle();
    for (std::size_t c = 0; c < _columns.size(); ++c) {
        // Headers are drawn in the table's coordinates, so kBorder is added here to line up with
        // cells placed inside a row.
        const QRectF cell(kBorder + kPaddingX + lefts[c], kBorder, widths[c], kHeaderHeight);
        VPaint::text(painter, cell, style, p.textMuted, _columns[c].header(),
                     (_columns[c].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, true);
    }
    painter.fillRect(QRectF(kBorder, kBorder + kHeaderHeight, width() - 2 * kBorder, 1), p.lineStrong);
    if (_painted) {
        paintRows(painter, event->rect());
    }
}

void VTable::paintRows(QPainter &painter, const QRect &exposed) {
    if (rowCount() == 0 || !_source) {
        return;
    }
    const VColors p = VThemeX::v();
    const double area = width() - 2 * kBorder - 2 * kPaddingX;
    const double gaps = kGap * std::max<double>(0, static_cast<double>(_columns.size()) - 1);
    const std::vector<double> widths = columnWidths(_columns, area - gaps);
    const std::vector<double> lefts = columnLefts(_columns, area);
    const int top = kBorder + kHeaderHeight + 1;
    const int pitch = kMinRowHeight + 1;
    std::vector<PaintedFont> fonts; // made once per paint, not once per cell
    // Only rows that meet the exposed strip are drawn, so a long list costs no more than its
    // visible part. With `top` at 30, a pitch of 50 and a strip from 130 to 229, rows 2 and 3 are
    // drawn.
    const int first = std::max(0, (exposed.top() - top) / pitch);
    const int last = std::min(rowCount() - 1, (exposed.bottom() - top) / pitch);
    for (int r = first; r <= last; ++r) {
        const QRect box = rowRect(r);
        const bool lastRow = r + 1 == rowCount();
        const int body = box.height() - (lastRow ? 0 : 1);
        if (r == _hovered && _onTap) {
            const QColor fill = VPaint::withOpacity(p.sunken, 0.6);
            if (lastRow) {
                const double radius = kRadius - kBorder;
                QPainterPath path;
                path.addRoundedRect(QRectF(box.left(), box.top() - radius, box.width(), body + radius), radius, radius);
                QPainterPath clip;
                clip.addRect(QRectF(box.left(), box.top(), box.width(), body));
                painter.fillPath(path.intersected(clip), fill);
            } else {
                painter.fillRect(QRect(box.left(), box.top(), box.width(), body), fill);
            }
        }
        if (!lastRow) {
            // QRect::bottom() is the last pixel inside the box, the very one that `body` leaves
            // out.
            painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), p.line);
        }
        if (r == _current && _keyboardFocus && hasFocus()) {
            // The keyboard's row: lit as under the pointer, with the focus ring inside it.
            const QRectF ring = QRectF(box.left(), box.top(), box.width(), body).adjusted(2, 2, -2, -2);
            // Under the pointer the hover fill is already there, and a second translucent layer
            // would make it stronger.
            if (r != _hovered || !_onTap) {
                painter.fillRect(ring, VPaint::withOpacity(p.sunken, 0.6));
            }
            VPaint::box(painter, ring, 6, Qt::transparent, p.accent, 1.5);
        }
        for (std::size_t c = 0; c < _columns.size(); ++c) {
            // The source is not asked for the button's column. Without an onPressed the column is
            // an ordinary one and shows the source's cell.
            if (static_cast<int>(c) == _button.column && _button.onPressed) {
                paintRowButton(painter, r);
                continue;
            }
            const Cell cell = _source(r, static_cast<int>(c));
            const QRectF cellBox(kBorder + kPaddingX + lefts[c], box.top() + kPaddingY, widths[c], body - 2 * kPaddingY);
            if (cell.paint) {
                // A cell's own painting may change pen, clip or transform; restoring the painter
                // keeps that out of the next cell.
                painter.save();
                cell.paint(painter, cellBox);
                painter.restore();
            } else if (!cell.text.isEmpty()) {
                paintCellText(painter, fonts, cellBox, cell, cell.color.resolve(p), _columns[c].numeric);
            }
        }
    }
}

// Takes its place from rowButtonRect, which the pointer code uses too, so the drawn button and its
// target stay together.
void VTable::paintRowButton(QPainter &painter, int row) {
    const QRect box = rowButtonRect(row);
    if (box.isNull()) {
        return;
    }
    const VColors p = VThemeX::v();
    const bool busy = buttonBusy(row);
    // Busy wins over hover: such a button keeps its resting look under the pointer, as it takes no
    // press.
    const bool hovered = row == _hoveredButton && !busy;
    const VButton::Look look = hovered ? VButton::hoverLook(_button.kind, p, true) : VButton::restLook(_button.kind, p, !busy);
    const VButton::Face face{.label = _button.label, .icon = _button.icon, .kind = _button.kind, .busy = busy};
    VButton::paintFace(painter, QRectF(box), face, look, !busy, false);
}

} // namespace tesmaro
