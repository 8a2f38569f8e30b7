#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

// One stage of the orders list's row of tiles: how many orders stand in it, over the stage's
// name. It only informs; a press does nothing.
class StageTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 76;
    static constexpr int kPadding = 12;
    static constexpr int kRadius = 10;

    // `done`: the last stage, whose orders need nobody's eye.
    StageTile(QString label, int count, bool done, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return _label; }
    [[nodiscard]] int count() const { return _count; }
    // Accent (half strength) while orders wait in the stage, else the plain line.
    [[nodiscard]] bool highlighted() const { return _count > 0 && !_done; }

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    int _count;
    bool _done;
};

} // namespace tesmaro
