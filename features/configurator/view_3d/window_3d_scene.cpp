/*
 * Turns a construction into a flat list of coloured quadrilaterals, from the shutter and
 * extensions through frame and dividers to sashes, adapters, fills and handles. One W3dBuilder
 * appends them to the list and passes each corner through the move of the leaf last given to it.
 * The fixed parts are therefore added before the first moveWith, and each later loop sets its leaf
 * before adding anything. Corner order matters throughout: the cross product of a face's first two
 * edges has to point out of the solid, as that is how the back faces are found when drawing.
 */
#include "features/configurator/view_3d/window_3d_scene.h"

#include "engine/construction.h"

#include <algorithm>
#include <initializer_list>

namespace tesmaro {
namespace {

struct W3dXY {
    double x;
    double y;
};

// False also covers sliding, tilting and top-hung leaves, so a caller that cares about those has
// to sort them out first.
bool w3dHingeLeft(Opening opening) {
    return opening == Opening::turnLeft || opening == Opening::tiltTurnLeft || opening == Opening::doorInLeft ||
           opening == Opening::doorOutLeft;
}

bool w3dOutward(Opening opening) { return opening == Opening::doorOutLeft || opening == Opening::doorOutRight; }

// Adds the faces of boxes, bars and rings, each corner passed through the current sash's move.
class W3dBuilder {
public:
    W3dBuilder(std::vector<Window3DFace> &faces, QColor in, QColor out) : _faces(faces), _in(in), _out(out) {}

    // Stays in force until the next call. Only the pointer is kept, so the layout has to outlive
    // the faces added under it.
    void moveWith(const LeafLayout *layout, double open) {
        _layout = layout;
        _open = open;
    }

    // A cuboid: the outer face (z0) in `out`, the five others in `in`.
    void box(double x0, double y0, double z0, double x1, double y1, double z1, QColor in, QColor out,
             int layer = 0) {
        // Stored data may give a negative size; the solid is the same, and its faces must still face out.
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
        if (z1 < z0) std::swap(z0, z1);
        const Window3DPoint c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                    {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
        // Corner indices of the six faces, wound so that the normals point outwards. Face 0 is the
        // room side: 4 to 5 runs along +x and 5 to 6 along +y, whose cross product is +z. Face 1
        // is the outer side, the one that takes `out`.
        static constexpr int order[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {0, 1, 5, 4},
                                            {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
        for (int f = 0; f < 6; ++f) {
            add({c[order[f][0]], c[order[f][1]], c[order[f][2]], c[order[f][3]]}, f == 1 ? out : in, layer);
        }
    }

    void box(double x0, double y0, double z0, double x1, double y1, double z1) { box(x0, y0, z0, x1, y1, z1, _in, _out); }

    // A quadrilateral of the frame plane (corners clockwise as seen from the room) extruded from
    // zA (outer) to zB (inner), with side walls only on the listed edges.
    void bar(const std::array<W3dXY, 4> &q, std::initializer_list<int> walls, double zA, double zB) {
        const auto at = [&](int i, double z) { return Window3DPoint{q[i].x, q[i].y, z}; };
        add({at(0, zB), at(1, zB), at(2, zB), at(3, zB)}, _in);
        add({at(1, zA), at(0, zA), at(3, zA), at(2, zA)}, _out);
        // Wall e stands on the edge from corner e to the next one, with edge 3 wrapping round to
        // corner 0. Walls left out are those that meet a neighbouring bar and would be hidden
        // inside the solid.
        for (const int e : walls) {
            const int n = (e + 1) % 4;
            add({at(e, zA), at(n, zA), at(n, zB), at(e, zB)}, _in);
        }
    }

    // Four bars between an outer and an inner rectangle, mitred at the corners; with
    // `squareBottom` the side bars run down to the outer bottom edge (a threshold).
    void ring(const Box &o, const Box &i, double zA, double zB, bool squareBottom) {
        const W3dXY o0{o.x, o.y}, o1{o.right(), o.y}, o2{o.right(), o.bottom()}, o3{o.x, o.bottom()};
        const W3dXY i0{i.x, i.y}, i1{i.right(), i.y}, i2{i.right(), i.bottom()}, i3{i.x, i.bottom()};
        // The top bar has walls on its outer edge (0) and inner edge (2); edges 1 and 3 are the
        // mitres.
        bar({o0, o1, i1, i0}, {0, 2}, zA, zB);
        if (squareBottom) {
            // The side bars now end square at the bottom, so they get a wall there too, and the
            // bottom bar fits between them from i3.x to i2.x.
            bar({o0, i0, W3dXY{i0.x, o3.y}, o3}, {1, 2, 3}, zA, zB);
            bar({i1, o1, o2, W3dXY{i1.x, o2.y}}, {1, 2, 3}, zA, zB);
            bar({i3, i2, W3dXY{i2.x, o2.y}, W3dXY{i3.x, o3.y}}, {0, 2}, zA, zB);
        } else {
            bar({i1, o1, o2, i2}, {1, 3}, zA, zB);
            bar({i3, i2, o2, o3}, {0, 2}, zA, zB);
            bar({o0, i0, i3, o3}, {1, 3}, zA, zB);
        }
    }

    // One flat face over a rectangle at depth z, facing the room.
    void pane(const Box &b, double z, QColor color, bool translucent, bool twoSided) {
        add({Window3DPoint{b.x, b.y, z}, {b.right(), b.y, z}, {b.right(), b.bottom(), z}, {b.x, b.bottom(), z}},
            color, 0, translucent, twoSided);
    }

private:
    void add(std::array<Window3DPoint, 4> points, QColor color, int layer = 0, bool translucent = false,
             bool twoSided = false) {
        // The move is applied before the face is stored, so the list holds final model positions
        // and nothing later needs to know the leaf.
        if (_layout != nullptr) {
            for (auto &p : points) p = Window3DScene::moved(*_layout, _open, p);
        }
        _faces.push_back(Window3DFace{points, color, translucent, twoSided, layer});
    }

    std::vector<Window3DFace> &_faces;
    QColor _in;
    QColor _out;
    const LeafLayout *_layout = nullptr;
    double _open = 0;
};

} // namespace

Window3DPoint Window3DScene::moved(const LeafLayout &layout, double open, const Window3DPoint &p) {
    // The test for 0 is needed for sliding sashes above all: their step in depth doesn't depend on
    // the amount, so a closed one would otherwise stand 38.5 mm too far into the room.
    if (!layout.sash || open == 0) {
        return p;
    }
    const Box &sash = *layout.sash;
    const Opening opening = layout.leaf->opening();
    switch (opening) {
    // Turns about the bottom edge at the room side. Points above the pivot have negative y, so the
    // negative angle brings them towards the room: fully open, a point 1000 mm up moves in by
    // about 218 mm.
    case Opening::tilt: {
        const Window3DPoint pivot{0, sash.bottom(), kFrameDepth};
        return pivot + (p - pivot).rotX(-0.22 * open);
    }
    // Turns about the top edge at the outer side. Points below have positive y, so here the
    // negative angle swings them outwards, by about 343 mm for 1000 mm of height when fully open.
    case Opening::topHung: {
        const Window3DPoint pivot{0, sash.y, 0};
        return pivot + (p - pivot).rotX(-0.35 * open);
    }
    case Opening::slideLeft:
    case Opening::slideRight: {
        // A sash 1000 mm wide that is half open has moved 410 mm sideways.
        const double along = (opening == Opening::slideLeft ? -0.82 : 0.82) * sash.w * open;
        // The sash steps onto its own track at once, then slides.
        return p + Window3DPoint{along, 0, kSlideDepth};
    }
    default: {
        const bool left = w3dHingeLeft(opening);
        const bool out = w3dOutward(opening);
        const Window3DPoint pivot{left ? sash.x : sash.right(), 0, out ? 0.0 : kFrameDepth};
        // Fully open is 1.05 radians, about 60 degrees. A left-hinged sash reaches from its pivot
        // towards +x and needs a negative angle to come into the room; a right-hinged one reaches
        // the other way, which flips the sign, and opening outwards flips it again.
        const double angle = (left ? -1.0 : 1.0) * (out ? -1.0 : 1.0) * 1.05 * open;
        return pivot + (p - pivot).rotY(angle);
    }
    }
}

std::vector<Window3DFace> Window3DScene::build(const Construction &construction, const Window3DSceneColors &colors,
                                               const Window3DPaneLooks *paneLooks, double open) {
    const Design &design = construction.design();
    const SystemGeometry &geometry = construction.geometry();
    const double w = design.width();
    const double h = design.height();
    const double eB = design.extBottom();
    const double eT = design.extTop();
    const double eL = design.extLeft();
    const double eR = design.extRight();
    const bool shutterOnly = design.shutterOnly();

    std::vector<Window3DFace> faces;
    // Only an estimate: a leaf with sash, fill and handle takes 16 + 1 + 6 faces. Going beyond it
    // is harmless, as the builder refers to the vector and not to its elements.
    faces.reserve(32 + construction.leafLayouts().size() * 24 + construction.dividers().size() * 6);
    W3dBuilder b(faces, colors.in, colors.out);

    if (shutterOnly) {
        // At most 33 slats, whatever the height.
        const double pitch = std::max(h / 32, 55.0);
        // The half millimetre keeps rounding from adding a sliver at the end. At h = 1000 the
        // pitch is 55, giving 19 slats, the last cut to 990..1000; at h = 2000 it is 62.5, giving
        // exactly 32.
        for (int i = 0; i * pitch < h - 0.5; ++i) {
            const double g = i * pitch;
            b.box(kShutterRail, g, 14, w - kShutterRail, std::min(g + pitch, h), 26.6, colors.shutter, colors.shutter);
        }
        // Layer 1 puts the rails after the slats whatever their depth, since the slats lie within
        // the rails' own depth range.
        b.box(0, 0, 0, kShutterRail, h, 42, colors.shutter, colors.shutter, 1);
        b.box(w - kShutterRail, 0, 0, w, h, 42, colors.shutter, colors.shutter, 1);
    }
    if (design.shutter()) {
        const double box = design.shutter()->box();
        // Sits on top of the upper extension; y grows downwards, so the box lies at negative y.
        b.box(0, -(box + eT), -63, w, -eT, kFrameDepth, colors.shutter, colors.shutter, shutterOnly ? 1 : 0);
    }
    if (eB > 0) b.box(0, h, 0, w, h + eB, kFrameDepth);
    if (eT > 0) b.box(0, -eT, 0, w, 0, kFrameDepth);
    // The side extensions take the corners: they run the full height including top and bottom
    // extensions, which span just 0..w.
    if (eL > 0) b.box(-eL, -eT, 0, 0, h + eB, kFrameDepth);
    if (eR > 0) b.box(w, -eT, 0, w + eR, h + eB, kFrameDepth);

    if (!shutterOnly) {
        const double bottom = design.threshold() ? geometry.thresholdFace : geometry.frameFace;
        const Box outer{0, 0, w, h};
        // For a 1000 by 2000 window with a frame face of 70 and a threshold face of 20, the
        // opening is 860 wide and 1910 high.
        const Box inner{geometry.frameFace, geometry.frameFace, w - 2 * geometry.frameFace,
                        h - geometry.frameFace - bottom};
        b.ring(outer, inner, 0, kFrameDepth, design.threshold());
    }
    for (const DividerLayout &divider : construction.dividers()) {
        const Box &r = divider.box;
        b.box(r.x, r.y, 0, r.right(), r.bottom(), kFrameDepth);
    }

    const double t = open;
    // Sashes, adapters, fills and handles get separate passes, so the list keeps them in that
    // order; the stable sort before drawing falls back on it for faces of equal layer and depth.
    for (const LeafLayout &layout : construction.leafLayouts()) {
        if (!layout.sash) continue;
        b.moveWith(&layout, t);
        b.ring(*layout.sash, layout.glass, kSashFrom, kSashTo, false);
    }
    for (const LeafLayout &layout : construction.leafLayouts()) {
        if (!layout.passive || !layout.sash) continue;
        const Box &sash = *layout.sash;
        b.moveWith(&layout, t);
        for (const Box &adapter : construction.adapterBoxes()) {
            // An adapter moves with the passive sash it overlaps sideways; merely touching edges
            // don't count, and height isn't compared.
            if (adapter.x < sash.right() && sash.x < adapter.right()) {
                b.box(adapter.x, adapter.y, kSashTo, adapter.right(), adapter.bottom(), kAdapterTo);
            }
        }
    }
    for (const LeafLayout &layout : construction.leafLayouts()) {
        // Set for leaves without a sash as well: moved() leaves their points alone, whereas
        // skipping the call would carry them along with the previous leaf.
        b.moveWith(&layout, t);
        const double z = layout.sash ? kGlassInSash : kGlassFixed;
        if (layout.leaf->fill() == Fill::panel) {
            b.pane(layout.glass, z, colors.panel, false, true);
        } else {
            QColor glass = kGlassColor;
            if (paneLooks != nullptr) {
                if (const auto look = paneLooks->find(layout.leaf->id()); look != paneLooks->end()) {
                    glass = QColor::fromRgba(look->second);
                }
            }
            b.pane(layout.glass, z, glass, true, false);
        }
    }
    for (const LeafLayout &layout : construction.leafLayouts()) {
        const Opening opening = layout.leaf->opening();
        if (!layout.sash || layout.passive || opening == Opening::tilt || opening == Opening::topHung) continue;
        const Box &sash = *layout.sash;
        // The handle goes in the middle of the sash profile opposite the hinge. Sliding leaves
        // count as not left-hinged, so theirs is on the left.
        const double cx = w3dHingeLeft(opening) ? sash.right() - geometry.sashFace / 2 : sash.x + geometry.sashFace / 2;
        const double cy = sash.y + sash.h / 2;
        b.moveWith(&layout, t);
        b.box(cx - kHandleWidth / 2, cy - kHandleHeight / 2, kSashTo, cx + kHandleWidth / 2, cy + kHandleHeight / 2,
              kHandleTo, kHandleColor, kHandleColor);
    }
    return faces;
}

} // namespace tesmaro
