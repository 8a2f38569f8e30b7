#pragma once

#include "shared/v_segmented_base.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace tesmaro {

// A segmented switch over values of T: each option is a value and its label; the option equal
// to `value` is selected. A tap reports the tapped option's value, even when it is the selected
// one; the owner answers with setValue.
template <typename T>
class VSegmented : public VSegmentedBase {
public:
    using Option = std::pair<T, QString>;

    VSegmented(std::vector<Option> options, T value, std::function<void(T)> onChanged, QWidget *parent = nullptr)
        : VSegmentedBase(labelsOf(options), indexIn(options, value), parent), _options(std::move(options)),
          _value(std::move(value)), _onChanged(std::move(onChanged)) {}

    [[nodiscard]] const T &value() const { return _value; }
    void setValue(T value) {
        _value = std::move(value);
        setSelectedIndex(indexIn(_options, _value));
    }

protected:
    void tapped(int index) override {
        if (_onChanged && index >= 0 && index < static_cast<int>(_options.size())) {
            // A copy: the owner may rebuild this switch from the callback.
            const auto onChanged = _onChanged;
            onChanged(_options[static_cast<std::size_t>(index)].first);
        }
    }

private:
    [[nodiscard]] static QStringList labelsOf(const std::vector<Option> &options) {
        QStringList labels;
        for (const auto &option : options) {
            labels << option.second;
        }
        return labels;
    }
    [[nodiscard]] static int indexIn(const std::vector<Option> &options, const T &value) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].first == value) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<Option> _options;
    T _value;
    std::function<void(T)> _onChanged;
};

} // namespace tesmaro
