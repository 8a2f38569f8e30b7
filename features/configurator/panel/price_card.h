#pragma once

#include "engine/quote1.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace tesmaro {

class AnimationController;
class BreakdownBlock;
class CountingText;
class QtyStepper;
class VAbstractButton;
class VButton;
class VLabel;

// The price of the position at the foot of the configurator's side column, from the price result
// of one piece and what the page hands in: the folding price breakdown (growing upwards), the
// total for the quantity counting to each new value (tapping it opens the price dialog), the
// manual price note, the price per piece with the VAT, the margin and cost for those who may see
// costs, the quantity stepper and "Add to quote" with the reasons a blocked position cannot be
// added. It holds no state of its own: the page answers every callback with setConfig.
class PriceCard : public QWidget {
    Q_OBJECT
public:
    struct Config {
        bool showCosts = false;
        double vatPercent = 0;
        std::optional<double> manualPrice = std::nullopt;
        std::function<void(std::optional<double>)> onManualPrice = {};
        Quote1 result;
        int qty = 1;
        std::function<void(int)> onQty = {};
        bool breakdownOpen = false;
        std::function<void()> onToggleBreakdown = {};
        int breakdownTab = 0;
        std::function<void(int)> onBreakdownTab = {};
        std::function<void()> onAdd = {}; // none: no add button
        bool blocked = false;
    };

    static constexpr int kBlockMaxHeight = 280;
    static constexpr int kBlockMs = 220;
    static constexpr double kGoodMargin = 0.2; // a margin above this shows as good

    explicit PriceCard(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const Config &config() const { return _config; }
    // What a rebuild of the page changes.
    void setConfig(Config config);

    // The unit price in use: the manual one when set, else the result's total.
    [[nodiscard]] static double unitPrice(const Config &config);
    // (unit − cost) / unit; none without a cost or at a unit price of 0.
    [[nodiscard]] static std::optional<double> margin(const Config &config);
    // Whether a result keeps the position from being added: any problem code but a norm's
    // (a norm formula that failed leaves the price usable).
    [[nodiscard]] static bool isBlocked(const Quote1 &result);

    // Opens the price dialog (what a tap on the price does) and reports its answer.
    QCoro::Task<> editPrice();

    [[nodiscard]] CountingText *total() const { return _total; }
    [[nodiscard]] QtyStepper *stepper() const { return _stepper; }
    [[nodiscard]] VButton *addButton() const { return _add; }
    [[nodiscard]] AnimationController *breakdownMotion() const { return _motion; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshAdd();

    Config _config;
    AnimationController *_motion;
    BreakdownBlock *_block;
    VAbstractButton *_header;
    VAbstractButton *_price;
    CountingText *_total;
    VLabel *_manual;
    VLabel *_perPiece;
    VLabel *_margin;
    QtyStepper *_stepper;
    QWidget *_addSlot;
    VButton *_add = nullptr;
    bool _addBlocked = false;
    VLabel *_problems;
    bool _editing = false;
};

} // namespace tesmaro
