#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tesmaro {

class VAbstractButton;

// A row of choice chips of which one is chosen: each a label in a rounded pill, the chosen one
// tinted with the accent. A tap reports the tapped chip's value (also the chosen one's); the
// owner answers with setValue. The chips wrap onto further lines when narrow; they are children
// named "choice-" + value.
class VChoiceChips : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString value;
        QString label;
    };

    static constexpr int kHeight = 32;
    static constexpr int kPaddingX = 14;
    static constexpr int kGap = 8;

    VChoiceChips(std::vector<Option> options, QString value, std::function<void(const QString &)> onChanged,
                 QWidget *parent = nullptr);

    [[nodiscard]] const QString &value() const { return _value; }
    // Marks the chip of `value` as chosen, in place.
    void setValue(const QString &value);
    [[nodiscard]] int count() const { return static_cast<int>(_chips.size()); }
    [[nodiscard]] VAbstractButton *chip(int index) const;

private:
    std::vector<Option> _options;
    std::vector<VAbstractButton *> _chips;
    QString _value;
};

} // namespace tesmaro
