#pragma once

#include "features/catalog/kind_labels.h"

#include <QWidget>

namespace tesmaro {

class VScrollArea;

// The table of what each role sees: one row per area of the program, one column per role, a
// check where the role sees the area. It only explains; nothing grants or withholds by it. It
// scrolls sideways inside its bordered box when the page is narrower than the table.
class RoleMatrix : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kRowHeight = 40;
    static constexpr int kAreaWidth = 230;
    static constexpr int kRoleWidth = 108; // the widest head, "ADMINISTRATOR" in the overline style, whole
    static constexpr int kPaddingX = 16;
    static constexpr double kRadius = 10;

    struct Area {
        const char *key;
        const char *sq;
        const char *en;
        const char *sr;
        std::vector<const char *> roles;
    };
    // The areas in the order shown, each with the roles that see it.
    [[nodiscard]] static const std::vector<Area> &areas();
    [[nodiscard]] static bool sees(const Area &area, const QString &role);

    // `labels`: the roles in their order with their names in the interface language.
    explicit RoleMatrix(KeyLabels labels, QWidget *parent = nullptr);

    // A role's column head: the first word of its name, in capitals.
    [[nodiscard]] static QString head(const QString &label);
    [[nodiscard]] VScrollArea *scrollArea() const { return _scroll; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VScrollArea *_scroll;
};

} // namespace tesmaro
