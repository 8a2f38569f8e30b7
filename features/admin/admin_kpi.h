#pragma once

#include "shared/v_icon.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tesmaro {

// A figure tile of the console: icon and label, a large value and a sub line; tappable when
// `onTap` is given.
class AdminKpi : public QWidget {
    Q_OBJECT
public:
    struct Config {
        int width = 0; // 0: fills its row
        VIcon icon = {};
        QString label = {};
        QString value = {};
        QString sub = {};
        std::optional<QColor> colour = {};
        std::function<void()> onTap = {};
    };

    explicit AdminKpi(Config config, QWidget *parent = nullptr);
    [[nodiscard]] const Config &config() const { return _config; }
    [[nodiscard]] QSize sizeHint() const override { return {_config.width > 0 ? _config.width : 230, 118}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Config _config;
};

} // namespace tesmaro
