#pragma once

#include "core/v_text.h"
#include "shared/v_button.h"
#include "shared/v_col.h"
#include "shared/press_memory.h"
#include "shared/v_color_ref.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace tesmaro {

// The list table of the pages: a rounded frame with an upper-cased header row and one row per
// entry, each a list of cell views in column order (the table takes them). With `onTap` the
// rows light up under the pointer and a tap reports the row's index; without it they are inert.
// Body rows are children named "row-0", "row-1", …. A row, and a button in it, ignores the second
// press of a double press that began elsewhere (on the button of a dialog that closed on it).
//
// Long lists use the painted mode instead: rows of one height whose cells are drawn from a
// source of cell values, asked only for the rows on screen, so that ten thousand rows cost no
// more to show than ten. Taps and hover work alike; `rowRect` tells where a row is drawn. A
// row's own action (such as "Used") is a button drawn in one column of every row. The keyboard
// reaches the rows too: Tab focuses the table, the arrows, Page Up/Down, Home and End choose a
// row (scrolled into view), and Enter or Space taps it, or presses its button when rows take
// no tap.
class VTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kMinRowHeight = 48;
    static constexpr int kGap = 12;      // between cells
    static constexpr int kPaddingX = 16; // inside the frame, left and right
    static constexpr int kPaddingY = 8;  // above and below the cells of a body row
    static constexpr int kRadius = 10;
    static constexpr int kHoverMs = 140;

    using Row = std::vector<QWidget *>;

    // One cell of a painted row: a line of text (cut with an ellipsis), or, when `paint` is
    // set, whatever it draws inside the cell's box.
    struct Cell {
        QString text = {};
        VTextStyle style = VText::body;
        VColorRef color = &VColors::text;
        std::function<void(QPainter &painter, const QRectF &box)> paint = {};
    };
    // The cell of a row and a column; called while painting, for the rows on screen only.
    using CellSource = std::function<Cell(int row, int column)>;
    // A button drawn at the start of `column` in every painted row; `busy` rows show it turning
    // and take no press.
    struct RowButton {
        int column = -1;
        QString label = {};
        VIcon icon = {};
        VButtonKind kind = VButtonKind::ghost;
        std::function<void(int row)> onPressed = {};
        std::function<bool(int row)> busy = {};
    };

    VTable(std::vector<VCol> columns, std::vector<Row> rows, std::function<void(int)> onTap = {},
           QWidget *parent = nullptr);
    // The painted mode: `rowCount` rows of kMinRowHeight, drawn from `cells`.
    VTable(std::vector<VCol> columns, int rowCount, CellSource cells, std::function<void(int)> onTap = {},
           QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<VCol> &columns() const { return _columns; }
    [[nodiscard]] int rowCount() const { return _painted ? _paintedCount : static_cast<int>(_rows.size()); }
    // The widget of a built row; nullptr in the painted mode.
    [[nodiscard]] QWidget *row(int index) const;
    [[nodiscard]] bool painted() const { return _painted; }
    // Where a body row lies in the table (its line below included); empty outside the rows.
    [[nodiscard]] QRect rowRect(int index) const;
    // The painted row under the pointer, or -1.
    [[nodiscard]] int hoveredRow() const { return _hovered; }
    [[nodiscard]] bool tappable() const { return static_cast<bool>(_onTap); }
    // Painted mode: shows another number of rows of the same source, in place (a filter of a
    // long list, while the pointer or the caret stays where it is).
    void setRowCount(int rows);
    // Painted mode: a tap on a row goes first to `onCell` with its row and column (-1 between
    // columns); when that answers true, the tap is taken and `onTap` is not called.
    void setOnTapCell(std::function<bool(int row, int column)> onCell);
    // The column at a point of the table, -1 outside the cells.
    [[nodiscard]] int columnAt(QPoint point) const;
    // Painted mode: the button of every row (none: no button).
    void setRowButton(RowButton button);
    // Painted mode: rows that take neither a tap nor a button still take the keyboard (Tab, the
    // arrows, Page Up/Down, Home and End), so that a long register can be read row by row.
    void setKeyboardRows(bool on);
    // Where the button of a painted row is drawn; empty without one.
    [[nodiscard]] QRect rowButtonRect(int row) const;
    // The painted row whose button is under the pointer, or -1.
    [[nodiscard]] int hoveredButton() const { return _hoveredButton; }
    // The row the keyboard is on, or -1; it survives a refresh of the same number of rows.
    [[nodiscard]] int currentRow() const { return _current; }
    void setCurrentRow(int row);

    // The share of the cell width that flexible columns keep on a narrow table, where fixed
    // columns give up room for them.
    static constexpr double kFlexibleShare = 1.0 / 3.0;
    // The least a fixed column of text gives way to (its cells are then cut with an ellipsis);
    // a numeric column never goes below what its figures need.
    static constexpr double kMinTextColumn = 40;

    // The widths of `columns` across `width` px of cells (gaps excluded from the shares): fixed
    // widths as given, the rest shared by flex. When that leaves the flexible columns less than
    // kFlexibleShare of the width, the fixed columns give up room, in proportion to what they
    // can spare: first what their content does not need (`needs`, one per column; none: the
    // fixed width itself), then, columns of text only, down to kMinTextColumn.
    [[nodiscard]] static std::vector<double> columnWidths(const std::vector<VCol> &columns, double width,
                                                          const std::vector<double> &needs = {});
    // The left edge of each column, from the left of the cell area.
    [[nodiscard]] static std::vector<double> columnLefts(const std::vector<VCol> &columns, double width,
                                                         const std::vector<double> &needs = {});
    // What each column's content needs: its header and its widest cell. Empty in the painted
    // mode, whose cells are asked for only while on screen: its fixed columns count as full.
    // Cells are measured once and kept until one of them changes its size.
    [[nodiscard]] const std::vector<double> &contentNeeds() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // What a cell of a built row asked for when last measured: its size hint, and its height at
    // the last width it was given.
    struct CellMeasure {
        bool known = false;
        bool fill = false;
        bool heightForWidth = false;
        QSize hint;
        int minimumWidth = 0;
        int heightAt = -1;
        int height = 0;
    };

    void place();
    // A cell of a built row with its size hint measured.
    CellMeasure &measured(std::size_t row, std::size_t column) const;
    // The size a cell of a built row takes in a column of that width.
    [[nodiscard]] QSize cellSize(std::size_t row, std::size_t column, int columnWidth) const;
    // The heights of the built rows at this table width.
    [[nodiscard]] const std::vector<int> &rowHeights(int width) const;
    // A cell of the row may ask for another size now (or any may, after the table was hidden):
    // the row is measured again once the events at hand are handled, and laid out anew if it
    // changed. Row -1: every row.
    void recheck(int row);
    void recheckNow();
    // The painted row at a point of the table, or -1.
    [[nodiscard]] int paintedRowAt(QPoint point) const;
    void setHovered(int row);
    void setHoveredButton(int row);
    void paintRows(QPainter &painter, const QRect &exposed);
    void paintRowButton(QPainter &painter, int row);
    // Whether painted rows answer the pointer and the keyboard: a tap action or a row button.
    [[nodiscard]] bool interactive() const { return _painted && (_onTap || _button.onPressed); }
    // Whether painted rows answer the keyboard: interactive, or read row by row.
    [[nodiscard]] bool navigable() const { return interactive() || (_painted && _keyboardRows); }
    [[nodiscard]] bool buttonBusy(int row) const { return _button.busy && _button.busy(row); }
    void followInteraction();
    // Taps the row from the keyboard: its tap action, else its button.
    void activate(int row);
    void activateButton(int row);
    void scrollToRow(int row);
    [[nodiscard]] int firstRowInSight() const;

    std::vector<VCol> _columns;
    std::vector<QWidget *> _rows;
    std::vector<Row> _cells;
    mutable std::vector<std::vector<CellMeasure>> _measures;
    mutable std::optional<std::vector<double>> _needs;
    mutable int _heightsWidth = -1;
    mutable std::vector<int> _heights;
    std::vector<bool> _rechecks;
    bool _recheckPending = false;
    bool _shownBefore = false;
    std::function<void(int)> _onTap;
    std::function<bool(int, int)> _onTapCell;
    bool _painted = false;
    int _paintedCount = 0;
    CellSource _source;
    int _hovered = -1;
    int _pressed = -1;
    RowButton _button;
    int _hoveredButton = -1;
    int _pressedButton = -1;
    int _current = -1;
    bool _keyboardRows = false;
    PressMemory _presses;
    bool _keyboardFocus = false; // the focus came by the keyboard: the current row shows its ring
};

} // namespace tesmaro
