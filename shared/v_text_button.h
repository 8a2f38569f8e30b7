#pragma once

#include "core/v_text_style.h"
#include "shared/v_abstract_button.h"

#include <QColor>
#include <QString>

#include <functional>

namespace tesmaro {

// A caption that can be tapped, in a colour the owner decides (the colours of a banner, which
// may be changing), on an optional fill. Hovering lays a faint veil of the caption's colour.
class VTextButton : public VAbstractButton {
    Q_OBJECT
public:
    struct Config {
        QString label = {};
        std::function<void()> onPressed = {};
        std::function<QColor()> foreground = {}; // read at every paint
        QColor background = Qt::transparent;
        int height = 28;
    };

    static constexpr int kPaddingX = 10;
    static constexpr double kRadius = 6;
    static constexpr double kHoverVeil = 0.10;

    explicit VTextButton(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return _config.label; }
    void setLabel(const QString &label);

    [[nodiscard]] static const VTextStyle &captionStyle();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Config _config;
};

} // namespace tesmaro
