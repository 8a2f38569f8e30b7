#pragma once

#include "shared/v_color_ref.h"
#include "shared/v_icon.h"
#include "shared/web_images.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace tesmaro {

// An image from a web address in a box with rounded corners, through the program's one loader
// (WebImages). Until it arrives, and for good when it cannot be had, the box shows its
// placeholder: the fill with the icon when there is no address, the plain fill when loading
// failed. With `widthFromImage` the box keeps its height and takes the image's width (a strip
// of photos); `placeholderWidth` is its width without an image.
class WebImageView : public QWidget {
    Q_OBJECT
public:
    enum class Face { placeholder, loading, image, failed };

    struct Config {
        QString address;
        QSize box;
        WebImages::Fit fit = WebImages::Fit::contain;
        double radius = 8;
        VColorRef fill = &VColors::sunken;
        VIcon icon = {};
        int iconSize = 18;
        VColorRef iconColor = &VColors::textMuted;
        bool widthFromImage = false;
        int placeholderWidth = 0;
    };

    explicit WebImageView(Config config, QWidget *parent = nullptr);

    // Shows another address; the same address keeps what is shown.
    void setAddress(const QString &address);
    [[nodiscard]] const QString &address() const { return _config.address; }
    [[nodiscard]] Face face() const { return _face; }
    [[nodiscard]] const QImage &image() const { return _image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void take(const QImage &image);
    void fitWidth();

    Config _config;
    Face _face = Face::placeholder;
    QImage _image;
    int _request = 0;
};

} // namespace tesmaro
