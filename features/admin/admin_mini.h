#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

// A small figure of the console: a label over its value on a sunken box at least 128 wide.
class AdminMini : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 128;

    AdminMini(const QString &label, const QString &value, QWidget *parent = nullptr);

    [[nodiscard]] const QString &value() const { return _value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _value;
};

} // namespace tesmaro
