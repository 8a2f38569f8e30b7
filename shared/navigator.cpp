#include "shared/navigator.h"

#include "shared/overlay_layer.h"
#include "shared/overlay_result.h"
#include "shared/stray_press_guard.h"
#include "shared/v_toast_host.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QKeyEvent>

#include <memory>

namespace tesmaro {
namespace {

QPointer<Navigator> &currentNavigator() {
    static QPointer<Navigator> navigator;
    return navigator;
}

// The relay goes through the event loop once more: its queued signal may still be on the way.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    _messages = new VToastHost(this);
    // A press that opens a page or a layer here is the last of its series that reaches anything:
    // the second press of a double press finds the new page or layer under the pointer.
    new StrayPressGuard(this);
    currentNavigator() = this;
}

Navigator::~Navigator() {
    watchKeys(false);
    if (currentNavigator() == this) {
        currentNavigator() = nullptr;
    }
    // Everything the navigator holds goes here, while it is still whole: the base class would
    // delete the children only after this destructor, and the handlers of their signals
    // (a layer's destroyed, a page's clean-up that looks for its navigator) would then reach
    // a navigator that no longer exists. Open layers first, so that their relays settle with
    // none; then layers that closed and wait for their deferred deletion; then the page.
    _layers.clear();
    _focusBefore.clear();
    const QList<OverlayLayer *> layers = findChildren<OverlayLayer *>(Qt::FindDirectChildrenOnly);
    for (OverlayLayer *layer : layers) {
        disconnect(layer, nullptr, this, nullptr);
    }
    for (OverlayLayer *layer : layers) {
        delete layer;
    }
    delete _page.data();
    delete _messages;
    _messages = nullptr;
}

Navigator *Navigator::current() {
    return currentNavigator().data();
}

Navigator *Navigator::of(const QWidget *context) {
    for (const QWidget *w = context; w != nullptr; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w))) {
            return navigator;
        }
    }
    return current();
}

void Navigator::setPage(QWidget *page) {
    if (_page == page) {
        return;
    }
    delete _page.data();
    _page = page;
    if (page != nullptr) {
        page->setParent(this);
        page->setGeometry(rect());
        page->lower();
        page->show();
    }
}

OverlayLayer *Navigator::topLayer() const {
    for (auto it = _layers.rbegin(); it != _layers.rend(); ++it) {
        if (*it && !(*it)->finished()) {
            return it->data();
        }
    }
    return nullptr;
}

int Navigator::layerCount() const {
    int count = 0;
    for (const auto &layer : _layers) {
        if (layer && !layer->finished()) {
            ++count;
        }
    }
    return count;
}

QCoro::Task<std::optional<std::any>> Navigator::open(OverlayLayer *layer) {
    if (layer == nullptr) {
        co_return std::nullopt;
    }
    std::unique_ptr<OverlayResult, DeleteLater> relay(new OverlayResult(layer));
    addLayer(layer);
    if (!relay->isSettled()) {
        co_await qCoro(relay.get(), &OverlayResult::settled);
    }
    co_return relay->answer();
}

void Navigator::addLayer(OverlayLayer *layer) {
    _focusBefore.emplace_back(QApplication::focusWidget());
    _layers.emplace_back(layer);
    layer->setParent(this);
    layer->setGeometry(rect());
    layer->show();
    layer->raise();
    _messages->raise();
    layer->setFocus(Qt::OtherFocusReason);
    QPointer<OverlayLayer> guard(layer);
    connect(layer, &OverlayLayer::closed, this, [this, guard] {
        if (guard) {
            removeLayer(guard.data());
        }
    });
    connect(layer, &QObject::destroyed, this, [this] {
        // A layer destroyed without closing (its owner went away): forget it.
        for (std::size_t i = 0; i < _layers.size();) {
            if (_layers[i].isNull()) {
                _layers.erase(_layers.begin() + static_cast<std::ptrdiff_t>(i));
                _focusBefore.erase(_focusBefore.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        watchKeys(!_layers.empty());
        Q_EMIT layersChanged();
    });
    watchKeys(true);
    Q_EMIT layersChanged();
}

void Navigator::removeLayer(OverlayLayer *layer) {
    QPointer<QWidget> focus;
    for (std::size_t i = 0; i < _layers.size(); ++i) {
        if (_layers[i] == layer) {
            focus = _focusBefore[i];
            _layers.erase(_layers.begin() + static_cast<std::ptrdiff_t>(i));
            _focusBefore.erase(_focusBefore.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    layer->hide();
    layer->deleteLater();
    if (OverlayLayer *top = topLayer()) {
        if (focus.isNull() || !top->isAncestorOf(focus)) {
            focus = top;
        }
    }
    if (focus && focus->isVisible()) {
        focus->setFocus(Qt::OtherFocusReason);
    }
    watchKeys(!_layers.empty());
    Q_EMIT layersChanged();
}

void Navigator::closeAll() {
    // Each layer leaves the list as it closes; a copy is walked.
    const std::vector<QPointer<OverlayLayer>> open = _layers;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (*it) (*it)->dismiss();
    }
    _messages->clear();
}

void Navigator::pop(const QWidget *from, std::any value) {
    if (OverlayLayer *layer = OverlayLayer::enclosing(from)) {
        layer->pop(std::move(value));
    }
}

void Navigator::dismiss(const QWidget *from) {
    if (OverlayLayer *layer = OverlayLayer::enclosing(from)) {
        layer->dismiss();
    }
}

void Navigator::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (_page) {
        _page->setGeometry(rect());
    }
    for (auto &layer : _layers) {
        if (layer) {
            layer->setGeometry(rect());
        }
    }
    _messages->place();
}

void Navigator::watchKeys(bool watch) {
    if (watch == _watchingKeys) {
        return;
    }
    _watchingKeys = watch;
    if (watch) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool Navigator::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape) {
        return QWidget::eventFilter(watched, event);
    }
    // Escape closes the top layer even when the focus was left on the page below it.
    OverlayLayer *top = topLayer();
    auto *target = qobject_cast<QWidget *>(watched);
    if (top == nullptr || target == nullptr || target->window() != window() || top == target ||
        top->isAncestorOf(target)) {
        return QWidget::eventFilter(watched, event);
    }
    if (top->dismissibleByUser()) top->dismiss();
    return true;
}

} // namespace tesmaro
