#pragma once

#include "core/animation.h"
#include "shared/v_abstract_button.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tesmaro {

// The door panel model of the selected field in the side panel: a framed row with a 28 × 56
// thumbnail of the model (a sunken box for a plain panel), the caption "Panel design" over the
// model's code or "Plain panel", and a chevron. A tap opens the model picker; a chosen model is
// reported with its code, "Plain panel" with none, and a picker closed without a choice
// reports nothing. The owner answers with setModel.
class PanelModelButton : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kThumbWidth = 28;
    static constexpr int kThumbHeight = 56;
    static constexpr int kPadding = 8;
    static constexpr int kGap = 12;
    static constexpr double kRadius = 6;
    static constexpr int kChevron = 18;

    PanelModelButton(std::optional<QString> model, std::function<void(std::optional<QString>)> onChanged,
                     QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<QString> &model() const { return _model; }
    void setModel(std::optional<QString> model);

    // Opens the picker (what a tap does) and reports its answer.
    QCoro::Task<> pick();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<QString> _model;
    std::function<void(std::optional<QString>)> _onChanged;
    Animation _hover;
    bool _picking = false;
};

} // namespace tesmaro
