#pragma once

#include "features/configurator/painting/tool_painter.h"
#include "core/animation.h"
#include "shared/v_abstract_button.h"

#include <QString>

#include <functional>

namespace tesmaro {

// A structure tool of the side panel: a 52 × 44 box on the surface colour with a hairline
// border, holding the tool's picture. Without an action it is disabled and its picture drawn at
// 35 % opacity; its tooltip shows either way. A tap on an enabled tool runs the action.
class PanelTool : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 52;
    static constexpr int kHeight = 44;
    static constexpr double kRadius = 6;
    static constexpr double kDisabledOpacity = 0.35;

    PanelTool(ToolIcon icon, QString label, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] ToolIcon icon() const { return _icon; }
    [[nodiscard]] const QString &label() const { return _label; }
    // What a rebuild of the owner changes: none disables the tool.
    void setOnTap(std::function<void()> onTap);
    void setLabel(const QString &label);

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    ToolIcon _icon;
    QString _label;
    Animation _hover;
};

} // namespace tesmaro
