#pragma once

#include "features/configurator/view_3d/window_3d_face.h"
#include "features/configurator/view_3d/window_3d_point.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tesmaro {

class Construction;
struct LeafLayout;

// Leaf id → glass tint (opaque ARGB), as the catalogue's glass looks give it.
using Window3DPaneLooks = std::map<std::string, std::uint32_t, std::less<>>;

// The colours the faces are built in, every one already decided.
struct Window3DSceneColors {
    QColor in;      // profiles seen from the room, and every side wall
    QColor out;     // the outer faces of profiles
    QColor shutter; // every face of the roller shutter
    QColor panel;   // panel fills
};

// The faces of one position in model space (millimetres, z from the frame's outer face towards
// the room), built afresh for every frame: shutter, extensions, frame, mullions and transoms,
// sashes with their adapter bars, glass or panels and handles, with each sash moved by how far
// the sashes are open.
class Window3DScene {
public:
    static constexpr QColor kProfileColor{0xF3, 0xF1, 0xEC};
    static constexpr QColor kGlassColor{0x9F, 0xC4, 0xCC};
    static constexpr QColor kHandleColor{0x2A, 0x2C, 0x30};

    static constexpr double kFrameDepth = 70;
    static constexpr double kSashFrom = 24.5;
    static constexpr double kSashTo = 78.4;
    static constexpr double kAdapterTo = 92.4;
    static constexpr double kHandleTo = 104.4;
    static constexpr double kGlassInSash = 50.4;
    static constexpr double kGlassFixed = 35;
    static constexpr double kShutterRail = 45;
    static constexpr double kHandleWidth = 18;
    static constexpr double kHandleHeight = 110;
    static constexpr double kSlideDepth = 38.5;

    // `open` is the eased opening amount, 0 (closed) to 1; `paneLooks` may be null.
    [[nodiscard]] static std::vector<Window3DFace> build(const Construction &construction,
                                                         const Window3DSceneColors &colors,
                                                         const Window3DPaneLooks *paneLooks, double open);

    // Where the point `p` of a leaf's sash goes when the sashes are open by `open`: turned about
    // the hinge, tilted, hung out or slid by the leaf's opening kind; unmoved for a leaf without a
    // sash and while `open` is 0.
    [[nodiscard]] static Window3DPoint moved(const LeafLayout &layout, double open, const Window3DPoint &p);
};

} // namespace tesmaro
