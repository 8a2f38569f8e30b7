#pragma once

#include <QWidget>

namespace tesmaro {

class VScrollArea;

// The content of the notification list: the header with "Mark all read" while something is
// unread, then the rows of `Push`'s items, newest first. It rebuilds on every change of `Push`,
// so live inserts and read marks show while it is open. Tapping a row closes the list and hands
// the notification to `Push`'s stream of opened notifications.
class NotificationList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 520;
    static constexpr int kLeft = 16;
    static constexpr int kTop = 72;
    static constexpr int kMargin = 16; // kept free on the right and at the bottom
    static constexpr double kRadius = 14;

    explicit NotificationList(QWidget *parent = nullptr);

    // Where the list goes in a window area.
    [[nodiscard]] static QRect placeIn(const QRect &area);

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    QWidget *_content = nullptr;
};

} // namespace tesmaro
