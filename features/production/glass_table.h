#pragma once

#include "features/production/glass_line.h"
#include "l10n/s.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace tesmaro {

class VTable;

// The glass list of an order: one row per pane line (position·pane, glass, size, quantity,
// area) and the total area under it. Rows are painted from the lines, so a list of thousands
// costs what the rows on screen cost.
class GlassTable : public QWidget {
    Q_OBJECT
public:
    GlassTable(std::vector<GlassLine> lines, const S &s, QWidget *parent = nullptr);

    [[nodiscard]] VTable *table() const { return _table; }
    [[nodiscard]] const QString &totalText() const { return _total; }

    // The texts of a row's cells, in column order.
    [[nodiscard]] QStringList rowTexts(int row) const;

    // width × height / 1 000 000 × quantity, in m².
    [[nodiscard]] static double area(const GlassLine &line);
    // "Total: 4.25 m²".
    [[nodiscard]] static QString total(const std::vector<GlassLine> &lines, const S &s);

private:
    std::shared_ptr<const std::vector<GlassLine>> _lines;  // shared with the table's cell source
    VTable *_table = nullptr;
    QString _total;
};

} // namespace tesmaro
