#pragma once

#include "core/animation.h"
#include "core/v_colors.h"
#include "shared/v_abstract_button.h"
#include "shared/v_icon.h"

#include <QString>

class QPainter;

#include <functional>

namespace tesmaro {

enum class VButtonKind { primary, accent, secondary, ghost };

// The button of every screen: a caption with an optional icon and key cap, in one of four kinds.
// Without an action, or while busy, it is disabled: drawn at half opacity, taking no taps.
class VButton : public VAbstractButton {
    Q_OBJECT
public:
    struct Config {
        QString label = {};
        std::function<void()> onPressed = {}; // none: disabled
        VButtonKind kind = VButtonKind::primary;
        VIcon icon = {};
        QString shortcut = {}; // shown as a key cap after the caption; binds no key
        bool busy = false;
        bool expand = false; // the button takes the full width it is given
        int height = 36;
    };

    // Colours of a button in one state.
    struct Look {
        QColor background;
        QColor foreground; // caption, icon and spinner
        QColor border;
    };

    static constexpr int kPaddingX = 14;
    static constexpr int kGap = 8;
    static constexpr int kIconSize = 16;
    static constexpr int kSpinnerSize = 14;
    static constexpr int kColourMs = 140;
    static constexpr int kPressMs = 80;

    explicit VButton(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return _config.label; }
    [[nodiscard]] VButtonKind kind() const { return _config.kind; }
    [[nodiscard]] bool busy() const { return _config.busy; }
    [[nodiscard]] bool enabled() const { return state().enabled; }

    // What a rebuild of the owner changes: the caption, the busy flag and the action.
    void setLabel(const QString &label);
    void setBusy(bool busy);
    void setOnPressed(std::function<void()> onPressed);

    // The resting and the hovered look of `kind` in `palette`; a disabled button has one look.
    [[nodiscard]] static Look restLook(VButtonKind kind, const VColors &palette, bool enabled);
    [[nodiscard]] static Look hoverLook(VButtonKind kind, const VColors &palette, bool enabled);
    // What a button shows, for a button drawn inside another control (a row of a long table).
    struct Face {
        QString label = {};
        VIcon icon = {};
        VButtonKind kind = VButtonKind::ghost;
        bool busy = false;
        QString shortcut = {};
    };
    // The width a face needs, padding included.
    [[nodiscard]] static double faceWidth(const Face &face);
    // Paints a face into `box` in `look`: half opacity unless enabled, the focus ring when asked.
    static void paintFace(QPainter &painter, const QRectF &box, const Face &face, const Look &look, bool enabled,
                          bool focusRing);

    // The look drawn now: between rest and hover as the hover animation stands.
    [[nodiscard]] Look currentLook() const;
    // The scale drawn now: 0.98 while pressed.
    [[nodiscard]] double currentScale() const { return _press.value(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyEnabled();
    [[nodiscard]] Face face() const;

    Config _config;
    Animation _hover; // 0 resting .. 1 hovered
    Animation _press; // 1 .. 0.98
};

} // namespace tesmaro
