#pragma once

#include "shared/v_icon.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace tesmaro {

class VButton;

// The placeholder of an empty list: an outlined icon box with an accent strip, a title, an
// optional short text and an optional button, centred.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title = {};
        std::optional<QString> body = {};
        VButton *action = nullptr; // the placeholder takes it
        VIcon icon = {};
    };

    static constexpr int kPadding = 48;
    static constexpr int kBox = 56;
    static constexpr int kBodyMaxWidth = 360;

    explicit EmptyState(Config config, QWidget *parent = nullptr);

private:
    class IconBox;
};

} // namespace tesmaro
