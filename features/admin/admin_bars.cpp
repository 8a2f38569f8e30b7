/*
 * Shows rows of daily figures as grouped bars under a legend that doubles as a readout. The plot
 * child turns the pointer position into a day with dayAt and hands it to select, which stores it,
 * rewrites the legend and asks for a repaint. With no day selected the legend shows sums over the
 * rows. Painting goes through a static function that takes all it needs in a Plot, so it does not
 * depend on the widget.
 */
#include "features/admin/admin_bars.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/admin/admin_readers.h"
#include "shared/v_paint.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// The plot area: paints through AdminBars::paint and reports pointing.
class BarsPlot : public QWidget {
public:
    // Takes a function instead of a finished Plot, so that each paint picks up the current theme
    // colours and selection.
    explicit BarsPlot(AdminBars *chart, std::function<AdminBars::Plot()> plot)
        : QWidget(chart), _chart(chart), _makePlot(std::move(plot)) {
        // Without tracking, Qt sends move events only while a button is held, and plain pointing
        // would not select a day.
        setMouseTracking(true);
        setFixedHeight(AdminBars::kPlotHeight);
        setMinimumWidth(60);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AdminBars::paint(painter, QSizeF(size()), _makePlot());
    }
    void mouseMoveEvent(QMouseEvent *event) override { _chart->select(_chart->dayAt(event->position().x())); }
    void mousePressEvent(QMouseEvent *event) override { _chart->select(_chart->dayAt(event->position().x())); }
    void enterEvent(QEnterEvent *event) override { _chart->select(_chart->dayAt(event->position().x())); }
    // Leaving the plot clears the selection, which brings the legend back to the sums.
    void leaveEvent(QEvent *) override { _chart->select(std::nullopt); }

private:
    AdminBars *_chart;
    std::function<AdminBars::Plot()> _makePlot;
};

} // namespace

AdminBars::AdminBars(std::vector<Json> rows, std::vector<Series> series, bool money, QWidget *parent)
    : QWidget(parent), _rows(std::move(rows)), _series(std::move(series)), _money(money) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(20);
    for (std::size_t j = 0; j < _series.size(); ++j) {
        auto *item = new QLabel(this);
        item->setFont(VPaint::font(VText::bodyS));
        item->setTextFormat(Qt::RichText);
        _items.push_back(item);
        legend->addWidget(item);
    }
    _when = new QLabel(this);
    _when->setFont(VPaint::font(VText::numS));
    legend->addWidget(_when);
    legend->addStretch(1);
    column->addLayout(legend);
    // Collects the values anew for each paint: one list per series, with one number per row in row
    // order. The initialiser follows the field order of Plot: values, colours, grid, highlight,
    // selected.
    _plot = new BarsPlot(this, [this] {
        const VColors &p = VThemeX::v();
        Plot plot{{}, {p.accent, p.success}, p.line, p.sunken, _selected};
        for (const Series &s : _series) {
            std::vector<double> values;
            for (const Json &row : _rows) values.push_back(AdminReaders::d(AdminReaders::at(row, s.key)));
            plot.values.push_back(std::move(values));
        }
        return plot;
    });
    column->addWidget(_plot);
    // Comes last because it writes to the labels in _items and _when, which must exist by then.
    refreshLegend();
}

std::optional<int> AdminBars::dayAt(double x) const {
    if (_rows.empty() || _plot->width() <= 0) return std::nullopt;
    const int n = int(_rows.size());
    // With 30 rows on a width of 600, x = 45 gives 2.25 and so day 2. The right edge, x = 600,
    // gives 30 and is clamped to 29, the last row.
    return std::clamp(int(std::floor(x / _plot->width() * n)), 0, n - 1);
}

void AdminBars::select(std::optional<int> day) {
    // Mouse moves within one day end here, without a new legend or repaint.
    if (day == _selected) return;
    _selected = day;
    refreshLegend();
    _plot->update();
}

void AdminBars::refreshLegend() {
    const VColors &p = VThemeX::v();
    // select takes any number, so the range is checked here before it is used as a row index.
    const bool picked = _selected && *_selected >= 0 && *_selected < int(_rows.size());
    const QColor colours[2] = {p.accent, p.success};
    for (std::size_t j = 0; j < _series.size(); ++j) {
        double value = 0;
        if (picked) {
            value = AdminReaders::d(AdminReaders::at(_rows[std::size_t(*_selected)], _series[j].key));
        } else {
            for (const Json &row : _rows) value += AdminReaders::d(AdminReaders::at(row, _series[j].key));
        }
        const QString shown = _money ? AdminReaders::dollars(value, 3) : QString::number(std::llround(value));
        // The label is escaped because the text is rich text. All four values go into one arg
        // call, so a "%1" inside a label is not taken for a placeholder. The colours alternate by
        // j % 2, as in paint, and the two must stay in step.
        _items[j]->setText(QStringLiteral("<span style='color:%1'>&#9632;</span> <span style='color:%2'>%3 · %4</span>")
                               .arg(colours[j % 2].name(), p.textSecondary.name(), _series[j].label.toHtmlEscaped(), shown));
    }
    QString when = QStringLiteral("30 ditë");
    if (picked) {
        const QDate day = QDate::fromString(AdminReaders::text(AdminReaders::at(_rows[std::size_t(*_selected)], "day")), Qt::ISODate);
        // Noon keeps the moment away from midnight, which a clock change can skip in some time
        // zones. A day that cannot be parsed shows a dash.
        when = day.isValid() ? AdminReaders::date(QDateTime(day, QTime(12, 0))) : QStringLiteral("–");
    }
    _when->setText(when);
    QPalette palette = _when->palette();
    palette.setColor(QPalette::WindowText, p.textMuted);
    _when->setPalette(palette);
}

// Reads the legend back without its markup, for example "■ Label · 12 | 30 ditë".
QString AdminBars::legendText() const {
    QStringList parts;
    for (QLabel *item : _items) {
        QTextDocument doc;
        doc.setHtml(item->text());
        parts << doc.toPlainText();
    }
    parts << _when->text();
    return parts.join(QStringLiteral(" | "));
}

void AdminBars::paint(QPainter &painter, QSizeF size, const Plot &plot) {
    // The first series sets the number of days. A shorter series simply has no bars for the days
    // it lacks.
    if (plot.values.empty() || plot.values.front().empty()) return;
    const std::size_t n = plot.values.front().size();
    const double W = size.width();
    const double H = size.height();
    double max = 0;
    for (const auto &series : plot.values) {
        for (const double v : series) max = std::max(max, v);
    }
    // With no value above zero the maximum stays 0; 1 keeps it usable as a divisor.
    if (max == 0) max = 1;
    painter.save();
    painter.setPen(QPen(plot.grid, 1));
    // Four lines that split the height into thirds: at a height of 150 they lie at 150, 100, 50
    // and 0.
    for (int j = 0; j <= 3; ++j) {
        const double y = H - j * H / 3;
        painter.drawLine(QPointF(0, y), QPointF(W, y));
    }
    const double w = W / double(n);
    painter.setPen(Qt::NoPen);
    // Drawn before the bars, so that the highlight lies behind them.
    if (plot.selected && *plot.selected >= 0 && std::size_t(*plot.selected) < n) {
        painter.setBrush(plot.highlight);
        painter.drawRoundedRect(QRectF(*plot.selected * w, 0, w, H), 4, 4);
    }
    // A day's slot keeps 22% free on each side and the series share the rest. For 30 days on 600
    // and two series, w is 20, g is 4.4 and pitch is 5.6, so the second bar of day 2 starts at 40
    // + 4.4 + 5.6 = 50.
    const double g = 0.22 * w;
    const double pitch = (w - 2 * g) / double(plot.values.size());
    for (std::size_t j = 0; j < plot.values.size(); ++j) {
        painter.setBrush(plot.colours.empty() ? QColor(Qt::black) : plot.colours[j % 2 % plot.colours.size()]);
        for (std::size_t i = 0; i < n && i < plot.values[j].size(); ++i) {
            const double v = plot.values[j][i];
            // Written as a negation so that NaN is skipped along with zero and negative values.
            if (!(v > 0)) continue;
            // The largest value reaches H - 2, which is 148 of 150, and a tiny one still gets just
            // over 2 pixels and stays visible.
            const double height = v * (H - 4) / max + 2;
            const double left = double(i) * w + g + double(j) * pitch;
            const QRectF bar(left, H - height, pitch - 1, height);
            // Rounded top corners, square bottom ones.
            const double r = std::min({3.0, bar.width() / 2, bar.height()});
            // The radius above is capped by half the bar's width and by its height, to suit thin
            // and low bars.
            QPainterPath path;
            path.moveTo(bar.bottomLeft());
            path.lineTo(bar.left(), bar.top() + r);
            path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
            path.lineTo(bar.right() - r, bar.top());
            path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
            path.lineTo(bar.bottomRight());
            path.closeSubpath();
            painter.drawPath(path);
        }
    }
    painter.restore();
}

} // namespace tesmaro
