#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

class VLabel;

// An information note of the catalogue: an info icon and a wrapping text on the sunken fill.
class CatalogHint : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 6;
    static constexpr int kPadding = 12;
    static constexpr int kIcon = 15;
    static constexpr int kGap = 8;

    explicit CatalogHint(QString text, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VLabel *_label;
};

} // namespace tesmaro
