#pragma once

#include "features/stock/stock_tab.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class StockFigure;
class StockPage;
class VTable;

// The stock tab's view of one load: the key figures and the table of stock articles (or the
// empty state). The below-minimum filter redraws it from the loaded levels without loading
// again; the figures stay the same widgets.
class StockView : public QWidget {
    Q_OBJECT
public:
    StockView(QPointer<StockPage> page, StockTab::Levels levels, QWidget *parent = nullptr);

    // The stock articles in catalogue order, and those the table shows.
    [[nodiscard]] int stockCount() const { return static_cast<int>(_articles.size()); }
    [[nodiscard]] int shownCount() const { return static_cast<int>(_shown.size()); }
    [[nodiscard]] double valueTotal() const { return _value; }
    [[nodiscard]] int belowCount() const { return _below; }
    [[nodiscard]] const CatalogArticle &shownArticle(int row) const { return *_articles[_shown[static_cast<std::size_t>(row)]]; }
    [[nodiscard]] double level(const CatalogArticle &article) const;

    // Shows all stock articles or only those below minimum.
    void toggleFilter();
    // The levels of a reload, shown in place: the same figures and table, the scroll position
    // and the keyboard's row kept.
    void setLevels(StockTab::Levels levels);

private:
    void readLevels();
    void showBody();

    QPointer<StockPage> _page;
    std::shared_ptr<const Catalog> _catalog; // keeps the articles alive
    StockTab::Levels _levels;
    std::vector<const CatalogArticle *> _articles;
    std::vector<double> _articleLevels;
    std::vector<std::size_t> _shown;
    int _below = 0;
    double _value = 0;
    QPointer<StockFigure> _belowFigure;
    QPointer<StockFigure> _valueFigure;
    QPointer<QWidget> _body;
    QVBoxLayout *_column = nullptr;
};

} // namespace tesmaro
