#pragma once

#include "core/animation.h"
#include "core/curve.h"
#include "data/catalog/catalog.h"
#include "data/records/quote_item.h"
#include "features/portal/position_facts.h"
#include "l10n/lang.h"
#include "shared/v_abstract_button.h"

#include <QWidget>

#include <memory>

namespace tesmaro {

// The drawing of a portal position: the window painter building the construction up as the
// draw-in runs, a "3D" badge in its corner, and a tap that opens the 3-D viewer.
class PositionDrawing : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr Curve kDrawCurve = Curve::cubic(0.215, 0.61, 0.355, 1.0);

    // A `drawMs` of 0 draws the construction complete at once.
    PositionDrawing(PositionFacts facts, int drawMs, std::function<void()> onOpen, QWidget *parent = nullptr);

    // The draw-in's value now, 0 to 1.
    [[nodiscard]] double progress() const { return _draw.value(); }
    [[nodiscard]] bool drawing() const { return _draw.running(); }
    [[nodiscard]] int drawMs() const { return _drawMs; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    PositionFacts _facts;
    int _drawMs;
    Animation _draw;
    bool _started = false;
};

// One position of the customer portal as a card: the drawing, and beside it (wide) or under it
// (narrow) the title, the size, the detail lines, the extras, the notes and the price.
class PositionCard : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QuoteItem item;
        std::shared_ptr<const Catalog> catalog;
        bool narrow = false;
        int index = 0;
        Lang lang = Lang::sq;  // of the texts; the card is made before it joins the screen
        bool drawIn = true;  // false: drawn complete at once (a rebuild of cards already seen)
    };

    static constexpr int kLabelWidth = 92;
    static constexpr int kWideDrawingWidth = 280;
    static constexpr int kWideDrawingHeight = 230;
    static constexpr int kNarrowDrawingHeight = 240;

    explicit PositionCard(Config config, QWidget *parent = nullptr);

    // The draw-in's length: 1100 ms for the first card, 150 ms more for each further one, up to
    // the seventh; all start together, so later cards finish later.
    [[nodiscard]] static int drawMs(int index);

    [[nodiscard]] const PositionFacts &facts() const { return _facts; }
    [[nodiscard]] PositionDrawing *drawing() const { return _drawing; }
    [[nodiscard]] bool narrow() const { return _config.narrow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Config _config;
    PositionFacts _facts;
    PositionDrawing *_drawing;
};

} // namespace tesmaro
