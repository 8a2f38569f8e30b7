#pragma once

#include "features/quotes/documents/quote_template.h"
#include "shared/v_abstract_button.h"

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace tesmaro {

// A tile of the design picker: a miniature schematic of a page in the design, its name and its
// one-line description; the tile of the quote's current design has the thick accent border. A
// tap anywhere on it calls the callback.
class TemplateTile : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 148;
    static constexpr double kRadius = 10;
    static constexpr int kMargin = 10;
    static constexpr int kSchematicHeight = 118;
    static constexpr int kGap = 8;
    static constexpr double kSelectedBorder = 1.6;

    TemplateTile(QuoteTemplate design, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] QuoteTemplate design() const { return _design; }
    [[nodiscard]] bool selected() const { return _selected; }

    // The page of `design` in `box`: a white sheet with its header, body and total marks, the
    // coloured marks in `accent`. The same in both palettes, as paper is.
    static void paintSchematic(QPainter &painter, const QRectF &box, QuoteTemplate design, const QColor &accent);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QuoteTemplate _design;
    bool _selected;
};

} // namespace tesmaro
