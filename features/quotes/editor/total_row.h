#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

// A row of the quote totals: the label on the left in the secondary text colour, the amount on
// the right in the figure style.
class TotalRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    TotalRow(QString label, QString amount, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return _label; }
    [[nodiscard]] const QString &amount() const { return _amount; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    QString _amount;
};

} // namespace tesmaro
