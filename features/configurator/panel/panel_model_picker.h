#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

namespace tesmaro {

class PanelModelGrid;
class VScrollArea;

// The door panel model picker: a 760 × 620 dialog (smaller on a smaller window) with a tab for
// each family (anthracite, white, classic), each a scrolling grid of the family's models; the
// field's model is framed in the accent colour. Tapping a model closes it with the model's code;
// "Plain panel" (offered while the field has a model) closes it with an empty text; "Cancel", a
// tap outside and Escape close it without an answer. It always opens on the first tab. Tabs
// are children named "family-0" … "family-2", the buttons "plainPanel" and "cancel".
class PanelModelPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 620;

    explicit PanelModelPicker(std::optional<QString> model, QWidget *parent = nullptr);

    // The model codes of each family tab, in order.
    [[nodiscard]] static const std::vector<QStringList> &families();

    [[nodiscard]] int tab() const { return _tab; }
    void setTab(int tab);
    // The grid of the tab shown.
    [[nodiscard]] PanelModelGrid *grid() const;
    [[nodiscard]] PanelModelGrid *grid(int tab) const;

    // Opens the picker over the screen that holds `context` for a field with `model` (none: a
    // plain panel) and answers the chosen code, an empty text for a plain panel, or none when it
    // was closed without a choice.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> pick(const QWidget *context, std::optional<QString> model);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();
    void retext();

    std::optional<QString> _model;
    int _tab = 0;
    QWidget *_tabs;
    std::vector<VScrollArea *> _pages;
    std::vector<PanelModelGrid *> _grids;
    QWidget *_buttons;
};

// The grid of one family: tiles at most 96 px wide with a width-to-height ratio of 0.48, 12 px
// from the edges and 10 px apart, each the model's picture in a frame over its code. Only tiles
// in view are painted and only their pictures are asked for, so pictures load as they scroll
// into view. A tap on a tile closes the picker with its code.
class PanelModelGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    static constexpr int kSpacing = 10;
    static constexpr double kMaxTileWidth = 96;
    static constexpr double kAspect = 0.48; // width to height
    static constexpr int kCodeGap = 4;

    PanelModelGrid(QStringList codes, std::optional<QString> model, QWidget *parent = nullptr);

    [[nodiscard]] const QStringList &codes() const { return _codes; }
    [[nodiscard]] int columns(int width) const;
    [[nodiscard]] int columns() const { return columns(width()); }
    // Tile `index` in the grid's coordinates at the grid's width.
    [[nodiscard]] QRectF tileRect(int index) const;
    // The tile's picture frame within its tile rectangle.
    [[nodiscard]] QRectF pictureRect(int index) const;
    // The codes whose tiles intersect `area` (grid coordinates).
    [[nodiscard]] QStringList codesIn(const QRect &area) const;
    // The codes painted by the last paint, in order.
    [[nodiscard]] const QStringList &paintedCodes() const { return _painted; }
    [[nodiscard]] int tileAt(QPointF point) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    [[nodiscard]] double tileWidth(int width) const;
    // The picture of `code` scaled once to fit `box` at the screen's pixel ratio, so that a paint
    // only copies pixels; none while it loads or when it failed.
    [[nodiscard]] QImage fitted(const QString &code, QSizeF box);

    QStringList _codes;
    std::optional<QString> _model;
    QStringList _painted;
    QHash<QString, QImage> _fitted;
    QSize _fittedFor;
    int _hovered = -1;
    int _pressed = -1;
};

} // namespace tesmaro
