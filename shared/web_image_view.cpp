/*
 * Shows an image fetched by address inside a rounded box, with a plain fill while there is none.
 * start() picks the face and sends the request, take() receives the answer, and paintEvent() draws
 * by _face. A request number ties an answer to the latest start(), so a late image for a former
 * address is dropped.
 */
#include "shared/web_image_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tesmaro {

WebImageView::WebImageView(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    if (_config.widthFromImage) {
        setFixedSize(std::max(1, _config.placeholderWidth), _config.box.height());
    } else {
        setFixedSize(_config.box);
    }
    start();
}

void WebImageView::setAddress(const QString &address) {
    if (address == _config.address) return;
    _config.address = address;
    _image = QImage();
    start();
}

void WebImageView::start() {
    // Counted up even for an empty address, so that an answer still under way cannot replace the
    // placeholder.
    const int request = ++_request;
    if (_config.address.isEmpty()) {
        _face = Face::placeholder;
        fitWidth();
        update();
        return;
    }
    _face = Face::loading;
    const double ratio = std::max(1.0, devicePixelRatioF());
    // The image is asked for in device pixels, rounded up: 50 at a ratio of 1.25 gives 63.
    const QSize box(int(std::ceil(_config.box.width() * ratio)), int(std::ceil(_config.box.height() * ratio)));
    WebImages::instance().request(_config.address, box, _config.fit, this, [this, request](const QImage &image) {
        if (request == _request) take(image);
    });
    update();
}

void WebImageView::take(const QImage &image) {
    _image = image;
    _face = image.isNull() ? Face::failed : Face::image;
    fitWidth();
    update();
}

void WebImageView::fitWidth() {
    if (!_config.widthFromImage) return;
    int width = std::max(1, _config.placeholderWidth);
    if (!_image.isNull() && _image.height() > 0) {
        // In a box of 150x50, a 400x200 image gets a width of 100; one of 800x100 would get 400
        // and is held to 150.
        width = std::max(1, int(std::lround(double(_image.width()) * _config.box.height() / _image.height())));
        width = std::min(width, std::max(_config.box.width(), 1));
    }
    setFixedSize(width, _config.box.height());
}

void WebImageView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, _config.radius, _config.radius);
    painter.setClipPath(clip);
    painter.fillRect(box, _config.fill.resolve());
    if (_face == Face::image) {
        QSizeF size = _image.size();
        // In a 100x50 box a square image becomes 100x100 for cover, its overflow cut off by the
        // clip, and 50x50 otherwise.
        size.scale(box.size(), _config.fit == WebImages::Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, _image);
        return;
    }
    if (_face == Face::placeholder && !_config.icon.isNull()) {
        _config.icon.paint(painter, box, _config.iconSize, _config.iconColor.resolve());
    }
}

} // namespace tesmaro
