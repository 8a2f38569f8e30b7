#pragma once

#include "core/animation.h"
#include "core/v_text.h"
#include "shared/v_abstract_button.h"
#include "shared/v_icon.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

namespace tesmaro {

// How a kind of menu lays out its rows.
struct VMenuRowLook {
    int height = 40;
    double paddingX = 14;
    // 0: the pointer's fill runs edge to edge; otherwise a box with these corners.
    double hoverRadius = 0;
    // Menus walked with the arrow keys show the focused row as the pointer's.
    bool focusHighlights = false;
    // Room at the right for the check mark of the selected row.
    bool checkable = false;
    // 0: one line cut with an ellipsis; otherwise the label broken into at most this many lines.
    int wrapLines = 0;
    // Wrapped rows grow past `height` to hold their lines (in the smaller body text).
    bool grows = false;
};

// What one row shows: an optional swatch or icon, the label, the danger colour for deleting
// entries; `selected` is a check mark on checkable rows and a steady fill on the others.
struct VMenuRowItem {
    QString label;
    VIcon icon;
    std::optional<QColor> swatch;
    bool danger = false;
    bool selected = false;
};

// One row of a pop-up menu or an open select.
class VMenuRow final : public VAbstractButton {
public:
    static constexpr int kIconSize = 18;
    static constexpr int kIconGap = 12;
    static constexpr int kSwatch = 12;
    static constexpr int kSwatchGap = 8;
    static constexpr int kCheckRoom = 28;
    static constexpr int kWrapPaddingY = 6;

    VMenuRow(VMenuRowItem item, VMenuRowLook look, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return _look.grows; }
    [[nodiscard]] int heightForWidth(int width) const override;

    // A colour in a small square with a hairline of the strong line colour, so that white shows on white.
    static void paintSwatch(QPainter &painter, double x, double centreY, const QColor &colour);
    // The card behind a menu's rows: the surface colour within a 1 px border.
    static void paintCard(QPainter &painter, const QRectF &rect, double radius, const QColor &border);

protected:
    void onStateChanged(State) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] const VTextStyle &style() const;
    [[nodiscard]] double textLeft() const;
    [[nodiscard]] QStringList lines(int width) const;

    VMenuRowItem _item;
    VMenuRowLook _look;
    Animation _hover;
};

} // namespace tesmaro
