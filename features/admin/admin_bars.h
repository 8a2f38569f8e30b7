#pragma once

#include "engine/json.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tesmaro {

// Grouped daily bars on one scale with a legend; pointing at a day shows its values and date.
class AdminBars : public QWidget {
    Q_OBJECT
public:
    struct Series {
        const char *key;
        QString label;
    };
    struct Plot {
        std::vector<std::vector<double>> values; // per series, per row
        std::vector<QColor> colours;
        QColor grid;
        QColor highlight;
        std::optional<int> selected;
    };

    static constexpr int kPlotHeight = 150;

    AdminBars(std::vector<Json> rows, std::vector<Series> series, bool money, QWidget *parent = nullptr);

    // Paints the bars into a plot of `size` at the painter's origin.
    static void paint(QPainter &painter, QSizeF size, const Plot &plot);

    [[nodiscard]] std::optional<int> selected() const { return _selected; }
    [[nodiscard]] QString legendText() const;
    [[nodiscard]] QWidget *plotArea() const { return _plot; }
    // The day under x of the plot area; none with no rows.
    [[nodiscard]] std::optional<int> dayAt(double x) const;
    void select(std::optional<int> day);

private:
    void refreshLegend();

    std::vector<Json> _rows;
    std::vector<Series> _series;
    bool _money;
    std::optional<int> _selected;
    QWidget *_plot = nullptr;
    std::vector<QLabel *> _items;
    QLabel *_when = nullptr;
};

} // namespace tesmaro
