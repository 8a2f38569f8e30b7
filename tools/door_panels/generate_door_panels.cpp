// Draws the 145 door panel pictures of the configurator, one JPEG per model code, and the
// resource file that lists them. Deterministic: a picture depends only on its code (family and
// number, and a random stream seeded from the code), so a rerun writes the same files.
//
//   AN-1 … AN-64 (no AN-6)  modern panels, mostly anthracite, some off-white: milled grooves,
//                           stainless inlays, glass strips and slots, pull bars
//   BA-01 … BA-64           modern panels in off-white, light grey, oak and white, with other
//                           motifs: milled grids, arcs, portholes, waves, chevrons, inlay frames
//   KL-1 … KL-18            classic raised fields in white, oak or mahogany; every third one
//                           with an arched glass top
//
// Usage: generate_door_panels <assets folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The motifs below mix these sizes with fixed pixel offsets tuned to a 300 by 700 face, so
// changing a size moves some parts and leaves others where they are.
constexpr int kWidth = 300;
constexpr int kHeight = 700;
constexpr int kQuality = 80;

// splitmix64 seeded by FNV-1a of the code: the same stream on every machine.
class Stream {
public:
    // Each byte is xored in and then multiplied, so the order of characters counts and AN-12 and
    // AN-21 get different streams. Reading the bytes as unsigned keeps the seed independent of
    // whether plain char is signed.
    explicit Stream(const std::string &code) {
        std::uint64_t h = 1469598103934665603ull;
        for (const unsigned char c : code) {
            h ^= c;
            h *= 1099511628211ull;
        }
        _state = h;
    }
    std::uint64_t next() {
        // The state only steps by a constant; the mixing works on a copy. Unsigned arithmetic
        // wraps by definition, so overflow is harmless here. Each call uses up one value, so an
        // extra draw anywhere shifts every later random choice in the same picture.
        std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 ≤ x < 1
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // Works with the bounds in either order, as in shade amounts from -0.22 to -0.08.
    double between(double a, double b) { return a + (b - a) * unit(); }
    // Both ends can come up: pick(20, 70) takes the remainder by 51 and gives 20 to 70. `b` must
    // not be below `a`, since b = a - 1 would divide by zero.
    int pick(int a, int b) { return a + static_cast<int>(next() % static_cast<std::uint64_t>(b - a + 1)); }

private:
    std::uint64_t _state;
};

QColor shade(const QColor &c, double f) {
    // f > 0 lightens toward white, f < 0 darkens toward black.
    const auto mix = [f](int v) { return f >= 0 ? v + (255 - v) * f : v * (1 + f); };
    return QColor::fromRgbF(static_cast<float>(mix(c.red()) / 255), static_cast<float>(mix(c.green()) / 255),
                            static_cast<float>(mix(c.blue()) / 255));
}

const QColor kAnthracite(0x3A, 0x3F, 0x44);
const QColor kOffWhite(0xEC, 0xE9, 0xE2);
const QColor kLightGrey(0xC8, 0xCB, 0xCD);
const QColor kWhite(0xF5, 0xF4, 0xF0);
const QColor kOak(0xB0, 0x77, 0x3C);
const QColor kMahogany(0x6E, 0x35, 0x24);
// Used by the classic family alone, and deliberately equal to neither wood nor white there,
// because drawKl picks the texture and the knocker plate by comparing colours.
const QColor kCream(0xE8, 0xE0, 0xCC);

// The panel's face: a soft vertical light, and brushed or wooden texture.
void surface(QPainter &p, const QColor &base, bool wood, Stream &rng) {
    // The gradient runs from corner to corner, so the top left is brightest, in line with the
    // raised fields, which are lit from the same corner.
    QLinearGradient light(0, 0, kWidth, kHeight);
    light.setColorAt(0, shade(base, 0.06));
    light.setColorAt(0.55, base);
    light.setColorAt(1, shade(base, -0.08));
    p.fillRect(QRect(0, 0, kWidth, kHeight), light);
    // The two textures use up different amounts of the stream, 46 times 5 values for wood and 26
    // times 2 otherwise. Switching a panel between them therefore also changes the random measures
    // of its motif.
    if (wood) {
        // Grain: long wavy lines a little darker than the wood.
        for (int i = 0; i < 46; ++i) {
            // Starting up to 10 pixels outside the face lets grain waver in and out at the edges
            // instead of stopping short of them.
            const double x0 = rng.between(-10, kWidth + 10);
            const double amp = rng.between(1.5, 6);
            const double phase = rng.between(0, 6.28);
            QPainterPath grain;
            grain.moveTo(x0, 0);
            // Dividing by 90 gives a wave about 565 pixels long, so a line bends a little more
            // than once over the height; a point every 20 pixels is enough for so flat a curve.
            for (int y = 0; y <= kHeight; y += 20) grain.lineTo(x0 + amp * std::sin(phase + y / 90.0), y);
            p.setPen(QPen(shade(base, rng.between(-0.22, -0.08)), rng.between(0.6, 1.8)));
            p.setBrush(Qt::NoBrush);
            p.drawPath(grain);
        }
    } else {
        for (int i = 0; i < 26; ++i) {
            const double x = rng.between(0, kWidth);
            QColor c = shade(base, rng.between(-0.05, 0.05));
            c.setAlphaF(0.5f);
            p.setPen(QPen(c, 1));
            p.drawLine(QPointF(x, 0), QPointF(x, kHeight));
        }
    }
    // A narrow bevel round the edge.
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its line, so 3 pixels wide at an inset of 1.5 fills exactly the outer 3
    // pixels. The light line at 4 then sits just inside it.
    p.setPen(QPen(shade(base, -0.25), 3));
    p.drawRect(QRectF(1.5, 1.5, kWidth - 3, kHeight - 3));
    p.setPen(QPen(shade(base, 0.18), 1));
    p.drawRect(QRectF(4, 4, kWidth - 8, kHeight - 8));
}

// A milled groove along a path: a dark cut with a light lip below it.
void groove(QPainter &p, const QPainterPath &path, const QColor &base, double width = 3.4) {
    // Without this, a closed path such as a frame or circle would be filled with whatever brush
    // the previous shape left behind.
    p.setBrush(Qt::NoBrush);
    // The lip goes first and the cut over it, so only the part shifted right and down stays
    // visible. Swapping the two would lay the light line over the groove.
    p.setPen(QPen(shade(base, 0.38), width * 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path.translated(1.0, 1.8));
    p.setPen(QPen(shade(base, -0.5), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void grooveLine(QPainter &p, QPointF a, QPointF b, const QColor &base, double width = 3.4) {
    QPainterPath path(a);
    path.lineTo(b);
    groove(p, path, base, width);
}

// Satin glass behind a stainless rim.
void glass(QPainter &p, const QPainterPath &shape, Stream &rng) {
    // The gradient, the speckles and the highlight are all laid out on the bounding box, so any
    // closed shape can be passed; the clip below trims them to the shape.
    const QRectF r = shape.boundingRect();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0xD9, 0xE3, 0xE6));
    g.setColorAt(0.5, QColor(0xB6, 0xC7, 0xCD));
    g.setColorAt(1, QColor(0x93, 0xA8, 0xB0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(shape);
    // The clip has to end with this pair of save and restore, or everything painted later would
    // show only inside this pane.
    p.save();
    p.setClipPath(shape);
    // Frosting and one soft highlight.
    for (int i = 0; i < static_cast<int>(r.width() * r.height() / 90); ++i) {
        const QPointF at(rng.between(r.left(), r.right()), rng.between(r.top(), r.bottom()));
        p.fillRect(QRectF(at, QSizeF(1.2, 1.2)), QColor(255, 255, 255, rng.pick(20, 70)));
    }
    QLinearGradient shine(r.topLeft(), QPointF(r.left() + r.width() * 0.8, r.top() + r.height() * 0.35));
    shine.setColorAt(0, QColor(255, 255, 255, 0));
    shine.setColorAt(0.5, QColor(255, 255, 255, 70));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, shine);
    p.restore();
    // restore() brought back the glass gradient as the brush. Left in place, it would fill the
    // shape again while the rim is stroked and cover the frosting.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xB8, 0xBD, 0xC2), 3.2));
    p.drawPath(shape);
    // The same outline again with a thin pen puts a dark line down the middle of the wide rim,
    // which makes it look rounded.
    p.setPen(QPen(QColor(0x70, 0x76, 0x7C), 1));
    p.drawPath(shape);
}

void glassRect(QPainter &p, const QRectF &r, Stream &rng, double radius = 2) {
    // A radius of half the height turns a slot into a pill, as the slot motifs use it.
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    glass(p, path, rng);
}

// A brushed stainless bar set into the face.
void inlay(QPainter &p, const QPointF &a, const QPointF &b, double thickness) {
    const QLineF line(a, b);
    // The gradient has to run across the bar, so it is built on the normal, half the thickness to
    // each side. For a bar from (30, 160) to (270, 160), 6 thick, it runs from y = 163 up to 157.
    // Swapping the ends flips the shading, and the two points must differ for the normal to exist.
    const QLineF normal = line.normalVector().unitVector();
    const QPointF n(normal.dx() * thickness / 2, normal.dy() * thickness / 2);
    QLinearGradient g(a - n, a + n);
    g.setColorAt(0, QColor(0x9C, 0xA2, 0xA8));
    g.setColorAt(0.35, QColor(0xEE, 0xF0, 0xF2));
    g.setColorAt(0.7, QColor(0xB9, 0xBE, 0xC3));
    g.setColorAt(1, QColor(0x80, 0x86, 0x8C));
    // The bar is one thick line painted with the gradient as its pen. Flat caps end it exactly at
    // `a` and `b`.
    p.setPen(QPen(QBrush(g), thickness, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(line);
}

// A long stainless pull bar on two stand-offs.
void pullBar(QPainter &p, double x, double top, double bottom) {
    // `x` is the left edge of a bar 14 wide, so a caller centring it takes off 7. The shadow is
    // painted first, as it must lie under the bar, shifted right and down.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(x + 4, top + 6, 14, bottom - top), 7, 7);
    for (const double y : {top + 24, bottom - 24}) {
        p.setBrush(QColor(0x8E, 0x94, 0x9A));
        p.drawEllipse(QPointF(x + 7, y), 6, 6);
    }
    QLinearGradient g(x, 0, x + 14, 0);
    g.setColorAt(0, QColor(0x8A, 0x90, 0x96));
    g.setColorAt(0.4, QColor(0xF2, 0xF4, 0xF6));
    g.setColorAt(1, QColor(0x7A, 0x80, 0x86));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(x, top, 14, bottom - top), 7, 7);
}

// A classic raised field: a sloped bevel round a flat field, lit from the top left.
void raisedField(QPainter &p, const QRectF &r, const QColor &base, double bevel = 16) {
    // The bevel has to be less than half of either side, or the inner field turns inside out. The
    // caller keeps to this by tying it to the field's height.
    const QRectF in = r.adjusted(bevel, bevel, -bevel, -bevel);
    const auto quad = [&](QPointF a, QPointF b, QPointF c, QPointF d, double f) {
        QPainterPath q(a);
        q.lineTo(b);
        q.lineTo(c);
        q.lineTo(d);
        q.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(shade(base, f));
        p.drawPath(q);
    };
    // The four slopes meet along the corner diagonals. Top and left get positive amounts and catch
    // the light, bottom and right get negative ones; reversing the signs would make the field look
    // sunken.
    quad(r.topLeft(), r.topRight(), in.topRight(), in.topLeft(), 0.22);
    quad(r.topLeft(), in.topLeft(), in.bottomLeft(), r.bottomLeft(), 0.12);
    quad(r.bottomLeft(), in.bottomLeft(), in.bottomRight(), r.bottomRight(), -0.25);
    quad(r.topRight(), r.bottomRight(), in.bottomRight(), in.topRight(), -0.14);
    QLinearGradient face(in.topLeft(), in.bottomRight());
    face.setColorAt(0, shade(base, 0.05));
    face.setColorAt(1, shade(base, -0.05));
    // The pen is still off from the last slope, so this only fills the flat field; its outline
    // follows below.
    p.setBrush(face);
    p.drawRect(in);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(shade(base, -0.35), 1.2));
    p.drawRect(r);
    p.setPen(QPen(shade(base, -0.2), 0.8));
    p.drawRect(in);
}

QPainterPath archedShape(const QRectF &r, double rise) {
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + rise);
    // A quadratic curve reaches halfway to its control point, so placing that `rise` above the top
    // makes the crown just touch r.top(). With a top of 70 and a rise of 34, the shoulders are at
    // 104, the control point at 36 and the crown at 70.
    path.quadTo(QPointF(r.center().x(), r.top() - rise), QPointF(r.right(), r.top() + rise));
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// ---- AN: modern, mostly anthracite -------------------------------------------------------

void drawAn(QPainter &p, int n, Stream &rng) {
    // Numbers such as 3, 5, 10 and 17 come out off-white. The others vary the anthracite by the
    // remainder of three: 0 is slightly darker, 1 plain and 2 slightly lighter.
    const bool light = n % 5 == 0 || n % 7 == 3;
    const QColor base = light ? kOffWhite : shade(kAnthracite, (n % 3 - 1) * 0.03);
    surface(p, base, false, rng);
    const bool handleLeft = n % 2 == 0;
    // The middle of the pull bar, 62 pixels from the left edge on even numbers and from the right
    // on odd ones.
    const double side = handleLeft ? 62 : kWidth - 62;
    // AN-1 to AN-9 run through the nine motifs in order and AN-10 starts again.
    const int style = (n - 1) % 9;
    // Gives 3 to 7: AN-1 has 5, AN-10 has 3. It never drops below 3, which the divisions by count
    // - 1 below rely on.
    const int count = 3 + (n * 7) % 5;
    switch (style) {
    case 0: {  // horizontal grooves across the face
        const double top = rng.between(90, 170);
        const double step = rng.between(44, 70);
        for (int i = 0; i < count + 2; ++i) grooveLine(p, {14, top + i * step}, {kWidth - 14.0, top + i * step}, base);
        break;
    }
    case 1: {  // a tall glass strip by the lock side, a groove beside it
        const double w = rng.between(24, 40);
        // The strip stands on the side away from the pull bar: with the handle on the left its
        // right edge is at 220, otherwise its left edge is at 80.
        const double x = handleLeft ? kWidth - 80 - w : 80;
        glassRect(p, QRectF(x, 70, w, kHeight - 140), rng);
        grooveLine(p, {x - 18, 70}, {x - 18, kHeight - 70.0}, base);
        grooveLine(p, {x + w + 18, 70}, {x + w + 18, kHeight - 70.0}, base);
        break;
    }
    case 2: {  // a column of glass slots
        const double w = rng.between(110, 190);
        const double x = handleLeft ? kWidth - 40 - w : 40;
        const double h = rng.between(12, 22);
        const double top = rng.between(110, 180);
        // There are count + 1 slots, and the last starts one step above the lower margin. With a
        // top of 140 and a count of 5, the step is 70 and the slots start at 140, 210 and so on to
        // 490. Even the smallest step, 42.5, is more than the tallest slot.
        const double step = (kHeight - 2 * top) / (count + 1);
        for (int i = 0; i <= count; ++i) glassRect(p, QRectF(x, top + i * step, w, h), rng, h / 2);
        break;
    }
    case 3: {  // a diagonal stainless inlay over a glass triangle
        const double a = rng.between(120, 300);
        // `b` stays within 600, so the foot of the triangle, 40 lower, is still on the face.
        const double b = a + rng.between(160, 300);
        QPainterPath tri;
        tri.moveTo(40, a + 40);
        tri.lineTo(kWidth - 40, b + 40);
        tri.lineTo(40, b + 40);
        tri.closeSubpath();
        // Glass before steel: where the two come close, the inlay has to lie on top of the rim.
        glass(p, tri, rng);
        inlay(p, {10, a}, {kWidth - 10.0, b}, 8);
        break;
    }
    case 4: {  // vertical grooves
        const double left = rng.between(40, 90);
        // Dividing by count - 1 puts the first groove at `left` and the last at the same distance
        // from the right edge.
        const double step = (kWidth - 2 * left) / (count - 1);
        for (int i = 0; i < count; ++i) grooveLine(p, {left + i * step, 50}, {left + i * step, kHeight - 50.0}, base);
        break;
    }
    case 5: {  // a central glass strip crossed by stainless inlays
        glassRect(p, QRectF(kWidth / 2.0 - 16, 60, 32, kHeight - 120), rng);
        const double top = rng.between(160, 240);
        const double step = rng.between(60, 110);
        for (int i = 0; i < count - 1; ++i) inlay(p, {30, top + i * step}, {kWidth - 30.0, top + i * step}, 6);
        break;
    }
    case 6: {  // a glass window at the top, grooves below it
        const double h = rng.between(150, 240);
        glassRect(p, QRectF(48, 60, kWidth - 96, h), rng, 4);
        for (int i = 0; i < count; ++i) {
            // The spacing is drawn anew for each groove, so the gaps vary. A tall window with many
            // grooves can run out of room, and those from 660 down are left out: 60 + 240 + 60 + 6
            // * 55 is 690 and is skipped.
            const double y = 60 + h + 60 + i * rng.between(48, 60);
            if (y < kHeight - 40) grooveLine(p, {48, y}, {kWidth - 48.0, y}, base);
        }
        break;
    }
    case 7: {  // stainless inlays of different lengths
        for (int i = 0; i < count; ++i) {
            const double x = 40 + i * (kWidth - 80.0) / (count - 1);
            // The tops end by 260 and the bottoms start at 440, so every bar is at least about 180
            // long and they all share a middle band.
            const double top = rng.between(60, 260);
            const double bottom = rng.between(kHeight - 260, kHeight - 60.0);
            inlay(p, {x, top}, {x, bottom}, 5);
        }
        break;
    }
    default: {  // a milled frame round a square of glass
        const double inset = rng.between(30, 52);
        QPainterPath frame;
        frame.addRoundedRect(QRectF(inset, inset + 20, kWidth - 2 * inset, kHeight - 2 * inset - 40), 8, 8);
        groove(p, frame, base);
        const double s = rng.between(70, 120);
        glassRect(p, QRectF(kWidth / 2.0 - s / 2, rng.between(120, 240), s, s), rng, 3);
        break;
    }
    }
    // Panels that share a motif and colour differ in their stainless details.
    switch (n / 9 % 4) {
    // The quotient changes at multiples of nine: 1 to 8 get no extra, 9 to 17 this pair, 18 to 26
    // the cross bar, 27 to 35 the upright, and 36 starts over. So AN-1 and AN-10 share a motif but
    // not their details. The pair is 100 long, on the handle side.
    case 1:
        inlay(p, {handleLeft ? 24.0 : kWidth - 124.0, kHeight * 0.55}, {handleLeft ? 124.0 : kWidth - 24.0, kHeight * 0.55}, 5);
        inlay(p, {handleLeft ? 24.0 : kWidth - 124.0, kHeight * 0.55 + 16}, {handleLeft ? 124.0 : kWidth - 24.0, kHeight * 0.55 + 16}, 5);
        break;
    case 2: inlay(p, {8, kHeight / 3.0}, {kWidth - 8.0, kHeight / 3.0}, 6); break;
    // This upright keeps to the edge away from the handle, clear of the pull bar.
    case 3: inlay(p, {handleLeft ? kWidth - 22.0 : 22.0, 30}, {handleLeft ? kWidth - 22.0 : 22.0, kHeight - 30.0}, 4); break;
    default: break;
    }
    // Painted last because the bar and its shadow lie over whatever motif they cross.
    if (n % 3 == 0) pullBar(p, side - 7, 150, kHeight - 150);
}

// ---- BA: modern, light colours and oak ---------------------------------------------------

void drawBa(QPainter &p, int n, Stream &rng) {
    const QColor colours[] = {kOffWhite, kLightGrey, kOak, kWhite};
    // The texture test on the next line assumes that oak has index 2; reordering the colours means
    // changing it too.
    const QColor base = colours[n % 4];
    surface(p, base, n % 4 == 2, rng);
    // Since 5 and 9 share no factor, nine numbers in a row give nine different motifs: BA-01 has
    // motif 5, BA-02 motif 1, BA-03 motif 6. Combined with four colours, the pairs repeat after
    // 36.
    const int style = (n * 5) % 9;
    const int count = 2 + (n * 3) % 5;
    switch (style) {
    case 0: {  // a grid of milled rectangles
        const int rows = count + 1;
        const double gap = 24;
        // The gaps come off the height first, so 3 to 7 rows fill the space between the margins of
        // 50 exactly.
        const double h = (kHeight - 100 - gap * (rows - 1)) / rows;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 2; ++c) {
                QPainterPath box;
                // The extra c * 6 matches the 6 taken off the width: the columns cover 44 to 144
                // and 156 to 256, leaving equal side margins.
                box.addRoundedRect(QRectF(44 + c * (kWidth - 88) / 2.0 + c * 6, 50 + r * (h + gap),
                                          (kWidth - 88) / 2.0 - 6, h),
                                   4, 4);
                groove(p, box, base, 2.8);
            }
        }
        break;
    }
    case 1: {  // concentric arcs from one side
        // The centre is 40 pixels outside the face, left on odd numbers and right on even ones.
        // Whole circles are drawn and the image edge cuts them to arcs; the smallest radius, 120,
        // still reaches 80 pixels in.
        const QPointF centre(n % 2 ? -40 : kWidth + 40, rng.between(250, 450));
        for (int i = 0; i < count + 2; ++i) {
            const double radius = 120 + i * rng.between(34, 46);
            QPainterPath arc;
            arc.addEllipse(centre, radius, radius);
            groove(p, arc, base);
        }
        break;
    }
    case 2: {  // a ladder of grooves round a central glass strip
        glassRect(p, QRectF(kWidth / 2.0 - 20, 50, 40, kHeight - 100), rng);
        for (int i = 0; i < count + 3; ++i) {
            // Here count + 3 rungs are divided by count + 2, so they run from 90 to 610 inclusive.
            // Each stops 14 pixels short of the glass, whose half width is 20.
            const double y = 90 + i * (kHeight - 180.0) / (count + 2);
            grooveLine(p, {28, y}, {kWidth / 2.0 - 34, y}, base);
            grooveLine(p, {kWidth / 2.0 + 34, y}, {kWidth - 28.0, y}, base);
        }
        break;
    }
    case 3: {  // round portholes
        // This motif falls on BA-06, 15, 24 and so on in steps of nine, so n / 9 rises by one each
        // time and the holes go 1, 2, 3, 1.
        const int holes = 1 + (n / 9) % 3;
        const double radius = holes == 1 ? rng.between(60, 90) : rng.between(34, 48);
        for (int i = 0; i < holes; ++i) {
            QPainterPath hole;
            // The centres are a diameter plus 36 apart, leaving 36 between holes. Three of radius
            // 48 sit at 150, 282 and 414, which is why several holes use the smaller radii.
            hole.addEllipse(QPointF(kWidth / 2.0, 150 + i * (radius * 2 + 36)), radius, radius);
            glass(p, hole, rng);
        }
        break;
    }
    case 4: {  // waves
        const double amp = rng.between(10, 24);
        const double wave = rng.between(70, 130);
        for (int i = 0; i < count + 3; ++i) {
            const double y0 = 110 + i * (kHeight - 220.0) / (count + 2);
            QPainterPath line(QPointF(20, y0));
            // `wave` is the wavelength in pixels, so 70 to 130 gives about two to four waves
            // across. All lines share it and the amplitude, and so run parallel.
            for (int x = 20; x <= kWidth - 20; x += 6) line.lineTo(x, y0 + amp * std::sin(x / wave * 2 * std::numbers::pi));
            groove(p, line, base);
        }
        break;
    }
    case 5: {  // staggered glass slots
        for (int i = 0; i < count + 2; ++i) {
            // Even slots cover 120 to 240 and odd ones 60 to 180, so neighbours overlap sideways
            // by half their width.
            const double x = i % 2 ? 60 : 120;
            glassRect(p, QRectF(x, 90 + i * (kHeight - 180.0) / (count + 2), 120, 16), rng, 8);
        }
        break;
    }
    case 6: {  // a stainless inlay frame with a glass strip
        const double inset = rng.between(40, 60);
        const QRectF frame(inset, inset + 30, kWidth - 2 * inset, kHeight - 2 * inset - 60);
        inlay(p, frame.topLeft(), frame.topRight(), 5);
        inlay(p, frame.topRight(), frame.bottomRight(), 5);
        inlay(p, frame.bottomRight(), frame.bottomLeft(), 5);
        inlay(p, frame.bottomLeft(), frame.topLeft(), 5);
        glassRect(p, QRectF(frame.center().x() - 14, frame.top() + 40, 28, frame.height() - 80), rng);
        break;
    }
    case 7: {  // two glass strips
        const double w = rng.between(18, 30);
        glassRect(p, QRectF(70, 60, w, kHeight - 120), rng);
        // The second strip starts 60 to 160 lower and is 400 high, so it ends between 520 and 620,
        // within the face.
        glassRect(p, QRectF(kWidth - 70 - w, 60 + rng.between(60, 160), w, kHeight - 300), rng);
        break;
    }
    default: {  // chevrons
        for (int i = 0; i < count + 3; ++i) {
            const double y = 120 + i * (kHeight - 240.0) / (count + 2);
            QPainterPath v(QPointF(30, y));
            v.lineTo(kWidth / 2.0, y + rng.between(40, 70));
            v.lineTo(kWidth - 30.0, y);
            groove(p, v, base);
        }
        break;
    }
    }
    // Only the light grey panels have a bar. BA-01 has it at 36 and BA-05 at 250, which leaves the
    // same 36 on the right.
    if (n % 4 == 1) pullBar(p, n % 8 == 1 ? 36 : kWidth - 50, 170, kHeight - 170);
}

// ---- KL: classic raised fields -----------------------------------------------------------

void drawKl(QPainter &p, int n, Stream &rng) {
    const QColor colours[] = {kMahogany, kWhite, kOak};
    // Cream replaces oak on KL-5, 11 and 17. The arched doors have remainder 1 and are therefore
    // always white.
    const QColor base = n % 6 == 5 ? kCream : colours[n % 3];
    surface(p, base, base == kOak || base == kMahogany, rng);
    const bool arched = n % 3 == 1;
    const double m = 30;
    double top = m;
    if (arched) {
        const double h = rng.between(220, 290);
        const QRectF opening(m + 14, m + 40, kWidth - 2 * m - 28, h);
        // The moulding round the arch, then the glass and its muntins.
        QPainterPath mould = archedShape(opening.adjusted(-10, -10, 10, 10), 34);
        p.setPen(Qt::NoPen);
        p.setBrush(shade(base, -0.18));
        p.drawPath(mould);
        glass(p, archedShape(opening, 34), rng);
        // KL-1 and 4 have a plain pane, KL-7 and 10 an upright bar, KL-13 and 16 a full cross. The
        // bars come after the glass to lie on it.
        if (n >= 7) {
            p.setPen(QPen(shade(base, -0.1), 6));
            p.drawLine(QPointF(opening.center().x(), opening.top() - 8), QPointF(opening.center().x(), opening.bottom()));
            if (n >= 13) p.drawLine(QPointF(opening.left(), opening.center().y()), QPointF(opening.right(), opening.center().y()));
        }
        // The fields start below the arch. With the tallest opening, 290, that is at 390, leaving
        // 280 pixels down to the margin.
        top = opening.bottom() + 30;
    }
    const QRectF area(m, top, kWidth - 2 * m, kHeight - m - top);
    // Three numbers in a row share a layout, one in each remainder of three, so KL-1 to 18 show
    // every layout once with an arch and twice without.
    const int layout = (n - 1) / 3 % 6;
    std::vector<QRectF> fields;
    const double gap = 22;
    switch (layout) {
    case 0:  // two tall fields side by side, or one under the arch
        if (arched) {
            fields.push_back(area);
        } else {
            fields.push_back(QRectF(area.left(), area.top(), (area.width() - gap) / 2, area.height()));
            fields.push_back(QRectF(area.left() + (area.width() + gap) / 2, area.top(), (area.width() - gap) / 2,
                                    area.height()));
        }
        break;
    case 1: {  // one field over another
        const double h1 = area.height() * rng.between(0.3, 0.42);
        fields.push_back(QRectF(area.left(), area.top(), area.width(), h1));
        fields.push_back(QRectF(area.left(), area.top() + h1 + gap, area.width(), area.height() - h1 - gap));
        break;
    }
    case 2: {  // a grid of two columns
        // Under an arch there is less than half the height, so this layout and the bands use fewer
        // rows.
        const int rows = arched ? 2 : 3;
        const double h = (area.height() - gap * (rows - 1)) / rows;
        const double w = (area.width() - gap) / 2;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 2; ++c) fields.push_back(QRectF(area.left() + c * (w + gap), area.top() + r * (h + gap), w, h));
        break;
    }
    case 3: {  // stacked bands
        const int rows = arched ? 2 : 4;
        const double h = (area.height() - gap * (rows - 1)) / rows;
        for (int r = 0; r < rows; ++r) fields.push_back(QRectF(area.left(), area.top() + r * (h + gap), area.width(), h));
        break;
    }
    case 4: {  // a cross: a small field on top, two tall below
        const double h1 = area.height() * 0.22;
        fields.push_back(QRectF(area.left(), area.top(), area.width(), h1));
        const double w = (area.width() - gap) / 2;
        for (int c = 0; c < 2; ++c)
            fields.push_back(QRectF(area.left() + c * (w + gap), area.top() + h1 + gap, w, area.height() - h1 - gap));
        break;
    }
    default: {  // a square field in the middle between two bands
        const double h = area.height() * 0.24;
        fields.push_back(QRectF(area.left(), area.top(), area.width(), h));
        fields.push_back(QRectF(area.left(), area.top() + h + gap, area.width(), area.height() - 2 * (h + gap)));
        // Measured up from the bottom, which QRectF gives as top plus height, so the band ends
        // exactly on the margin and both gaps are 22.
        fields.push_back(QRectF(area.left(), area.bottom() - h, area.width(), h));
        break;
    }
    }
    // Low fields get a thinner bevel: the top field of KL-13 is at least 61.6 high, giving about
    // 10 instead of 18.
    for (const QRectF &field : fields) raisedField(p, field, base, std::min(18.0, field.height() / 6));
    // The knocker plate of some of the white doors.
    if (base == kWhite && n % 2 == 0) {
        p.setPen(QPen(QColor(0x8A, 0x6A, 0x2A), 2));
        p.setBrush(QColor(0xC9, 0xA2, 0x4C));
        p.drawEllipse(QPointF(kWidth / 2.0, top + 60), 16, 16);
    }
}

std::vector<std::string> codes() {
    std::vector<std::string> list;
    for (int n = 1; n <= 64; ++n)
        if (n != 6) list.push_back("AN-" + std::to_string(n));
    for (int n = 1; n <= 64; ++n) {
        char text[8];
        // Only this family pads its numbers. The text is the file name and also the random seed,
        // so another format would both rename and redraw the pictures.
        std::snprintf(text, sizeof text, "BA-%02d", n);
        list.push_back(text);
    }
    for (int n = 1; n <= 18; ++n) list.push_back("KL-" + std::to_string(n));
    return list;
}

QImage draw(const std::string &code) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Each picture has a stream of its own, so adding or dropping a code leaves the others
    // unchanged.
    Stream rng(code);
    const std::string family = code.substr(0, 2);
    // Expects two letters, a dash and a number; "BA-07" is read in base ten as 7.
    const int n = std::stoi(code.substr(3));
    if (family == "AN") drawAn(p, n, rng);
    else if (family == "BA") drawBa(p, n, rng);
    else drawKl(p, n, rng);
    // The painter must let go of the image before it is mirrored or handed back.
    p.end();
    // BA repeats its motifs and colours every 36 numbers; the second round is drawn mirrored.
    if (family == "BA" && n > 36) return image.mirrored(true, false);
    return image;
}

} // namespace

int main(int argc, char **argv) {
    // Takes Qt's own options, such as -platform offscreen, out of argc, so the count below sees
    // just the folder.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", argv[0]);
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    // Also creates the assets folder itself when needed, which the resource file opened next
    // depends on. An existing folder is no error.
    if (!assets.mkpath(QStringLiteral("door_panels"))) return 1;
    QFile qrc(assets.filePath(QStringLiteral("door_panels.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    QTextStream list(&qrc);
    list << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/assets\">\n";
    for (const auto &code : codes()) {
        // One relative name serves as the path on disk and as the entry in the list, because the
        // resource compiler looks files up relative to the .qrc. At run time the picture is
        // :/assets/door_panels/AN-1.jpg.
        const QString name = QStringLiteral("door_panels/%1.jpg").arg(QString::fromStdString(code));
        if (!draw(code).save(assets.filePath(name), "JPEG", kQuality)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(name));
            return 1;
        }
        // Listed only once the picture is saved, so no entry names a file that failed to be
        // written.
        list << "    <file>" << name << "</file>\n";
    }
    list << "  </qresource>\n</RCC>\n";
    return 0;
}
