#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

// One figure of the dashboard: an upper-cased label (after an accent mark when marked), the
// value in large figures on one line that fades out when too long, and an optional line under it.
class FigureTile : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label = {};
        QString value = {};
        QString line = {}; // empty: none
        bool marked = false;
    };

    static constexpr int kWidth = 230;
    static constexpr int kHeight = 118;
    static constexpr int kPadding = 16;
    static constexpr int kRadius = 10;
    static constexpr int kMark = 6;
    static constexpr int kFade = 28;

    explicit FigureTile(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const Config &config() const { return _config; }
    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Config _config;
};

} // namespace tesmaro
