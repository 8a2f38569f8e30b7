#pragma once

#include "features/production/order_material.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace tesmaro {

class VLabel;

// The strip over the stepper while the stock does not cover the order: how many articles are
// short, the first three by name, and "View" at the end. A tap anywhere on it calls onTap.
class ShortageBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNamed = 3;

    explicit ShortageBanner(std::function<void()> onTap, QWidget *parent = nullptr);

    // Refreshes the text in place.
    void setShortages(const std::vector<OrderMaterial::Shortage> &shortages);
    [[nodiscard]] QString text() const;

    [[nodiscard]] static QString textOf(const S &s, const std::vector<OrderMaterial::Shortage> &shortages);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onTap;
    VLabel *_text;
    VLabel *_view;
    std::vector<OrderMaterial::Shortage> _shortages;
};

} // namespace tesmaro
