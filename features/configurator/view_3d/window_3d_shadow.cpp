/*
 * Draws the shadow by painting a hard ellipse into a small image, blurring its alpha in two
 * one-dimensional passes and stretching the result over the target. Finished images are kept in a
 * short list ordered by last use, looked up by rounded size, opacity and sigma. Position isn't
 * part of the key, so a shadow that only moves is reused. A returned entry stays valid until later
 * lookups push it out of the list.
 */
#include "features/configurator/view_3d/window_3d_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tesmaro {
namespace {

// The normalised kernel of a normal blur, from -radius to radius.
std::vector<float> w3dKernel(double sigma, int radius) {
    std::vector<float> k(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double v = std::exp(-(i * i) / (2 * sigma * sigma));
        k[static_cast<std::size_t>(i + radius)] = static_cast<float>(v);
        sum += v;
    }
    // Weights that add up to 1 keep the inside of a large ellipse at its full alpha. Sigma has to
    // be above 0, or the middle weight becomes 0/0.
    for (auto &v : k) v = static_cast<float>(v / sum);
    return k;
}

// One pass of the blur along rows (step 1) or columns (step `width`) of `from` into `to`.
void w3dBlurPass(const std::vector<float> &from, std::vector<float> &to, int lines, int length, int lineStep,
                 int step, const std::vector<float> &kernel) {
    // `from` and `to` have to be different buffers, since each result reads neighbours that must
    // still be unblurred.
    const int radius = static_cast<int>(kernel.size() / 2);
    for (int line = 0; line < lines; ++line) {
        const int base = line * lineStep;
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            // Cuts the kernel off at the ends of the line; samples beyond count as transparent.
            const int lo = std::max(-radius, -i);
            const int hi = std::min(radius, length - 1 - i);
            for (int j = lo; j <= hi; ++j) {
                sum += from[static_cast<std::size_t>(base + (i + j) * step)] * kernel[static_cast<std::size_t>(j + radius)];
            }
            to[static_cast<std::size_t>(base + i * step)] = sum;
        }
    }
}

} // namespace

const Window3DShadow::Entry &Window3DShadow::entry(const QRectF &rect, double opacity, double sigma) {
    const int w = static_cast<int>(std::lround(rect.width()));
    const int h = static_cast<int>(std::lround(rect.height()));
    const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    // Sigma is compared in tenths of a pixel, so 12.0 and 12.04 share an image.
    const int sigmaKey = static_cast<int>(std::lround(sigma * 10));
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->w == w && it->h == h && it->alpha == alpha && it->sigma == sigmaKey) {
            // Splicing moves the node to the front without copying its image.
            _entries.splice(_entries.begin(), _entries, it);
            return _entries.front();
        }
    }

    const double small = sigma / kDownscale;
    // Three sigmas hold nearly the whole blur. Sigma 12 becomes 3 here, giving a radius of 9; a
    // 400 by 40 ellipse shrinks to 100 by 10 in an image of 118 by 28.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * small)));
    const double ew = static_cast<double>(w) / kDownscale;
    const double eh = static_cast<double>(h) / kDownscale;
    const int iw = static_cast<int>(std::ceil(ew)) + 2 * radius;
    const int ih = static_cast<int>(std::ceil(eh)) + 2 * radius;

    QImage image(iw, ih, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read and rewritten directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(radius, radius, ew, eh));
    }
    std::vector<float> a(static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih));
    for (int y = 0; y < ih; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < iw; ++x) a[static_cast<std::size_t>(y * iw + x)] = static_cast<float>(qAlpha(line[x]));
    }
    std::vector<float> b(a.size());
    const auto kernel = w3dKernel(small, radius);
    // Rows go from a to b, then columns from b back to a, so the result is in a.
    w3dBlurPass(a, b, ih, iw, iw, 1, kernel);
    w3dBlurPass(b, a, iw, ih, 1, iw, kernel);
    const float scale = static_cast<float>(alpha) / 255.0F;
    for (int y = 0; y < ih; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < iw; ++x) {
            const int value = std::clamp(static_cast<int>(std::lround(a[static_cast<std::size_t>(y * iw + x)] * scale)), 0, 255);
            line[x] = qRgba(0, 0, 0, value); // black, so premultiplied is the same
        }
    }

    ++_blurred;
    _entries.push_front(Entry{w, h, alpha, sigmaKey, std::move(image), static_cast<double>(radius * kDownscale)});
    // The new entry is at the front, so dropping the last one can't touch what is returned.
    if (_entries.size() > kKept) _entries.pop_back();
    return _entries.front();
}

void Window3DShadow::paint(QPainter &painter, const QRectF &rect, double opacity, double sigma) {
    // A shadow far larger than any screen comes only from nonsense sizes; it would cost memory for nothing.
    constexpr double limit = 16384;
    // Written as a negated comparison so that NaN sizes are turned away too.
    if (!(rect.width() > 0) || !(rect.height() > 0) || rect.width() > limit || rect.height() > limit) {
        return;
    }
    const Entry &e = entry(rect, opacity, sigma);
    // Shifting by the margin puts the ellipse back on `rect`: with a margin of 36, 118 small
    // pixels become 472, which is 400 plus 36 on either side.
    const QRectF target(rect.x() - e.margin, rect.y() - e.margin, e.image.width() * kDownscale,
                        e.image.height() * kDownscale);
    painter.save();
    // Without smoothing, the fourfold enlargement would show as blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, e.image);
    painter.restore();
}

} // namespace tesmaro
