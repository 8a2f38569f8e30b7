#pragma once

#include <QWidget>

namespace tesmaro {

// The product's mark at 24 px: the light or the dark drawing, after the palette in effect.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 24;

    explicit BrandMark(QWidget *parent = nullptr);

    // The resource of the mark for the light or the dark palette.
    [[nodiscard]] static QString resourceFor(bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tesmaro
