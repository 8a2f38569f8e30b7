#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>

class QCloseEvent;

namespace tesmaro {

class KvStore;

// The program's one window. Its size and maximised state are kept in the local store between
// runs; putting the content in leaves its frame as it was; closing it closes the dialogs it
// holds too (a save dialog left open would otherwise keep the program running without a window).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1280, 820};
    static constexpr QSize kMinimumSize{480, 360};
    // The keys in the local store.
    static constexpr const char *kWidthKey = "window.width";
    static constexpr const char *kHeightKey = "window.height";
    static constexpr const char *kMaximizedKey = "window.maximized";

    explicit MainWindow(QWidget *parent = nullptr);

    // Makes `content` the window's content; the frame stays what it was before.
    void installContent(QWidget *content);

    // The size and maximised state of the last run, the size fitted into the screen's free area.
    // Unreadable or missing values leave the default size.
    void restoreFrom(KvStore &store);
    // Keeps the size (the size before maximising, when maximised) and the maximised state.
    void saveTo(KvStore &store) const;

    // `wanted` fitted into `available` and kept at least the minimum size (the smaller of the
    // minimum size and the free area); an empty `wanted` gives the default size, fitted too.
    [[nodiscard]] static QSize fitted(QSize wanted, QRect available);

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace tesmaro
