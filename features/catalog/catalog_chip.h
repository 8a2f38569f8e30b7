#pragma once

#include "core/animation.h"
#include "shared/v_abstract_button.h"

#include <QString>

#include <functional>

namespace tesmaro {

// A filter chip of the catalogue: its label in a rounded box, filled with the primary colour
// while selected, on the surface with a hairline otherwise; the change fades over 140 ms.
class CatalogChip : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kRadius = 6;
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 7;
    static constexpr int kFadeMs = 140;

    CatalogChip(QString label, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return _label; }
    [[nodiscard]] bool selected() const { return _selected; }
    void setSelected(bool selected);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    QString _label;
    bool _selected;
    Animation _fill; // 0 not selected .. 1 selected
};

} // namespace tesmaro
