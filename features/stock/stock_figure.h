#pragma once

#include "shared/v_abstract_button.h"

#include <QString>

namespace tesmaro {

// A key figure of the stock tab: an upper-cased label over the value in large figures. An alert
// figure has a danger-coloured dot before its label and its value in that colour; a selected one
// (a filter that is on) has an accent frame of 1.5 px. A figure without an action does not react.
class StockFigure : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 84;
    static constexpr int kPadding = 14;
    static constexpr int kRadius = 10;
    static constexpr double kSelectedBorder = 1.5;
    static constexpr double kDot = 6;
    static constexpr double kDotGap = 6;

    StockFigure(QString label, QString value, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return _label; }
    [[nodiscard]] const QString &value() const { return _value; }
    void setValue(const QString &value);
    [[nodiscard]] bool alert() const { return _alert; }
    void setAlert(bool alert);

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    QString _value;
    bool _alert = false;
};

} // namespace tesmaro
