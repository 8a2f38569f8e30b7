#pragma once

#include "shared/v_field_box.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tesmaro {

// A drop-down in the outlined box of the forms: the caption, the chosen option's label (cut
// with an ellipsis) and a chevron. A tap opens the list of options as a menu layer under the
// box; picking an entry reports its index, a tap outside or Escape picks nothing. The owner
// answers with setSelectedIndex; -1 shows nothing as selected. Disabled, it is drawn at half
// opacity and opens nothing.
class VSelect : public VFieldBox {
    Q_OBJECT
public:
    using Option = std::pair<QString, QString>; // value, label

    struct Config {
        std::optional<QString> label = {};
        std::vector<Option> options = {};
        int selected = -1;
        std::function<void(int)> onPicked = {};
    };

    static constexpr int kRowHeight = 36;
    static constexpr int kMenuMaxHeight = 288;

    explicit VSelect(Config config, QWidget *parent = nullptr);

    [[nodiscard]] int selectedIndex() const { return _config.selected; }
    void setSelectedIndex(int index);
    [[nodiscard]] const std::vector<Option> &options() const { return _config.options; }
    // Whether its menu is open.
    [[nodiscard]] bool menuOpen() const { return _menuOpen; }

    // Opens the menu (what a tap does) and reports the pick, if any.
    QCoro::Task<> openMenu();

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;
    [[nodiscard]] bool opensOnKey(int key) const override;

private:
    Config _config;
    bool _menuOpen = false;
};

} // namespace tesmaro
