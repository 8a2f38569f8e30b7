/*
 * Builds the 3-D viewer and opens it as a dialog. The view and the sash button share one open
 * controller: a tap tells it to run forward or back, and its changed signal leads to syncButton,
 * which replaces the button once the value passes the middle. The static show wraps a viewer in a
 * frame and a layer, hands it to the navigator and stays suspended until the layer is closed.
 */
#include "features/portal/viewer_3d.h"

#include "core/v_text.h"
#include "features/configurator/view_3d/window_3d.h"
#include "features/configurator/view_3d/window_3d_open_controller.h"
#include "features/portal/portal_icons.h"
#include "features/portal/portal_texts.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/strings_of.h"
#include "shared/swap_widget.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_large_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kViewerPadding = 16;

} // namespace

Viewer3D::Viewer3D(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("viewer3d"));
    const S s = stringsOf(parent);
    // Made before the view, which takes it in its settings. The viewer is its parent and so
    // deletes it.
    _open = new Window3DOpenController(Window3DOpenController::kDefaultMs, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kViewerPadding, 12, kViewerPadding, kViewerPadding);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new VLabel(_config.title, VText::headingS, &VColors::text);
    title->setObjectName(QStringLiteral("viewerTitle"));
    title->setMaxLines(1);
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    // The customer's language, whichever of the six.
    auto *close = new VIconButton(VIcons::close(), [this] { Navigator::dismiss(this); },
                                  s.t(QStringLiteral("Mbyll"), QStringLiteral("Close"), QStringLiteral("Zatvori"), QStringLiteral("Schließen"),
                                      QStringLiteral("Chiudi"), QStringLiteral("Fermer")));
    close->setObjectName(QStringLiteral("viewerClose"));
    titleRow->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    _view = new Window3D({.paneLooks = nullptr,
                          .construction = _config.construction,
                          .colorIn = _config.colorIn,
                          .colorOut = _config.colorOut,
                          .shutterColor = std::nullopt,
                          .open = _open});
    _view->setObjectName(QStringLiteral("viewerView"));
    _view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch gives the view all the height that the title and the bottom row leave.
    column->addWidget(_view, 1);

    // Kept as a member because syncButton adds to this row later. Its layout must stay a
    // QHBoxLayout, since syncButton casts to that type without a check.
    _bottom = new QWidget;
    auto *bottom = new QHBoxLayout(_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(8);
    auto *hint = new VLabel(PortalTexts::dragToRotate(s), VText::overline, &VColors::textMuted);
    hint->setObjectName(QStringLiteral("viewerHint"));
    bottom->addWidget(hint, 1, Qt::AlignVCenter);
    column->addWidget(_bottom);

    // Without a sash nothing is connected and sashButton() stays null. The direct call makes the
    // first button, which would otherwise wait for the controller's first change; it needs the
    // bottom row to exist already.
    if (_config.construction != nullptr && _config.construction->sashCount() > 0) {
        connect(_open, &Window3DOpenController::changed, this, &Viewer3D::syncButton);
        syncButton();
    }
}

void Viewer3D::syncButton() {
    if (_open == nullptr) return;
    // Exactly 0.5 still counts as closed. While the sashes open, 0.4 keeps the button that opens
    // them and 0.6 brings the one that closes them.
    const bool open = _open->value() > 0.5;
    // Spares a new button on each step of the movement. _shownOpen starts empty, and an empty
    // optional does not equal false, so the first call goes on to make a button even though the
    // sashes are closed.
    if (_shownOpen == open && _sashButton != nullptr) return;
    _shownOpen = open;
    const S s = stringsOf(this);
    auto *button = new VButton({.label = open ? PortalTexts::closeSashes(s) : PortalTexts::openSashes(s),
                                .onPressed =
                                    [this, open] {
                                        // The handler uses the state captured when the button was
                                        // made, the same one its label was chosen from, so a tap
                                        // does what the label says.
                                        if (_open == nullptr) return;
                                        if (open) {
                                            _open->reverse();
                                        } else {
                                            _open->forward();
                                        }
                                    },
                                .kind = VButtonKind::secondary,
                                .icon = PortalIcons::door()});
    button->setObjectName(QStringLiteral("viewerSashes"));
    auto *row = static_cast<QHBoxLayout *>(_bottom->layout());
    if (_sashButton != nullptr) {
        swapWidget(row, _sashButton, button);
    } else {
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    // A pointer taken from sashButton() earlier is out of date after this; callers must ask for it
    // again.
    _sashButton = button;
}

// The config is taken by value so that the coroutine owns it, and context is used only before the
// wait, so it need not outlive the dialog for this function's sake.
QCoro::Task<> Viewer3D::show(const QWidget *context, Config config) {
    Navigator *navigator = Navigator::of(context);
    // Without a navigator the call ends before a viewer is made.
    if (navigator == nullptr) co_return;
    // The context serves as the parent here because the constructor reads its strings through it.
    auto *viewer = new Viewer3D(std::move(config), const_cast<QWidget *>(context));
    auto *frame = new VLargeDialogFrame(kSize, viewer);
    co_await navigator->open(new OverlayLayer(frame, VLargeDialogFrame::layerOptions()));
}

} // namespace tesmaro
