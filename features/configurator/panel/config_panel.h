#pragma once

#include "data/catalog/catalog.h"
#include "engine/color_ref.h"
#include "engine/design.h"
#include "engine/glass_ref.h"
#include "engine/system_ref.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tesmaro {

class KindPicker;
class MmField;
class OpeningButton;
class PanelModelButton;
class PanelToggle;
class PanelTool;
class PanelSelectBase;
class VLabel;
class VWrapLayout;
template <typename T>
class PanelSelect;
template <typename T>
class VSegmented;

// The form half of the configurator: product kind, system, colours, glass and add-ons, the outer
// size, roller shutter, extension profiles, threshold, structure tools and the selected field,
// and the demo notice. It keeps no state of its own: the page hands it what it shows with
// setInputs after every change, and the panel refreshes its controls in place (a control is
// never deleted inside its own event). Choices the page stores go out through their callbacks;
// every design change goes out through onDesign as a new design built from the one shown.
class ConfigPanel : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<const Catalog> catalog;
        Design design;
        std::optional<std::string> selected;
        std::string kind = "window";
        SystemRef system;
        GlassRef glass;
        ColorRef colorIn;
        ColorRef colorOut;
        std::vector<std::string> extraIds;
        std::function<double(const CatalogArticle &)> extraQty;
    };
    struct Callbacks {
        std::function<void(const std::string &)> onKind;
        std::function<void(const SystemRef &)> onSystem;
        std::function<void(const GlassRef &)> onGlass;
        std::function<void(const ColorRef &)> onColorIn;
        std::function<void(const ColorRef &)> onColorOut;
        std::function<void(const std::string &, bool)> onExtra;
        std::function<void(const Design &)> onDesign;
    };

    static constexpr int kSectionGap = 22;
    static constexpr int kPadding = 20;
    static constexpr double kShutterBox = 220;

    ConfigPanel(Inputs inputs, Callbacks callbacks, QWidget *parent = nullptr);
    ~ConfigPanel() override;

    [[nodiscard]] const Inputs &inputs() const { return _in; }
    void setInputs(Inputs inputs);

    // The extension items offered for `current`: the standard sizes, and `current` last when it
    // is above 0 and not among them.
    [[nodiscard]] static std::vector<double> extensionItems(double current);

    // Its height is its height for the width given; wrapping texts would otherwise ask for
    // their one-word-a-line height as a minimum.
    [[nodiscard]] QSize minimumSizeHint() const override { return {240, 0}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Parts;

    void build();
    // Makes every control again in the language of the screen, later (never inside an event of
    // a control of its own).
    void rebuildLater();
    void refresh();
    void refreshMaterials();
    void refreshSize();
    void refreshShutter();
    void refreshExtensions();
    void refreshStructure();
    void refreshField();
    void rebuildOpenings();
    void design(const Design &next);
    // A new number field in `slot` in place of the old one (which goes later, never in its own
    // event, and whose pending commit is dropped).
    MmField *replaceField(MmField *old, QWidget *slot, QString name, double value, double min, double max,
                          int width, QString label, std::function<void(double)> onChanged);

    Inputs _in;
    Callbacks _cb;
    std::unique_ptr<Parts> _p;
    int _builtLang = -1;
    bool _rebuildPending = false;
};

} // namespace tesmaro
