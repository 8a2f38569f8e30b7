/*
 * Shows an order's panes as a painted table with the total area under it. The constructor moves
 * the lines into one shared, constant vector; the table's callback keeps its own reference to that
 * vector and asks for a cell by row and column. glassCell makes the content of a cell both for the
 * table and for rowTexts, so the two agree on every text.
 */
#include "features/production/glass_table.h"

#include "core/v_text.h"
#include "shared/v_label.h"
#include "shared/v_table.h"

#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace tesmaro {
namespace {

constexpr int kPositionWidth = 70;
constexpr int kQuantityWidth = 70;
constexpr int kAreaWidth = 80;

QString glassMm(double value) { return QString::number(static_cast<qint64>(std::llround(value))); }

// The case numbers follow the order of the columns listed in the constructor, so a column added or
// moved there must change here and in rowTexts too. The default case serves column 4, the area.
VTable::Cell glassCell(const GlassLine &line, int column) {
    switch (column) {
    case 0:
        return {.text = QString::fromStdString(line.position) + QStringLiteral("·") + QString::fromStdString(line.paneLabel),
                .style = VText::num};
    case 1:
        return {.text = QString::fromStdString(line.name), .style = VText::bodyS, .color = &VColors::textSecondary};
    case 2:
        return {.text = glassMm(line.width) + QStringLiteral(" × ") + glassMm(line.height), .style = VText::num};
    case 3:
        return {.text = QString::number(line.qty), .style = VText::num};
    default:
        return {.text = QString::number(GlassTable::area(line), 'f', 2), .style = VText::num, .color = &VColors::textSecondary};
    }
}

} // namespace

// A pane of 1000 × 1500 mm with quantity 2 gives 1.5 × 2 = 3 m².
double GlassTable::area(const GlassLine &line) { return line.width * line.height / 1'000'000.0 * line.qty; }

// Adds the unrounded areas and rounds once. Three lines of 0.333 m² print as 0.33 each but total
// 1.00, not 0.99. An empty list totals 0.00.
QString GlassTable::total(const std::vector<GlassLine> &lines, const S &s) {
    double sum = 0;
    for (const GlassLine &line : lines) sum += area(line);
    return s.total() + QStringLiteral(": ") + QString::number(sum, 'f', 2) + QStringLiteral(" m²");
}

// _total is computed from *_lines, which works because the class declares _lines before _total.
GlassTable::GlassTable(std::vector<GlassLine> lines, const S &s, QWidget *parent)
    : QWidget(parent),
      _lines(std::make_shared<const std::vector<GlassLine>>(std::move(lines))),
      _total(total(*_lines, s)) {
    setObjectName(QStringLiteral("glassTable"));
    std::vector<VCol> columns{{.label = s.t(QStringLiteral("Poz."), QStringLiteral("Pos."), QStringLiteral("Poz."),
                                            QStringLiteral("Pos.")),
                               .width = double(kPositionWidth)},
                              {.label = s.glass(), .flex = 3},
                              {.label = s.dimensions(), .flex = 2, .numeric = true},
                              {.label = s.quantity(), .width = double(kQuantityWidth), .numeric = true},
                              {.label = QStringLiteral("m²"), .width = double(kAreaWidth), .numeric = true, .keepCase = true}};
    _table = new VTable(std::move(columns), static_cast<int>(_lines->size()), [lines = _lines](int row, int column) {
        return glassCell((*lines)[static_cast<std::size_t>(row)], column);
    });
    _table->setObjectName(QStringLiteral("glassRows"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(_table);
    auto *sum = new VLabel(_total, VText::num, &VColors::text);
    sum->setObjectName(QStringLiteral("glassTotal"));
    sum->setAlignment(Qt::AlignRight);
    column->addWidget(sum);
}

QStringList GlassTable::rowTexts(int row) const {
    QStringList texts;
    // A row outside the list gives an empty list of texts.
    if (row < 0 || row >= static_cast<int>(_lines->size())) return texts;
    for (int column = 0; column < 5; ++column) texts << glassCell((*_lines)[static_cast<std::size_t>(row)], column).text;
    return texts;
}

} // namespace tesmaro
