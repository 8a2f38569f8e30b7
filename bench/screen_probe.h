#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

// Looks at an X display from outside the programs on it: which top-level windows are mapped, and
// what a few lines of pixels across the largest of them show right now, as the X server holds
// them. The root window is painted in a marker colour that no program paints, so that a window
// whose contents have not been drawn yet shows the marker.
class ScreenProbe {
public:
    static constexpr std::uint32_t kMarker = 0x13F21D; // a green no interface uses

    // Pixels across the window (rows and a column at fixed fractions of its size), or empty.
    using Sample = std::vector<std::uint32_t>;

    // Nothing when the display cannot be reached.
    static std::unique_ptr<ScreenProbe> connect(const std::string &display);
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe &) = delete;
    ScreenProbe &operator=(const ScreenProbe &) = delete;

    // The connection's descriptor, readable when the server has sent events.
    [[nodiscard]] int fd() const;
    // Reads the events that came: windows made, moved, mapped, unmapped and destroyed.
    void readEvents();
    [[nodiscard]] bool anyWindowMapped() const;
    // The lines through the largest mapped top-level window; empty when none is mapped.
    [[nodiscard]] Sample sample();

    // The share of `sample`'s pixels that are not the marker (0 for an empty sample).
    [[nodiscard]] static double paintedShare(const Sample &sample);
    // The share of pixels equal in both; 0 when they differ in size (a window of another size).
    [[nodiscard]] static double sameShare(const Sample &a, const Sample &b);

private:
    struct Window {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool mapped = false;
    };

    explicit ScreenProbe(xcb_connection_t *connection);
    [[nodiscard]] xcb_get_image_cookie_t requestLine(int x, int y, int width, int height);

    xcb_connection_t *_connection;
    std::uint32_t _root = 0;
    int _screenWidth = 0;
    int _screenHeight = 0;
    std::map<std::uint32_t, Window> _windows;
};
