/*
 * Shows a page header over either a given body or an empty state, and makes the whole content anew
 * when the language differs from the one it was built in. Nothing is built in the constructor: the
 * first showEvent() does it, and later shows and language changes lead back to build(). The config
 * is kept for the page's life because each build reads it again.
 */
#include "root/module_placeholder.h"

#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/page_header.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"

#include <QEvent>
#include <QVBoxLayout>

namespace tesmaro {

ModulePlaceholder::ModulePlaceholder(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(_config.name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ModulePlaceholder::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Before the first build there are no texts to replace; showEvent() will make them in the
    // language then in force.
    if (event->type() == QEvent::LanguageChange && _builtIn) {
        build();
    }
}

void ModulePlaceholder::showEvent(QShowEvent *event) {
    // A page built in Albanian and then shown under an English scope is rebuilt; shown again under
    // the same language, it keeps its widgets.
    QWidget::showEvent(event);
    // Made without a parent, the page reads its language once it is placed under the scope.
    if (!_builtIn || *_builtIn != StringsX::s(this).lang()) {
        build();
    }
}

void ModulePlaceholder::build() {
    const S s = StringsX::s(this);
    _builtIn = s.lang();
    if (_content != nullptr) {
        // Deletion has to wait for the event loop: a configured body is still a child of the old
        // content and would die with it. Further down addWidget() moves the body into the new
        // content first. Hiding keeps the old content out of the layout until then.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    std::vector<QWidget *> actions;
    for (const Button &button : _config.actions) {
        // Label and callback are read from the config without moving them, since the next rebuild
        // needs them again.
        auto *made = new VButton({.label = button.label(s),
                                  .onPressed = button.onPressed,
                                  .kind = VButtonKind::secondary,
                                  .icon = button.icon});
        made->setObjectName(button.objectName);
        actions.push_back(made);
    }
    QWidget *leading = nullptr;
    if (_config.onBack) {
        auto *back = new VButton({.label = s.back(), .onPressed = _config.onBack, .kind = VButtonKind::ghost,
                                  .icon = VIcons::back()});
        back->setObjectName(QStringLiteral("back"));
        leading = back;
    }
    const QString title = _config.title(s);
    column->addWidget(new PageHeader({.title = title, .actions = std::move(actions), .leading = leading}));
    if (_config.body != nullptr) {
        column->addWidget(_config.body, 1);
        layout()->addWidget(_content);
        return;
    }
    column->addWidget(new EmptyState({.title = title,
                                      .body = s.t(QStringLiteral("Kjo pjesë vjen së shpejti."),
                                                  QStringLiteral("This part is coming soon."),
                                                  QStringLiteral("Ovaj deo stiže uskoro.")),
                                      .icon = _config.icon}),
                      1);
    layout()->addWidget(_content);
}

} // namespace tesmaro
