// Start-up of the program against a bare Qt Widgets window (startup_bare_window), both timed the
// same way by one probe outside them: from the moment the bench starts the process to the moment
// the X server holds the window's expected picture. The display is a virtual one of the bench's
// own (Xvfb), whose root window is painted in a marker colour; a ScreenProbe reads lines of
// pixels across the largest mapped window every millisecond or so. The expected picture of each
// program is learnt in unmeasured launches before the measured ones (two of each, which also fill
// the caches every later launch finds: fonts, page cache, the program's store): the window once it
// has stopped changing. Both run under a session bus of the bench's own, as on a desktop, unless
// --no-session-bus. Launches alternate. Prints each launch (the first pixels that are not the
// marker, and the whole expected picture), the medians and their ratio, and the median of each
// mark of both start-up traces (the program's own, and the bare window's main and application).
//
//   startup_bench [--runs N] [--program PATH] [--bare PATH] [--no-session-bus]
#include "screen_probe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A picture counts as the expected one when this share of its sampled pixels equals the learnt
// one (a caret may blink on one of the lines).
constexpr double kSameEnough = 0.99;
// The picture a program settles on: no more than this share of pixels changes in kQuiet.
constexpr double kStill = 0.999;
constexpr auto kQuiet = std::chrono::milliseconds(600);
constexpr auto kLaunchLimit = std::chrono::seconds(30);

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::uint64_t bootTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(now.tv_nsec);
}

// A program started with its error output in a file; stopped (SIGTERM, then SIGKILL) when dropped.
class Child {
public:
    Child(const std::string &path, const std::vector<std::string> &arguments, const std::vector<std::string> &env,
          const std::string &errorFile) {
        std::vector<char *> argv{const_cast<char *>(path.c_str())};
        for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (const std::string &entry : env) envp.push_back(const_cast<char *>(entry.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.empty() ? "/dev/null" : errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&_pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    [[nodiscard]] bool started() const { return _pid > 0; }
    [[nodiscard]] bool running() {
        if (_pid <= 0) return false;
        if (waitpid(_pid, nullptr, WNOHANG) == _pid) _pid = -1;
        return _pid > 0;
    }
    // Asks it to end as a user would (the program saves its window), and kills it when it will not.
    void stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        const Clock::time_point asked = Clock::now();
        while (waitpid(_pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() - asked > std::chrono::seconds(10)) {
                kill(_pid, SIGKILL);
                waitpid(_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        _pid = -1;
    }

private:
    pid_t _pid = -1;
};

struct Program {
    std::string name;
    std::string path;
    std::vector<std::string> env;
    ScreenProbe::Sample expected;
};

struct Launch {
    double firstPixelsMs = 0; // the first pixels of its window that are not the marker
    double frameMs = 0;       // the whole expected picture
    std::string trace;        // what the program wrote on its error output
};

// Waits until the probe's descriptor is readable (events) or about a millisecond has passed.
void pause(const ScreenProbe &probe) {
    pollfd fd{probe.fd(), POLLIN, 0};
    poll(&fd, 1, 1);
}

// After a program ended: the X server has destroyed its windows.
void waitForEmptyScreen(ScreenProbe &probe) {
    const Clock::time_point start = Clock::now();
    probe.readEvents();
    while (probe.anyWindowMapped() && Clock::now() - start < std::chrono::seconds(5)) {
        pause(probe);
        probe.readEvents();
    }
}

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Launches `program` unmeasured and learns the picture its window settles on.
std::optional<ScreenProbe::Sample> learnPicture(ScreenProbe &probe, const Program &program) {
    Child child(program.path, {}, program.env, {});
    if (!child.started()) return std::nullopt;
    const Clock::time_point start = Clock::now();
    ScreenProbe::Sample last;
    Clock::time_point lastChange = Clock::now();
    while (Clock::now() - start < kLaunchLimit && child.running()) {
        probe.readEvents();
        ScreenProbe::Sample now = probe.sample();
        if (ScreenProbe::paintedShare(now) == 0) {
            lastChange = Clock::now();
        } else if (ScreenProbe::sameShare(now, last) < kStill) {
            last = std::move(now);
            lastChange = Clock::now();
        } else if (Clock::now() - lastChange >= kQuiet) {
            child.stop();
            waitForEmptyScreen(probe);
            return last;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "%s never showed a settled window\n", program.name.c_str());
    return std::nullopt;
}

// One measured launch: from the process's start to its expected picture on the display.
std::optional<Launch> measure(ScreenProbe &probe, const Program &program, const std::string &traceFile) {
    probe.readEvents();
    std::vector<std::string> env = program.env;
    // The program's own trace counts from the moment taken here, not from the kernel's start time
    // of the process, which it knows to 10 ms only.
    env.push_back("TESMARO_STARTUP_ORIGIN_NS=" + std::to_string(bootTimeNs()));
    const Clock::time_point start = Clock::now();
    Child child(program.path, {}, env, traceFile);
    if (!child.started()) {
        std::fprintf(stderr, "cannot start %s\n", program.path.c_str());
        return std::nullopt;
    }
    Launch launch;
    bool pixels = false;
    bool frame = false;
    while (!frame && Clock::now() - start < kLaunchLimit) {
        probe.readEvents();
        if (probe.anyWindowMapped()) {
            const ScreenProbe::Sample now = probe.sample();
            const double at = msSince(start);
            if (!pixels && ScreenProbe::paintedShare(now) > 0) {
                pixels = true;
                launch.firstPixelsMs = at;
            }
            if (ScreenProbe::sameShare(now, program.expected) >= kSameEnough) {
                frame = true;
                launch.frameMs = at;
            }
        }
        if (!frame && !child.running()) break;
        if (!frame) pause(probe);
    }
    child.stop();
    waitForEmptyScreen(probe);
    launch.trace = readFile(traceFile);
    if (!frame) {
        std::fprintf(stderr, "%s never showed its window:\n%s\n", program.name.c_str(), launch.trace.c_str());
        return std::nullopt;
    }
    return launch;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median time of each mark of the launches' start-up traces ("startup <ms> <what>" lines), in
// the order of the marks, and the median time the probe saw the picture.
std::string medianTrace(const std::vector<Launch> &launches) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> times;
    for (const Launch &launch : launches) {
        std::istringstream lines(launch.trace);
        std::string line;
        while (std::getline(lines, line)) {
            char what[200] = {};
            double ms = 0;
            if (std::sscanf(line.c_str(), "startup %lf %199[^\n]", &ms, what) != 2) continue;
            if (!times.count(what)) order.emplace_back(what);
            times[what].push_back(ms);
        }
    }
    std::string out;
    char row[300];
    for (const std::string &what : order) {
        std::snprintf(row, sizeof row, "  %8.1f  %s\n", median(times[what]), what.c_str());
        out += row;
    }
    std::vector<double> frames;
    for (const Launch &launch : launches) frames.push_back(launch.frameMs);
    std::snprintf(row, sizeof row, "  %8.1f  on screen (probe)\n", median(frames));
    return out + row;
}

// A display number of our own: the first whose socket and lock do not exist.
std::string freeDisplay() {
    for (int n = 300 + static_cast<int>(getpid() % 300); n < 999; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
            return ":" + std::to_string(n);
        }
    }
    return {};
}

std::string findOnPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    const fs::path folder = fs::canonical("/proc/self/exe").parent_path();
    int runs = 10;
    bool sessionBus = true;
    // Both programs are built into the bench's folder.
    std::string program = folder / "Tesmaro";
    std::string bare = folder / "startup_bare_window";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-session-bus") sessionBus = false;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (option == "--program") program = argv[i + 1];
        if (option == "--bare") bare = argv[i + 1];
    }
    for (const std::string &path : {program, bare}) {
        if (access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "no program at %s (give --program or --bare)\n", path.c_str());
            return 2;
        }
    }
    const std::string xvfbPath = findOnPath("Xvfb");
    if (xvfbPath.empty()) {
        std::fprintf(stderr, "needs Xvfb\n");
        return 2;
    }

    const std::string display = freeDisplay();
    Child xvfb(xvfbPath, {display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, {}, {});
    std::unique_ptr<ScreenProbe> probe;
    for (int i = 0; i < 200 && !probe; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (fs::exists("/tmp/.X11-unix/X" + display.substr(1))) probe = ScreenProbe::connect(display);
    }
    if (!probe) {
        std::fprintf(stderr, "cannot reach Xvfb on %s\n", display.c_str());
        return 2;
    }

    // One user folder for every launch, as on a machine where the program ran before; a backend
    // address where nothing listens (a signed-out start makes no call).
    char homeTemplate[] = "/tmp/startup_bench.XXXXXX";
    const fs::path home = mkdtemp(homeTemplate);
    // A session bus, as a desktop has, where it can be had: without one, Qt's accessibility asks
    // D-Bus to start a bus, which forks and waits on the first show of a window.
    const std::string bus = "unix:path=" + (home / "bus").string();
    std::optional<Child> busDaemon;
    if (const std::string daemon = findOnPath("dbus-daemon"); sessionBus && !daemon.empty()) {
        busDaemon.emplace(daemon, std::vector<std::string>{"--session", "--nofork", "--nopidfile", "--address=" + bus},
                          std::vector<std::string>{}, std::string{});
        for (int i = 0; i < 200 && !fs::exists(home / "bus"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("session bus: %s\n", busDaemon && fs::exists(home / "bus") ? "yes" : "none");
    std::vector<std::string> env{
        "PATH=" + std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin"),
        "DISPLAY=" + display,
        "QT_QPA_PLATFORM=xcb",
        "HOME=" + home.string(),
        "XDG_RUNTIME_DIR=" + home.string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
    };
    if (busDaemon) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    Program tesmaro{"program", program, env, {}};
    tesmaro.env.push_back("TESMARO_BACKEND_URL=http://127.0.0.1:9");
    tesmaro.env.push_back("TESMARO_STARTUP_TRACE=1");
    Program reference{"bare window", bare, env, {}};

    // Unmeasured: the caches, the program's store, and the picture each settles on.
    for (Program *p : {&tesmaro, &reference}) {
        for (int i = 0; i < 2; ++i) {
            std::optional<ScreenProbe::Sample> picture = learnPicture(*probe, *p);
            if (!picture) return 1;
            p->expected = std::move(*picture);
        }
    }

    std::vector<Launch> programLaunches;
    std::vector<Launch> bareLaunches;
    const std::string traceFile = home / "trace.txt";
    for (int i = 0; i < runs; ++i) {
        const std::optional<Launch> real = measure(*probe, tesmaro, traceFile);
        const std::optional<Launch> plain = measure(*probe, reference, traceFile);
        if (!real || !plain) return 1;
        programLaunches.push_back(*real);
        bareLaunches.push_back(*plain);
        std::printf("run %2d   program %7.1f ms (first pixels %7.1f)   bare window %7.1f ms (first pixels %7.1f)\n",
                    i + 1, real->frameMs, real->firstPixelsMs, plain->frameMs, plain->firstPixelsMs);
        std::fflush(stdout);
    }
    fs::remove_all(home);

    const auto frames = [](const std::vector<Launch> &launches) {
        std::vector<double> values;
        for (const Launch &l : launches) values.push_back(l.frameMs);
        return values;
    };
    const auto firstPixels = [](const std::vector<Launch> &launches) {
        std::vector<double> values;
        for (const Launch &l : launches) values.push_back(l.firstPixelsMs);
        return values;
    };
    const double programMedian = median(frames(programLaunches));
    const double bareMedian = median(frames(bareLaunches));
    std::printf("\nmedian   program %7.1f ms   bare window %7.1f ms   ratio %.2f\n", programMedian, bareMedian,
                programMedian / bareMedian);
    std::printf("first pixels: program %7.1f ms   bare window %7.1f ms\n", median(firstPixels(programLaunches)),
                median(firstPixels(bareLaunches)));
    std::printf("\nmedian trace of the program (ms since the process began):\n%s", medianTrace(programLaunches).c_str());
    std::printf("\nmedian trace of the bare window:\n%s", medianTrace(bareLaunches).c_str());
    return 0;
}
