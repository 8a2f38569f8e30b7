#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <any>
#include <optional>
#include <vector>

namespace tesmaro {

class OverlayLayer;
class VToastHost;

// The one navigator of the main window: it shows the current page and stacks the overlay
// layers (dialogs, drawers, menus, full-page views) over it, with the message area for toasts
// on top. Actions that need a screen outside a build find it through of() or current(), and do
// nothing while there is none. No press meant for a page or layer reaches what replaces it under
// the pointer (StrayPressGuard).
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The application's navigator while one exists (the last one made), else nullptr.
    [[nodiscard]] static Navigator *current();
    // The navigator that holds `context`, else current().
    [[nodiscard]] static Navigator *of(const QWidget *context);

    // Shows `page` (the navigator takes it) in place of the current one, which is deleted.
    void setPage(QWidget *page);
    [[nodiscard]] QWidget *page() const { return _page; }

    // Opens `layer` on top of everything and answers, once it closes, the value it was popped
    // with, or none when it was dismissed or destroyed.
    QCoro::Task<std::optional<std::any>> open(OverlayLayer *layer);
    [[nodiscard]] OverlayLayer *topLayer() const;
    [[nodiscard]] int layerCount() const;

    // The message area (toasts).
    [[nodiscard]] VToastHost *messages() const { return _messages; }

    // Closes every open layer without a result, top first, and takes every message away: what a
    // user left on screen goes with them (a sign-out), so that nothing of it greets the next.
    void closeAll();

    // Closes the layer that holds `from` with `value`; nothing when `from` is in no layer.
    static void pop(const QWidget *from, std::any value);
    // Closes the layer that holds `from` without a result.
    static void dismiss(const QWidget *from);

Q_SIGNALS:
    void layersChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addLayer(OverlayLayer *layer);
    void removeLayer(OverlayLayer *layer);
    void watchKeys(bool watch);

    QPointer<QWidget> _page;
    std::vector<QPointer<OverlayLayer>> _layers;
    std::vector<QPointer<QWidget>> _focusBefore; // per layer, the focus to give back
    VToastHost *_messages;
    bool _watchingKeys = false;
};

} // namespace tesmaro
