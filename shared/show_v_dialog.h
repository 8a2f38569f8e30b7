#pragma once

#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_dialog_frame.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <any>
#include <optional>
#include <vector>

namespace tesmaro {

// Opens a modal dialog over the screen that holds `context` (nullptr: the application's
// navigator) and answers the value it is popped with (popVDialog from the body or an action),
// or none when it is dismissed: a tap outside it, Escape, or the screen going away. Without a
// navigator it answers none at once and shows nothing. The dialog takes `body` and `actions`.
template <typename T>
QCoro::Task<std::optional<T>> showVDialog(const QWidget *context, QWidget *body, QString title,
                                          std::vector<QWidget *> actions = {}) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) {
        delete body;
        for (QWidget *action : actions) {
            delete action;
        }
        co_return std::nullopt;
    }
    auto *frame = new VDialogFrame(title, body, actions);
    const std::optional<std::any> answer =
        co_await navigator->open(new OverlayLayer(frame, VDialogFrame::layerOptions()));
    if (!answer.has_value() || !answer->has_value()) {
        co_return std::nullopt;
    }
    if (const T *value = std::any_cast<T>(&*answer)) {
        co_return *value;
    }
    qWarning("showVDialog: the dialog was popped with a value of another type");
    co_return std::nullopt;
}

// Closes the dialog that holds `from` (its body or one of its actions) with `value`.
template <typename T>
void popVDialog(const QWidget *from, T value) {
    Navigator::pop(from, std::any(std::move(value)));
}

} // namespace tesmaro
