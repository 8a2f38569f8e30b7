#pragma once

#include "engine/quote1.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace tesmaro {

// The price breakdown of one piece of a position, as a table of rows of three texts separated
// by hairlines: the name on one line (cut with an ellipsis), a muted figure and a figure in the
// text colour, both right-aligned in narrow columns. Tab 0 lists the price lines (quantity with
// its unit, amount), tab 1 the cut pieces without reinforcements (end angles, length), tab 2
// the glass and panel panes (area in m², size). The table is as tall as its rows.
class PriceBreakdown : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString name;
        QString figure; // muted
        QString value;
        [[nodiscard]] bool operator==(const Row &) const = default;
    };

    static constexpr int kRowHeight = 30;
    static constexpr int kFigureWidth = 92;
    static constexpr int kValueWidth = 96;
    static constexpr int kGap = 8;
    static constexpr int kScrollRoom = 10;

    PriceBreakdown(const Quote1 &result, int tab, QWidget *parent = nullptr);

    // The rows of `tab` for `result`.
    [[nodiscard]] static std::vector<Row> rowsOf(const Quote1 &result, int tab);

    [[nodiscard]] const std::vector<Row> &rows() const { return _rows; }
    void setRows(std::vector<Row> rows);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<Row> _rows;
};

} // namespace tesmaro
