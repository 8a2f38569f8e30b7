#pragma once

#include "shared/v_field_box.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <concepts>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tesmaro {

// One entry of a side panel drop-down as it is drawn: its text and an optional colour swatch.
struct PanelSelectItem {
    QString label;
    std::optional<QColor> swatch;
};

// The drawing and the list of a side panel drop-down, by position; PanelSelect adds the values.
// A field with a floating caption shows the current entry and an 18 px chevron; a tap (or Space,
// Enter, Down) opens the list under it on the surface colour, at most 420 px high, scrolling
// beyond that. Rows start with the swatch when there is one; their text takes at most 2 lines in
// 48 px rows, or, multi-line, at most 4 lines in the smaller text with rows as tall as they need.
// Rows are named "item-0", "item-1", …; a tap outside or Escape picks nothing.
class PanelSelectBase : public VFieldBox {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 48;
    static constexpr int kMenuMaxHeight = 420;
    static constexpr double kMenuRadius = 10;
    static constexpr int kRowPaddingX = 16;
    static constexpr int kMultilinePaddingY = 6;
    static constexpr int kSwatch = 12;
    static constexpr int kSwatchGap = 8;
    static constexpr int kChevron = 18;
    static constexpr int kLines = 2;
    static constexpr int kMultilineLines = 4;

    [[nodiscard]] bool multiline() const { return _multiline; }
    [[nodiscard]] bool menuOpen() const { return _menuOpen; }
    [[nodiscard]] const std::vector<PanelSelectItem> &drawnItems() const { return _items; }
    [[nodiscard]] int currentIndex() const { return _current; }
    // What the closed field shows.
    [[nodiscard]] const PanelSelectItem &shown() const { return _shown; }

    // Opens the list (what a tap does) and reports the pick, if any.
    QCoro::Task<> openMenu();

protected:
    PanelSelectBase(QString label, bool multiline, QWidget *parent);

    void setDrawn(std::vector<PanelSelectItem> items, int current, PanelSelectItem shown);
    // A row was picked.
    virtual void picked(int index) = 0;

    void paintEvent(QPaintEvent *event) override;
    void activate() override;
    [[nodiscard]] bool opensOnKey(int key) const override;

private:
    bool _multiline;
    bool _menuOpen = false;
    std::vector<PanelSelectItem> _items;
    int _current = -1;
    PanelSelectItem _shown;
};

// A labelled drop-down of the configurator's side panel over items of T: it shows `value`,
// lists `items` by `labelOf` (with `swatchOf`'s colour before each when given) and reports a
// picked item through `onChanged`; the owner answers with setValue.
template <typename T>
class PanelSelect : public PanelSelectBase {
public:
    struct Config {
        QString label;
        T value;
        std::vector<T> items;
        std::function<QString(const T &)> labelOf;
        std::function<QColor(const T &)> swatchOf = {};
        std::function<void(const T &)> onChanged = {};
        bool multiline = false;
        // Whether two items are the same entry; none: == when T has it, else equal texts.
        std::function<bool(const T &, const T &)> same = {};
    };

    explicit PanelSelect(Config config, QWidget *parent = nullptr)
        : PanelSelectBase(config.label, config.multiline, parent), _config(std::move(config)) {
        redraw();
    }

    [[nodiscard]] const T &value() const { return _config.value; }
    [[nodiscard]] const std::vector<T> &items() const { return _config.items; }

    void setValue(T value) {
        _config.value = std::move(value);
        redraw();
    }
    void setItems(std::vector<T> items) {
        _config.items = std::move(items);
        redraw();
    }

protected:
    void picked(int index) override {
        if (index < 0 || index >= static_cast<int>(_config.items.size()) || !_config.onChanged) {
            return;
        }
        // Copies: the owner may rebuild or drop this select from the callback.
        const auto onChanged = _config.onChanged;
        const T item = _config.items[static_cast<std::size_t>(index)];
        onChanged(item);
    }

private:
    [[nodiscard]] bool isSame(const T &a, const T &b) const {
        if (_config.same) {
            return _config.same(a, b);
        }
        if constexpr (std::equality_comparable<T>) {
            return a == b;
        } else {
            return _config.labelOf(a) == _config.labelOf(b);
        }
    }

    [[nodiscard]] PanelSelectItem drawn(const T &item) const {
        PanelSelectItem d{_config.labelOf ? _config.labelOf(item) : QString(), std::nullopt};
        if (_config.swatchOf) {
            d.swatch = _config.swatchOf(item);
        }
        return d;
    }

    void redraw() {
        std::vector<PanelSelectItem> items;
        items.reserve(_config.items.size());
        int current = -1;
        for (std::size_t i = 0; i < _config.items.size(); ++i) {
            items.push_back(drawn(_config.items[i]));
            if (current < 0 && isSame(_config.items[i], _config.value)) {
                current = static_cast<int>(i);
            }
        }
        setDrawn(std::move(items), current, drawn(_config.value));
    }

    Config _config;
};

} // namespace tesmaro
