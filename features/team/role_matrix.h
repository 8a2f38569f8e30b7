#pragma once

#include "app/role_rights.h"
#include "features/catalog/kind_labels.h"

#include <QWidget>

namespace tesmaro {

class VScrollArea;

// The table of what each role sees: one row per area of the company's work, one column per role,
// a check where the role has the area. It reads the roles' rights (RoleRights), which decide
// what each role's program shows, so that it tells what the program does. It scrolls sideways
// inside its bordered box when the page is narrower than the table.
class RoleMatrix : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kRowHeight = 40;
    static constexpr int kAreaWidth = 230;
    static constexpr int kRoleWidth = 108; // the widest head, "ADMINISTRATOR" in the overline style, whole
    static constexpr int kPaddingX = 16;
    static constexpr double kRadius = 10;

    // An area's name in the interface language.
    [[nodiscard]] static QString areaName(const S &s, RoleArea area);
    // Whether the table checks the area for the role.
    [[nodiscard]] static bool sees(RoleArea area, const QString &role);

    // `labels`: the roles in their order with their names in the interface language.
    explicit RoleMatrix(KeyLabels labels, QWidget *parent = nullptr);

    // A role's column head: the first word of its name, in capitals.
    [[nodiscard]] static QString head(const QString &label);
    [[nodiscard]] VScrollArea *scrollArea() const { return _scroll; }
    // Where the cell of the `area`-th row and the `role`-th column stands, in this widget.
    [[nodiscard]] QRect cellRect(int area, int role) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VScrollArea *_scroll;
};

} // namespace tesmaro
