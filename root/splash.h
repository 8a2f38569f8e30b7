#pragma once

#include <QWidget>

namespace tesmaro {

// The page shown while something the screen choice needs is still loading: blank, with a small
// turning ring (18 × 18, stroke 1.5) in the muted text colour in the middle.
class Splash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRing = 18;
    static constexpr double kStroke = 1.5;

    explicit Splash(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tesmaro
