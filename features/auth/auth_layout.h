#pragma once

#include "core/animation.h"
#include "engine/construction.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;

namespace tesmaro {

// The two-pane frame of the sign-in and company set-up forms: from 980 px a hero pane with the
// brand, a welcome text, the window drawing and the guest entry beside the form; below, the
// logo over the form alone. The layout follows the window's width. The frame is built when the
// widget is first polished (before it is first shown), when the window it sits in has its size:
// built at once, a frame made outside its window would be built narrow and then again wide.
class AuthLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 980;
    static constexpr int kFormMaxWidth = 380;
    static constexpr int kFormMargin = 32;
    static constexpr int kHeroMargin = 48;
    static constexpr int kLogoHeight = 26;
    static constexpr int kCompactLogoInset = 24; // below 980 px, from the left and top edges

    // `onTryConfigurator` may be empty: the guest entry is then left out.
    AuthLayout(QWidget *child, std::function<void()> onTryConfigurator = {}, QWidget *parent = nullptr);

    // `transient` (an error text under the fields) counts nothing in the centring of the form:
    // the form then grows downwards when it appears instead of jumping up by half its height.
    void keepSteadyAbove(QWidget *transient);

    [[nodiscard]] bool wide() const { return _wide; }
    [[nodiscard]] QWidget *child() const { return _child; }
    // The hero construction, built once, the first time the drawing needs it: a frame that
    // starts narrow, and the first frame of a wide one, do not wait for it.
    [[nodiscard]] std::shared_ptr<const Construction> hero() const;
    // The drawing's progress, eased: 0 before the first wide frame, 1 once drawn.
    [[nodiscard]] double drawProgress() const;
    [[nodiscard]] bool animating() const { return _anim.has_value() && _anim->running(); }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layOut();
    void buildFrame();
    [[nodiscard]] int windowWidth() const;

    QPointer<QWidget> _child;
    QPointer<QWidget> _transient;
    std::function<void()> _onTryConfigurator;
    mutable std::shared_ptr<const Construction> _hero;
    std::optional<Animation> _anim;
    QWidget *_content = nullptr;
    bool _wide = false;
    bool _built = false;
};

} // namespace tesmaro
