#pragma once

#include "shared/v_abstract_button.h"

#include <QString>

#include <functional>

namespace tesmaro {

class S;

// The dashboard's banner while site measurements wait for a quote: a full-width strip in the
// accent tint with a ruler, the count's sentence and a chevron; a tap anywhere opens them.
// Hidden while the count is 0 (or not yet known). Its contents margins keep it off the page's
// edges.
class MeasurementsBanner : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kRadius = 10;
    static constexpr int kPaddingX = 16;
    static constexpr int kIcon = 18;

    explicit MeasurementsBanner(std::function<void()> onTap, QWidget *parent = nullptr);

    // Shows the banner for `count` waiting measurements; 0 hides it.
    void setCount(int count);
    [[nodiscard]] int count() const { return _count; }
    [[nodiscard]] const QString &text() const { return _text; }

    // "1 new site measurement is waiting for a quote." and its plural, in the language of `s`.
    [[nodiscard]] static QString textFor(const S &s, int count);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int _count = 0;
    QString _text;
};

} // namespace tesmaro
