/*
 * Paints a table of areas against roles as one grid inside a box that scrolls sideways. The heads,
 * the marks and the public cell lookup rest on the same column arithmetic, and the marks are
 * decided by RoleRights through sees(). The outer widget draws the border and takes its own size
 * from the grid, so the grid has to be the scroll area's content before a size or a cell is asked
 * for.
 */
#include "features/team/role_matrix.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// The grid itself, as wide as its columns need.
class MatrixGrid : public QWidget {
public:
    explicit MatrixGrid(KeyLabels labels) : _labels(std::move(labels)) {
        setObjectName(QStringLiteral("roleMatrixGrid"));
        // Room under the last row for the sideways scrollbar, which floats over the content.
        const int height = RoleMatrix::kHeaderHeight + RoleMatrix::kRowHeight * int(RoleRights::areas().size()) + 10;
        // The width has a floor and no ceiling: with four roles the floor is 2 * 16 + 230 + 4 *
        // 108 = 694 pixels, and a wider page stretches the grid.
        setMinimumSize(2 * RoleMatrix::kPaddingX + RoleMatrix::kAreaWidth + RoleMatrix::kRoleWidth * int(_labels.size()), height);
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const S s = StringsX::s(this);
        const double left = RoleMatrix::kPaddingX;
        // A wider box gives its room to the areas' names.
        const double roles = width() - RoleMatrix::kPaddingX - RoleMatrix::kRoleWidth * double(_labels.size());
        // The heads use the same start as cellIn(); if the two sums differ, the marks drift from
        // their heads. With four roles at 694 pixels the first column starts at 694 - 16 - 432 =
        // 246.
        for (std::size_t i = 0; i < _labels.size(); ++i) {
            const QRectF head(roles + RoleMatrix::kRoleWidth * double(i), 0, RoleMatrix::kRoleWidth, RoleMatrix::kHeaderHeight);
            VPaint::text(painter, head, VText::overline, p.textMuted, RoleMatrix::head(_labels[i].second), Qt::AlignCenter);
        }
        double y = RoleMatrix::kHeaderHeight;
        int row = 0;
        for (const RoleArea area : RoleRights::areas()) {
            // The line lies on top of its row, so the first one parts the heads from the rows and
            // none is drawn under the last row.
            painter.fillRect(QRectF(0, y, width(), 1), p.line);
            const QString name = RoleMatrix::areaName(s, area);
            // The 8 pixels taken off keep a gap between the name and the first role column.
            VPaint::text(painter, QRectF(left, y, roles - left - 8, RoleMatrix::kRowHeight), VText::body, p.text, name);
            for (std::size_t i = 0; i < _labels.size(); ++i) {
                const QRectF cell = cellIn(row, int(i));
                if (RoleMatrix::sees(area, _labels[i].first)) {
                    // The check is laid out around the cell's centre, so it stays centred if the
                    // row or column size changes.
                    QPainterPath mark;
                    const QPointF c = cell.center();
                    mark.moveTo(c + QPointF(-5, 0));
                    mark.lineTo(c + QPointF(-1.5, 3.5));
                    mark.lineTo(c + QPointF(5.5, -4));
                    painter.setPen(QPen(p.success, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawPath(mark);
                } else {
                    VPaint::text(painter, cell, VText::body, p.textMuted, QStringLiteral("–"), Qt::AlignCenter);
                }
            }
            y += RoleMatrix::kRowHeight;
            ++row;
        }
    }

public:
    // The cell of an area's row and a role's column; a wider box gives its room to the names.
    [[nodiscard]] QRectF cellIn(int row, int column) const {
        // The columns hang on the right edge. With four roles at 694 pixels, row 2 and column 1
        // give x = 246 + 108 = 354 and y = 36 + 2 * 40 = 116.
        const double roles = width() - RoleMatrix::kPaddingX - RoleMatrix::kRoleWidth * double(_labels.size());
        return {roles + RoleMatrix::kRoleWidth * double(column), RoleMatrix::kHeaderHeight + RoleMatrix::kRowHeight * double(row),
                RoleMatrix::kRoleWidth, RoleMatrix::kRowHeight};
    }

private:
    KeyLabels _labels;
};

} // namespace

QString RoleMatrix::areaName(const S &s, RoleArea area) {
    // The texts go in the order Albanian, English, Serbian; they hold letters outside ASCII, hence
    // the UTF-8 conversion.
    const auto t = [&s](const char *sq, const char *en, const char *sr) {
        return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
    };
    switch (area) {
    case RoleArea::quotes: return t("Oferta, klientë dhe çmime", "Quotes, customers and prices", "Ponude, kupci i cene");
    case RoleArea::costs: return t("Kosto, marzha dhe shpenzime", "Costs, margins and expenses", "Troškovi, marže i rashodi");
    case RoleArea::production: return t("Prodhimi dhe stoku", "Production and stock", "Proizvodnja i zalihe");
    case RoleArea::measure: return t("Matjet dhe terreni", "Measurements and field", "Merenja i teren");
    case RoleArea::finance: return t("Fatura dhe pagesa", "Invoices and payments", "Fakture i uplate");
    // Every role of the shell reads the catalogue; the row tells who changes it.
    case RoleArea::catalog: return t("Ndryshon katalogun dhe çmimet", "Changes the catalogue and prices", "Menja katalog i cene");
    case RoleArea::team: return t("Menaxhon ekipin dhe rolet", "Manages the team and roles", "Upravlja timom i ulogama");
    }
    // Reached only by a value that is none of the areas above; its row would have an empty name.
    return {};
}

bool RoleMatrix::sees(RoleArea area, const QString &role) {
    return RoleRights::of(role).has(area);
}

// The cast relies on the constructor having put a MatrixGrid into the scroll area. mapTo() follows
// the grid's present position, so the answer shifts with scrolling and may lie outside the visible
// part.
QRect RoleMatrix::cellRect(int area, int role) const {
    const auto *grid = static_cast<const MatrixGrid *>(_scroll->widget());
    const QRect cell = grid->cellIn(area, role).toRect();
    return {grid->mapTo(this, cell.topLeft()), cell.size()};
}

QString RoleMatrix::head(const QString &label) {
    // A label without a space is kept whole.
    return label.section(u' ', 0, 0).toUpper();
}

RoleMatrix::RoleMatrix(KeyLabels labels, QWidget *parent) : QWidget(parent), _scroll(new VScrollArea) {
    setObjectName(QStringLiteral("roleMatrix"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    auto *grid = new MatrixGrid(std::move(labels));
    _scroll->setParent(this);
    // The grid follows the box's width until it reaches its own minimum; below that the box
    // scrolls.
    _scroll->setWidgetResizable(true);
    _scroll->setContent(grid);
    // The grid's constructor has already fixed its height, so it can be read here before any
    // layout has run.
    _scroll->setFixedHeight(grid->height());
    column->addWidget(_scroll);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RoleMatrix::sizeHint() const {
    const QWidget *grid = _scroll->widget();
    // The 2 extra pixels are the layout's margin of 1 on each side, which keeps the border clear
    // of the grid.
    return {grid->minimumWidth() + 2, grid->height() + 2};
}

QSize RoleMatrix::minimumSizeHint() const {
    // The small width lets a page become narrower than the table, while the height is never given
    // up.
    return {120, sizeHint().height()};
}

void RoleMatrix::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    // The half-pixel inset puts the 1-pixel border on whole pixels, where it stays sharp.
    VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, p.surface, p.line, 1);
}

} // namespace tesmaro
