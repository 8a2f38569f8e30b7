#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tesmaro {

// A drop-down in the outlined box of the forms: the caption, the chosen option's label (cut
// with an ellipsis) and a chevron. A tap opens the list of options as a menu layer under the
// box; picking an entry reports its index, a tap outside or Escape picks nothing. The owner
// answers with setSelectedIndex; -1 shows nothing as selected.
class VSelect : public QWidget {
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

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    [[nodiscard]] QRectF box() const;

    Config _config;
    bool _menuOpen = false;
};

} // namespace tesmaro
