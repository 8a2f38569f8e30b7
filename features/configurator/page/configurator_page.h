#pragma once

#include "data/catalog/catalog.h"
#include "engine/color_ref.h"
#include "engine/design.h"
#include "engine/glass_ref.h"
#include "engine/quote1.h"
#include "engine/system_ref.h"
#include "features/configurator/page/configured_item.h"
#include "features/configurator/painting/dimension_chains.h"

#include <QPoint>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

class AnimationController;
class ConfigPanel;
class ConfiguratorCanvas;
class DesignHistory;
class PriceCard;
class VLabel;
class VScrollArea;
class Window3DOpenController;

// The editor of one position: a window, door, sliding door, fixed light or a roller shutter on
// its own. It prices the position live, draws it in 2-D or 3-D, keeps an undo history of the
// design (every design edit goes through one apply step) and hands the finished position to its
// host through onSave. It never saves and never closes itself.
class ConfiguratorPage : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<double> manualPrice = std::nullopt;
        std::optional<QString> name = std::nullopt;
        double vatPercent = 0;
        std::vector<std::string> extraIds = {};
        std::function<void(ConfiguredItem)> onSave = {}; // none: no add button, no renaming
        std::optional<Design> initialDesign = std::nullopt;
        int initialQty = 1;
        std::optional<std::string> systemId = std::nullopt;
        std::optional<std::string> glassId = std::nullopt;
        std::optional<std::string> colorInId = std::nullopt;
        std::optional<std::string> colorOutId = std::nullopt;
        std::optional<std::string> kind = std::nullopt;
        std::function<void()> onClose = {}; // none: no close button
        bool showCosts = false;
    };

    static constexpr int kBreakpoint = 980;
    static constexpr int kSideWidth = 380;
    static constexpr int kTopBarHeight = 56;
    static constexpr int kMinStageHeight = 360;
    static constexpr double kStageShare = 0.48;
    static constexpr int kDrawMs = 1600;
    static constexpr double kPresetDrawFrom = 0.35;

    // `catalog` none: the current catalogue.
    explicit ConfiguratorPage(Config config, std::shared_ptr<const Catalog> catalog = nullptr,
                              QWidget *parent = nullptr);
    ~ConfiguratorPage() override;

    // The host's parameters that are read at every rebuild: onSave, onClose, showCosts and VAT.
    void setHostConfig(std::function<void(ConfiguredItem)> onSave, std::function<void()> onClose, bool showCosts,
                       double vatPercent);

    // --- state, for the host and for tests
    [[nodiscard]] bool ready() const { return _history != nullptr; }
    [[nodiscard]] const Design &design() const;
    [[nodiscard]] const std::optional<std::string> &selected() const;
    [[nodiscard]] std::size_t undoCount() const;
    [[nodiscard]] std::size_t redoCount() const;
    [[nodiscard]] const std::string &kind() const { return _kind; }
    [[nodiscard]] const std::vector<std::string> &extraIds() const { return _extraIds; }
    [[nodiscard]] const SystemRef &system() const { return *_system; }
    [[nodiscard]] const GlassRef &glass() const { return *_glass; }
    [[nodiscard]] const std::optional<QString> &customName() const { return _customName; }
    [[nodiscard]] bool is3d() const { return _is3d; }
    [[nodiscard]] bool wide() const { return _wide; }
    [[nodiscard]] const std::optional<std::string> &hoverId() const { return _hover; }
    [[nodiscard]] const std::optional<Quote1> &result() const { return _result; }
    [[nodiscard]] QString itemName() const;
    [[nodiscard]] QString autoName() const;
    [[nodiscard]] QString subtitle() const;
    // The problem texts of the bar, duplicates removed, in order.
    [[nodiscard]] QStringList problemTexts() const;
    [[nodiscard]] bool blocked() const;
    [[nodiscard]] ConfigPanel *panel() const { return _panel; }
    [[nodiscard]] ConfiguratorCanvas *canvas() const { return _canvas; }
    [[nodiscard]] PriceCard *priceCard() const { return _card; }
    [[nodiscard]] AnimationController *drawController() const { return _draw; }
    [[nodiscard]] Window3DOpenController *openController() const { return _openCtl; }
    [[nodiscard]] QWidget *stage() const { return _stage; }

    // --- the one edit path and the history
    void apply(const Design &design, std::optional<std::string> select = std::nullopt);
    void undo();
    void redo();
    void preset(const std::string &kind);

    // --- the canvas's actions (asynchronous: they await a menu or the dimension dialog)
    QCoro::Task<> fieldMenu(std::string leafId, QPoint global);
    QCoro::Task<> dividerMenu(std::string divisionId, int index, QPoint global);
    QCoro::Task<> editDimension(DimHit hit);
    QCoro::Task<> rename();

    // The thermal part of the subtitle for a construction: " · Uw 1,30 · ≈ 46 kg" or less.
    [[nodiscard]] QString thermalLabel(const Construction &construction) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Bars;

    void start(Config config);
    void buildEmpty();
    // The empty catalogue's texts in the screen's language.
    void emptyTexts();
    void build();
    void refresh();
    void refreshStage();
    void layoutBody();
    void add();
    void toast(const QString &text);

    Config _config;
    std::shared_ptr<const Catalog> _cat;
    std::unique_ptr<DesignHistory> _history;
    std::optional<std::string> _hover;
    int _qty = 1;
    std::optional<double> _manualPrice;
    std::string _kind = "window";
    std::optional<QString> _customName;
    bool _nameInit = false;
    std::optional<SystemRef> _system;
    std::optional<GlassRef> _glass;
    std::optional<ColorRef> _colorIn;
    std::optional<ColorRef> _colorOut;
    int _breakdownTab = 0;
    bool _breakdownOpen = false;
    std::vector<std::string> _extraIds;
    bool _is3d = false;
    bool _wide = true;
    bool _laidOut = false;
    bool _empty = false;
    std::optional<Quote1> _result;
    std::shared_ptr<const Construction> _construction;

    AnimationController *_draw = nullptr;
    Window3DOpenController *_openCtl = nullptr;
    std::unique_ptr<Bars> _bars;
    ConfigPanel *_panel = nullptr;
    ConfiguratorCanvas *_canvas = nullptr;
    PriceCard *_card = nullptr;
    QWidget *_stage = nullptr;
    QWidget *_body = nullptr;
    QWidget *_sideColumn = nullptr;
    VScrollArea *_sideScroll = nullptr;
    VScrollArea *_narrowScroll = nullptr;
    QWidget *_narrowColumn = nullptr;
};

} // namespace tesmaro
