#pragma once

#include "shared/v_icon.h"

#include <QCoro/QCoroTask>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

// One entry of a pop-up menu: a row to choose (its value, label, optional icon, drawn in the
// danger colour when it deletes something), a header that is no choice itself (any view, which
// may close the menu with a text value of its own through Navigator::pop), or a divider line.
struct VMenuEntry {
    enum class Kind { row, header, divider };

    Kind kind = Kind::row;
    QString value;
    QString label;
    VIcon icon;
    bool danger = false;
    std::function<QWidget *()> makeHeader;

    [[nodiscard]] static VMenuEntry row(QString value, QString label, VIcon icon = {}, bool danger = false);
    [[nodiscard]] static VMenuEntry header(std::function<QWidget *()> makeHeader);
    [[nodiscard]] static VMenuEntry divider();
};

struct VMenuConfig {
    std::vector<VMenuEntry> entries;
    int minWidth = 180;
    int maxWidth = 320;
    int rowHeight = 40;
};

// The card of a pop-up menu: the entries in a column on the surface colour with rounded corners,
// rows named "menu-" + value. Rows highlight under the pointer; Up and Down move the focus
// between them and Space or Enter chooses the focused one.
class VMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPaddingY = 6;
    static constexpr int kRowPaddingX = 14;
    static constexpr int kIconSize = 18;
    static constexpr int kIconGap = 12;
    static constexpr double kRadius = 10;

    explicit VMenu(VMenuConfig config, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    VMenuConfig _config;
};

// Opens a menu at `anchor` (global coordinates; a tap point is a 1 × 1 rectangle) over the
// screen that holds `context`, kept inside the window, and answers the chosen value, or none
// on Escape or a tap outside it.
QCoro::Task<std::optional<QString>> showVMenu(const QWidget *context, QRect anchor, VMenuConfig config);
// The same at an anchor asked at every placement (global coordinates), so that the menu moves
// with the control it belongs to when the window is resized.
QCoro::Task<std::optional<QString>> showVMenu(const QWidget *context, std::function<QRect()> anchor, VMenuConfig config);

} // namespace tesmaro
