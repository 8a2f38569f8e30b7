// The reference of startup_bench: the least a Qt Widgets program does to put a painted window of
// the program's size on screen. It links Qt Widgets alone. The bench sees its pixels on the
// display, as it sees the program's, and ends it; like the program, it writes when it reached
// main and made its application, counted from TESMARO_STARTUP_ORIGIN_NS when the bench names it.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void mark(const char *what) {
    static const char *origin = std::getenv("TESMARO_STARTUP_ORIGIN_NS");
    if (origin == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ms = (static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec) -
                       static_cast<double>(std::strtoull(origin, nullptr, 10))) /
                      1e6;
    std::fprintf(stderr, "startup %8.1f %s\n", ms, what);
}

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xF4, 0xF2, 0xED)); }
};

} // namespace

int main(int argc, char **argv) {
    mark("main");
    QApplication application(argc, argv);
    mark("application made");
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(1280, 820);
    window.show();
    mark("window shown");
    return QApplication::exec();
}
