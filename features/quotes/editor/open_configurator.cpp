#include "features/quotes/editor/open_configurator.h"

#include "features/quotes/sketch/sketch_import_page.h"
#include "features/configurator/page/configurator_page.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace tesmaro {
namespace {

// Keeps Escape inside the configurator: the page closes only through its own close button or
// "Add to quote", so a stray Escape (say, to leave a field) never throws the position away.
// Layers opened over it (menus, the dimension dialog) still close on Escape as usual.
class EscapeKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

ConfiguratorPage::Config pageConfig(ConfiguratorRequest request) {
    std::optional<QString> name;
    if (request.name.has_value()) name = QString::fromStdString(*request.name);
    return ConfiguratorPage::Config{.manualPrice = request.manualPrice,
                                    .name = std::move(name),
                                    .vatPercent = request.vatPercent,
                                    .extraIds = std::move(request.extraIds),
                                    .onSave = {},
                                    .initialDesign = std::move(request.design),
                                    .initialQty = request.qty,
                                    .systemId = std::move(request.systemId),
                                    .glassId = std::move(request.glassId),
                                    .colorInId = std::move(request.colorInId),
                                    .colorOutId = std::move(request.colorOutId),
                                    .kind = std::move(request.kind),
                                    .onClose = {},
                                    .showCosts = request.showCosts};
}

} // namespace

QCoro::Task<std::optional<ConfiguredItem>> openConfigurator(QWidget *context, ConfiguratorRequest request) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) co_return std::nullopt;
    const bool showCosts = request.showCosts;
    const double vatPercent = request.vatPercent;
    // The page covers the whole window, drawn over nothing, and reads the language of the
    // screen it opened from.
    OverlayLayer::Options options;
    options.dim = 0;
    options.fadeMs = 0;
    options.placement = [](const QRect &area, QWidget *) { return area; };
    auto *scope = new StringsScope(StringsX::s(context));
    auto *page = new ConfiguratorPage(pageConfig(std::move(request)), nullptr, scope);
    page->setObjectName(QStringLiteral("configuratorPage"));
    scope->setChild(page);
    QPointer<QWidget> host(scope);
    // "Add to quote" answers the configured position; the close button answers nothing. The page
    // itself stays as it is: closing is the layer's business.
    page->setHostConfig(
        [host](ConfiguredItem item) {
            if (host) Navigator::pop(host, std::any(std::move(item)));
        },
        [host] {
            if (host) Navigator::dismiss(host);
        },
        showCosts, vatPercent);
    auto *layer = new OverlayLayer(scope, options);
    layer->installEventFilter(new EscapeKeeper(layer));
    // What the page adds belongs to the screen it opened from: once that screen is gone (the
    // user went elsewhere, say through a notification) the page goes too, rather than taking a
    // position that nobody would save.
    if (context != nullptr) {
        QObject::connect(context, &QObject::destroyed, layer, [host] {
            if (host) Navigator::dismiss(host);
        });
    }
    QPointer<ConfiguratorPage> shown(page);
    auto opening = navigator->open(layer);
    // The layer is on screen now: the page takes the focus, so its undo keys work at once.
    if (shown) shown->setFocus(Qt::OtherFocusReason);
    const std::optional<std::any> answer = co_await std::move(opening);
    if (!answer.has_value() || !answer->has_value()) co_return std::nullopt;
    if (const auto *item = std::any_cast<ConfiguredItem>(&*answer)) co_return *item;
    co_return std::nullopt;
}

QCoro::Task<std::optional<SketchImport>> reviewSketch(QWidget *context, QString quoteId, Repo repo,
                                                    std::optional<Json> read) {
    if (read.has_value()) co_return co_await openSavedSketch(context, std::move(quoteId), std::move(repo), std::move(*read));
    co_return co_await importFromPhoto(context, std::move(quoteId), std::move(repo));
}

} // namespace tesmaro
