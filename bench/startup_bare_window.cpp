// The reference of startup_bench: the least a Qt Widgets program does to put a painted window of
// the program's size on screen. It links Qt Widgets alone and reports nothing itself: the bench
// sees its pixels on the display, as it sees the program's, and ends it.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xF4, 0xF2, 0xED)); }
};

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(1280, 820);
    window.show();
    return QApplication::exec();
}
