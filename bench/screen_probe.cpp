/*
 * Watches an X display over its own xcb connection. The constructor paints the root in the marker
 * colour and subscribes to the events of its children; readEvents() turns those events into the
 * _windows map, and sample() picks the largest mapped window from that map and reads its pixels
 * from the root. The map is only as fresh as the last readEvents(), so call that before asking
 * about windows or sampling. Windows enter the map only through their creation event, so the probe
 * has to connect before the watched program opens its windows.
 */
#include "screen_probe.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Where the lines go, as fractions of the window's height (rows) and width (columns): enough of
// the window that a frame drawn in parts is seen whole only once every part is on screen.
constexpr double kRows[] = {0.1, 0.3, 0.5, 0.7, 0.9};
// A window of 800 × 600 wholly on screen gives 5 * 800 + 3 * 600 = 5800 pixels.
constexpr double kColumns[] = {0.2, 0.5, 0.8};

} // namespace

std::unique_ptr<ScreenProbe> ScreenProbe::connect(const std::string &display) {
    xcb_connection_t *connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect reports failure through the connection's error state and not by a null pointer,
    // and a failed connection still has to be released with xcb_disconnect.
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        if (connection != nullptr) xcb_disconnect(connection);
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<ScreenProbe>(new ScreenProbe(connection));
}

ScreenProbe::ScreenProbe(xcb_connection_t *connection) : _connection(connection) {
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    _root = screen->root;
    _screenWidth = screen->width_in_pixels;
    _screenHeight = screen->height_in_pixels;
    // The root's background in the marker colour (a true-colour screen: the pixel is the colour),
    // and the events of its children.
    const std::uint32_t values[] = {kMarker, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // The values must stand in the order of their mask bits, the background pixel before the event
    // mask.
    xcb_change_window_attributes(connection, _root, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // A new background doesn't repaint what is already on screen; clearing does. Zero width and
    // height mean up to the window's edges.
    xcb_clear_area(connection, 0, _root, 0, 0, 0, 0);
    xcb_flush(connection);
}

ScreenProbe::~ScreenProbe() { xcb_disconnect(_connection); }

// Waiting for replies in sample() can move events into xcb's own queue, where the descriptor no
// longer signals them, so call readEvents() after sampling as well.
int ScreenProbe::fd() const { return xcb_get_file_descriptor(_connection); }

void ScreenProbe::readEvents() {
    while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing types.
        switch (event->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            // Only direct children of the root are kept. A window starts out unmapped and counts
            // once its map event arrives.
            if (e->parent == _root) _windows[e->window] = Window{e->x, e->y, e->width, e->height, false};
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (auto found = _windows.find(e->window); found != _windows.end()) {
                found->second.x = e->x;
                found->second.y = e->y;
                found->second.width = e->width;
                found->second.height = e->height;
            }
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (auto found = _windows.find(e->window); found != _windows.end()) found->second.mapped = true;
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            if (auto found = _windows.find(e->window); found != _windows.end()) found->second.mapped = false;
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
            _windows.erase(e->window);
            break;
        }
        default:
            break;
        }
        // xcb hands over each event as malloc'ed memory, so the ignored kinds must be freed too.
        std::free(event);
    }
}

bool ScreenProbe::anyWindowMapped() const {
    for (const auto &entry : _windows) {
        if (entry.second.mapped) return true;
    }
    return false;
}

ScreenProbe::Sample ScreenProbe::sample() {
    const Window *largest = nullptr;
    for (const auto &entry : _windows) {
        const Window &w = entry.second;
        // The strict comparison keeps the first of equally large windows, the one with the lowest
        // id.
        if (w.mapped && (largest == nullptr || w.width * w.height > largest->width * largest->height)) largest = &w;
    }
    Sample out;
    if (largest == nullptr) return out;
    // Clipped to the screen: what lies outside it is never seen.
    const int left = std::max(0, largest->x);
    const int top = std::max(0, largest->y);
    const int right = std::min(_screenWidth, largest->x + largest->width);
    const int bottom = std::min(_screenHeight, largest->y + largest->height);
    // Nothing of the window is on screen. A window at x = -50 and 800 wide on a 1024 screen keeps
    // 0 to 750, while one at x = 1100 ends here. The server would refuse an image that is empty or
    // reaches past the root.
    if (right <= left || bottom <= top) return out;
    // Every line asked for at once, then read: one round trip to the server.
    std::vector<xcb_get_image_cookie_t> cookies;
    // The fractions stay below 1, so each line falls inside the window: at a height of 600 the
    // first row is at 60 and the last at 540.
    for (const double row : kRows) {
        cookies.push_back(requestLine(left, top + static_cast<int>(row * (bottom - top)), right - left, 1));
    }
    for (const double column : kColumns) {
        cookies.push_back(requestLine(left + static_cast<int>(column * (right - left)), top, 1, bottom - top));
    }
    for (const xcb_get_image_cookie_t cookie : cookies) {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(_connection, cookie, nullptr);
        // A line without a reply is left out, which shortens the sample; sameShare() then gives 0
        // against a complete one.
        if (reply == nullptr) continue;
        // A 24-bit true-colour screen keeps a pixel in 32 bits.
        const auto *pixels = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(reply));
        const int count = xcb_get_image_data_length(reply) / 4;
        // The top byte carries no colour, and dropping it lets the pixel be compared with kMarker.
        for (int i = 0; i < count; ++i) out.push_back(pixels[i] & 0xFFFFFF);
        std::free(reply);
    }
    return out;
}

xcb_get_image_cookie_t ScreenProbe::requestLine(int x, int y, int width, int height) {
    return xcb_get_image(_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, _root, static_cast<std::int16_t>(x),
                         static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                         static_cast<std::uint16_t>(height), ~0U);
}

double ScreenProbe::paintedShare(const Sample &sample) {
    if (sample.empty()) return 0;
    std::size_t painted = 0;
    for (const std::uint32_t pixel : sample) painted += pixel != kMarker ? 1 : 0;
    return static_cast<double>(painted) / static_cast<double>(sample.size());
}

double ScreenProbe::sameShare(const Sample &a, const Sample &b) {
    // Two empty samples also count as 0, so having seen nothing twice never passes for an
    // unchanged picture.
    if (a.empty() || a.size() != b.size()) return 0;
    std::size_t same = 0;
    for (std::size_t i = 0; i < a.size(); ++i) same += a[i] == b[i] ? 1 : 0;
    return static_cast<double>(same) / static_cast<double>(a.size());
}
