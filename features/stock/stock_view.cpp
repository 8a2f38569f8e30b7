/*
 * Shows one load of stock levels as key figures above a table that can be narrowed to the articles
 * below minimum. The constructor picks the stock articles from the catalogue, `readLevels`
 * computes a level for each and the totals, and `showBody` builds the table or the empty state.
 * The table's callbacks read the view's current vectors through a guarded pointer, so `setLevels`
 * can refresh the rows without a new table. The filter itself is kept by the page, and a tapped
 * row starts `StockTab::move`.
 */
#include "features/stock/stock_view.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/stock/stock_figure.h"
#include "features/stock/stock_page.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/module_icons.h"
#include "shared/swap_widget.h"
#include "shared/v_chip.h"
#include "shared/v_paint.h"
#include "shared/v_table.h"
#include "shared/v_wrap_layout.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

// The colours are members of VColors and not colour values: they are looked up in the theme's
// colours at the moment of painting, so a chip made once holds no colour of its own.
struct StockChip {
    QString label;
    QColor VColors::*color;
    QColor VColors::*background;
};

// Ok takes the default branch, so the function returns a chip for every value.
StockChip stockChip(const S &s, StockTab::Status status) {
    switch (status) {
    case StockTab::Status::Out:
        return {s.t(QStringLiteral("Mungon"), QStringLiteral("Out"), QStringLiteral("Nema")), &VColors::danger, &VColors::dangerSoft};
    case StockTab::Status::Low:
        return {s.t(QStringLiteral("I ulët"), QStringLiteral("Low"), QStringLiteral("Nisko")), &VColors::warning,
                &VColors::warningSoft};
    default:
        return {s.t(QStringLiteral("Në rregull"), QStringLiteral("OK"), QStringLiteral("U redu")), &VColors::success,
                &VColors::successSoft};
    }
}

// The chip as VChip draws it, painted into a table cell.
void paintChip(QPainter &painter, const QRectF &box, const StockChip &chip) {
    const VColors &p = VThemeX::v();
    // Padding on both sides, the dot, the gap and the measured label; the frame is cut to the cell
    // when the column is narrower.
    const double width = 2 * VChip::kPaddingX + VChip::kDot + VChip::kGap + VPaint::textWidth(VText::label, chip.label);
    const QRectF frame(box.left(), box.center().y() - VChip::kHeight / 2.0, std::min(width, box.width()), VChip::kHeight);
    // Saved and restored around the chip so that the antialiasing hint does not carry over to what
    // the table paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    VPaint::box(painter, frame, 4, p.*chip.background);
    painter.fillRect(QRectF(frame.left() + VChip::kPaddingX, frame.center().y() - VChip::kDot / 2.0, VChip::kDot, VChip::kDot),
                     p.*chip.color);
    // In an uncut frame the text box comes out as the label's measured width plus 1, a little room
    // so that a label that fits exactly is not squeezed.
    const double textLeft = frame.left() + VChip::kPaddingX + VChip::kDot + VChip::kGap;
    VPaint::text(painter, QRectF(textLeft, frame.top(), frame.right() - textLeft - VChip::kPaddingX + 1, VChip::kHeight),
                 VText::label, p.*chip.color, chip.label);
    painter.restore();
}

} // namespace

// The page must be alive here, as it is read at once. The order matters: the articles come before
// `readLevels`, which fills the totals the figures show, and the column exists before `showBody`
// adds to it.
StockView::StockView(QPointer<StockPage> page, StockTab::Levels levels, QWidget *parent)
    : QWidget(parent), _page(std::move(page)), _levels(std::move(levels)) {
    setObjectName(QStringLiteral("stockView"));
    // Holds the catalogue for as long as the view lives, because `_articles` points into it; the
    // page may take another catalogue meanwhile.
    _catalog = _page->catalog();
    const bool costs = _page->costs();
    if (_catalog) {
        for (const CatalogArticle &article : _catalog->articles()) {
            if (StockTab::isStockArticle(article)) _articles.push_back(&article);
        }
    }
    readLevels();
    const S s = StringsX::s(_page);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(16);
    auto *figures = new QWidget;
    figures->setObjectName(QStringLiteral("stockFigures"));
    auto *wrap = new VWrapLayout(12, 12, VWrapLayout::Alignment::start, figures);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *articles = new StockFigure(s.t(QStringLiteral("Artikuj"), QStringLiteral("Articles"), QStringLiteral("Artikli")),
                                     QString::number(_articles.size()));
    articles->setObjectName(QStringLiteral("figureArticles"));
    wrap->addWidget(articles);
    _belowFigure = new StockFigure(
        s.t(QStringLiteral("Nën minimum"), QStringLiteral("Below minimum"), QStringLiteral("Ispod minimuma")),
        QString::number(_below));
    _belowFigure->setObjectName(QStringLiteral("figureBelow"));
    _belowFigure->setAlert(_below > 0);
    _belowFigure->setChecked(_page->belowMinimum());
    _belowFigure->setOnClick([this] { toggleFilter(); });
    _belowFigure->setClickable(true);
    wrap->addWidget(_belowFigure);
    // For a role without costs `_valueFigure` stays null, which `setLevels` checks before it
    // updates the figure.
    if (costs) {
        auto *value = new StockFigure(
            s.t(QStringLiteral("Vlera e stokut"), QStringLiteral("Stock value"), QStringLiteral("Vrednost zaliha")),
            euro(_value, 0));
        value->setObjectName(QStringLiteral("figureValue"));
        wrap->addWidget(value);
        _valueFigure = value;
    }
    _column->addWidget(figures);
    showBody();
}

// Fills `_articleLevels` in step with `_articles`: one index addresses both, and `_shown` holds
// such indices. The totals cover all stock articles whatever the filter, and levels of articles
// outside that list do not count.
void StockView::readLevels() {
    _articleLevels.clear();
    _below = 0;
    _value = 0;
    for (const CatalogArticle *article : _articles) {
        const double level = StockTab::levelOf(_levels, article->id);
        _articleLevels.push_back(level);
        if (StockTab::belowMinimum(*article, level)) ++_below;
        // 4 pieces at a cost price of 12.50 add 50; an article without a cost price adds nothing,
        // and a negative level lowers the total.
        _value += level * article->costPrice.value_or(0.0);
    }
}

// Recomputes the totals first, then the figures and the rows. The rows are gathered into a local
// list, so `_shown` changes only once it is clear which body stays.
void StockView::setLevels(StockTab::Levels levels) {
    _levels = std::move(levels);
    readLevels();
    _belowFigure->setValue(QString::number(_below));
    _belowFigure->setAlert(_below > 0);
    if (_valueFigure) _valueFigure->setValue(euro(_value, 0));
    const bool filter = _page && _page->belowMinimum();
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < _articles.size(); ++i) {
        if (!filter || StockTab::belowMinimum(*_articles[i], _articleLevels[i])) shown.push_back(i);
    }
    // The table stays while it has rows to show; only the empty state and the table swap.
    auto *table = qobject_cast<VTable *>(_body.data());
    if (table != nullptr && !shown.empty()) {
        // The cells look up their article through `_shown`, so it is replaced before the table
        // hears of the new count. The repaint is asked for separately, since levels can change
        // while the number of rows does not.
        _shown = std::move(shown);
        table->setRowCount(static_cast<int>(_shown.size()));
        table->update();
        return;
    }
    // The empty state is already on screen and `_shown` is already empty, so nothing has to
    // change.
    if (table == nullptr && shown.empty()) return;
    showBody();
}

double StockView::level(const CatalogArticle &article) const {
    return StockTab::levelOf(_levels, article.id);
}

// The choice is written to the page first, as `showBody` reads it back from there. The counts in
// the figures stay, because they do not depend on the filter.
void StockView::toggleFilter() {
    if (!_page) return;
    _page->setBelowMinimum(!_page->belowMinimum());
    _belowFigure->setChecked(_page->belowMinimum());
    showBody();
}

// Rebuilds `_shown` and then the whole body from levels already read, so `readLevels` must have
// run for the current articles.
void StockView::showBody() {
    const bool filter = _page && _page->belowMinimum();
    _shown.clear();
    for (std::size_t i = 0; i < _articles.size(); ++i) {
        if (!filter || StockTab::belowMinimum(*_articles[i], _articleLevels[i])) _shown.push_back(i);
    }
    // The view is not on its screen yet when first built: the page's strings are.
    const S s = _page ? StringsX::s(_page) : StringsX::s(this);
    QWidget *body = nullptr;
    if (_shown.empty()) {
        body = new EmptyState({.title = s.t(QStringLiteral("Asgjë nën minimum"), QStringLiteral("Nothing below minimum"),
                                            QStringLiteral("Ništa ispod minimuma")),
                               .icon = ModuleIcons::of(4)});
        body->setObjectName(QStringLiteral("stockEmpty"));
    } else {
        std::vector<VCol> columns{
            {.label = s.t(QStringLiteral("Kodi"), QStringLiteral("Code"), QStringLiteral("Šifra")), .width = 110.0},
            {.label = s.name(), .flex = 3},
            {.label = s.t(QStringLiteral("Në stok"), QStringLiteral("In stock"), QStringLiteral("Na stanju")), .width = 130.0,
             .numeric = true},
            {.label = s.t(QStringLiteral("Minimumi"), QStringLiteral("Minimum"), QStringLiteral("Minimum")), .width = 100.0,
             .numeric = true},
            {.label = s.status(), .width = 120.0},
        };
        // Chips of the three states, made once: the rows on screen only point at them.
        const auto chips = std::make_shared<std::array<StockChip, 3>>(std::array<StockChip, 3>{
            stockChip(s, StockTab::Status::Out), stockChip(s, StockTab::Status::Low), stockChip(s, StockTab::Status::Ok)});
        QPointer<StockView> self(this);
        // Runs whenever the table asks for a cell and so sees the levels of the latest
        // `setLevels`. The range check matters because `_shown` is refilled while the old table
        // still exists; a row beyond it gives an empty cell.
        VTable::CellSource cells = [self, chips, s](int row, int column) -> VTable::Cell {
            if (!self || row < 0 || static_cast<std::size_t>(row) >= self->_shown.size()) return {};
            const std::size_t index = self->_shown[static_cast<std::size_t>(row)];
            const CatalogArticle &article = *self->_articles[index];
            const double level = self->_articleLevels[index];
            switch (column) {
            case 0: return {.text = QString::fromStdString(article.code), .style = VText::numS, .color = &VColors::textSecondary};
            case 1: return {.text = QString::fromStdString(article.name), .style = VText::weight(VText::body, 500)};
            case 2:
                return {.text = StockTab::amountText(level, QString::fromStdString(article.unit), s), .style = VText::num};
            case 3:
                // A dash means that no minimum is set; a minimum of 0 is shown as a quantity.
                return {.text = article.minStock ? qtyText(*article.minStock) : QStringLiteral("–"),
                        .style = VText::num,
                        .color = &VColors::textSecondary};
            default: {
                // The state's numeric value is the index, so the chips must be listed in the
                // enum's order: Out, Low, Ok.
                const StockChip &chip = (*chips)[static_cast<std::size_t>(StockTab::status(article, level))];
                return {.paint = [chip](QPainter &painter, const QRectF &box) { paintChip(painter, box, chip); }};
            }
            }
        };
        // Stays empty for a role that may not record movements, so the table gets no tap action.
        std::function<void(int)> onTap;
        if (_page && _page->canMove()) {
            onTap = [self](int row) {
                if (!self || row < 0 || static_cast<std::size_t>(row) >= self->_shown.size()) return;
                const std::size_t index = self->_shown[static_cast<std::size_t>(row)];
                // `move` takes the article and the level by value, so its form does not depend on
                // this view or its catalogue. The level is the one the row shows; for a count
                // `move` reads it afresh.
                StockTab::move(self->_page, *self->_articles[index], self->_articleLevels[index]);
            };
        }
        auto *table = new VTable(std::move(columns), static_cast<int>(_shown.size()), std::move(cells), std::move(onTap));
        table->setObjectName(QStringLiteral("stockTable"));
        body = table;
    }
    // A later body takes the place of the old one in the column; the first has nothing to replace
    // and is added below the figures.
    if (_body != nullptr) {
        swapWidget(_column, _body, body);
    } else {
        _column->addWidget(body);
    }
    _body = body;
}

} // namespace tesmaro
