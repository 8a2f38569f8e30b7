#include "root/startup_trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace tesmaro {
namespace {

bool flagSet(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Milliseconds since boot at which the process began: the moment its launcher took on the
// boot-time clock when it names one (TESMARO_STARTUP_ORIGIN_NS, as a measurement does), else the
// kernel's start time of the process, which counts in clock ticks (10 ms).
double processStartMs() {
    if (const char *origin = std::getenv("TESMARO_STARTUP_ORIGIN_NS"); origin != nullptr && *origin != '\0') {
        char *end = nullptr;
        const unsigned long long ns = std::strtoull(origin, &end, 10);
        if (end != nullptr && *end == '\0') return static_cast<double>(ns) / 1e6;
    }
    std::FILE *stat = std::fopen("/proc/self/stat", "r");
    if (stat == nullptr) {
        return -1;
    }
    char buffer[1024] = {};
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[read] = '\0';
    // Field 22 (starttime) follows the command name in parentheses, which may hold blanks.
    const char *rest = std::strrchr(buffer, ')');
    if (rest == nullptr) {
        return -1;
    }
    unsigned long long start = 0;
    int field = 2;
    for (const char *p = rest + 1; *p != '\0' && field < 22; ++p) {
        if (*p == ' ') {
            ++field;
            if (field == 22) {
                start = std::strtoull(p + 1, nullptr, 10);
            }
        }
    }
    return 1000.0 * static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double nowSinceBootMs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

// Waits for the first paint of one widget; the backing store is flushed right after the paint
// events of an update, so the mark goes out from the event loop once that is over.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget *watched, const char *screen, bool first = true)
        : QObject(watched), _screen(screen), _first(first) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            const char *screen = _screen;
            if (_first) {
                QTimer::singleShot(0, qApp, [screen] { StartupTrace::firstFrame(screen); });
            } else {
                QTimer::singleShot(0, qApp, [screen] { StartupTrace::mark(screen); });
            }
            deleteLater();
        }
        return false;
    }

private:
    const char *_screen;
    bool _first;
};

} // namespace

bool StartupTrace::enabled() {
    static const bool on = flagSet("TESMARO_STARTUP_TRACE");
    return on;
}

bool StartupTrace::quitAfterFirstFrame() {
    static const bool quit = flagSet("TESMARO_STARTUP_QUIT");
    return quit;
}

void StartupTrace::mark(const char *what) {
    if (!enabled()) {
        return;
    }
    static const double start = processStartMs();
    std::fprintf(stderr, "startup %8.1f %s\n", start >= 0 ? nowSinceBootMs() - start : -1.0, what);
    std::fflush(stderr);
}

void StartupTrace::firstFrame(const char *screen) {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    if (enabled()) {
        std::fprintf(stderr, "startup first frame: %s\n", screen);
        mark("first frame");
    }
    if (quitAfterFirstFrame()) {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    }
}

} // namespace tesmaro

namespace tesmaro {

void StartupTrace::watchFirstPaint(QWidget *w, const char *screen) {
    static bool watching = false;
    if (watching || w == nullptr || (!enabled() && !quitAfterFirstFrame())) {
        return;
    }
    watching = true;
    new FirstPaintWatch(w, screen);
}

} // namespace tesmaro

namespace tesmaro {

void StartupTrace::watchPaint(QWidget *w, const char *what) {
    if (w == nullptr || !enabled()) {
        return;
    }
    new FirstPaintWatch(w, what, false);
}

} // namespace tesmaro
