#pragma once

class QWidget;

namespace tesmaro {

// Marks of the way from launch to the first frame, written to the error output with the time
// since the process started when the environment variable TESMARO_STARTUP_TRACE is set (to
// anything but "0"); nothing otherwise. With TESMARO_STARTUP_QUIT set as well, the program ends
// once the first screen that is not a splash has been painted, so that a measurement can launch
// it again and again. A launcher that took the moment it started the process on the boot-time
// clock names it in TESMARO_STARTUP_ORIGIN_NS (nanoseconds), the trace's zero; else the zero is the
// kernel's start time of the process, known to 10 ms.
class StartupTrace {
public:
    [[nodiscard]] static bool enabled();
    // Writes "startup <ms> <what>"; `what` is a constant text.
    static void mark(const char *what);
    // The first frame of the first real screen is on the display: the last mark, and the end of
    // the run when asked for.
    static void firstFrame(const char *screen);
    [[nodiscard]] static bool quitAfterFirstFrame();
    // Calls firstFrame(screen) once `w` has been painted and its frame handed to the display;
    // nothing when neither variable is set.
    static void watchFirstPaint(QWidget *w, const char *screen);
    // Marks `what` once `w` has next been painted and its frame handed to the display; for any
    // frame after the first (a screen chosen again while the program runs).
    static void watchPaint(QWidget *w, const char *what);
};

} // namespace tesmaro
