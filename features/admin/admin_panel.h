#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

// A titled card of the console: the title with an optional trailing button, and the content
// stretched to the card's width.
class AdminPanel : public QWidget {
    Q_OBJECT
public:
    // width 0: fills the row.
    AdminPanel(const QString &title, QWidget *child, int width = 0, QWidget *trailing = nullptr, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tesmaro
