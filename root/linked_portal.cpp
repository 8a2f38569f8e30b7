/*
 * Shows a portal under a bar with a way back, in a language of its own. The constructor stacks the
 * bar, a hairline and the portal in a column held by a StringsScope. A language picked in the
 * portal goes to that scope, which has the bar relabel its button, and then to the caller's
 * callback. The scope is the one place where the language is kept, and lang reads it from there.
 */
#include "root/linked_portal.h"

#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "root/module_pages.h"
#include "shared/hairline.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

QString backLabel(const S &s) {
    return s.t(QStringLiteral("Kthehu te Tesmaro"), QStringLiteral("Back to Tesmaro"), QStringLiteral("Nazad u Tesmaro"),
               QStringLiteral("Zurück zu Tesmaro"), QStringLiteral("Torna a Tesmaro"), QStringLiteral("Retour à Tesmaro"));
}

// The bar over the portal; its button follows the portal's language.
class BackBar : public QWidget {
public:
    BackBar(VButton *back, QWidget *parent = nullptr) : QWidget(parent), _back(back) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->addWidget(back);
        row->addStretch(1);
    }

    // Reads the language of the scope above it, and so follows its changes.
    void refresh() { _back->setLabel(backLabel(StringsX::s(this))); }

protected:
    void changeEvent(QEvent *event) override {
        QWidget::changeEvent(event);
        // Arrives from the scope's setS because refresh, through StringsX::s, has listed the bar
        // as a dependant.
        if (event->type() == QEvent::LanguageChange) refresh();
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().surface); }

private:
    VButton *_back;
};

} // namespace

LinkedPortal::LinkedPortal(QString token, Lang lang, std::function<void()> onBack, std::function<void(Lang)> onLang, QWidget *parent)
    : QWidget(parent), _token(std::move(token)) {
    setObjectName(QStringLiteral("linkedPortal"));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _back = new VButton({.label = QString(), .onPressed = std::move(onBack), .kind = VButtonKind::ghost, .icon = VIcons::back()});
    _back->setObjectName(QStringLiteral("portalBack"));
    auto *bar = new BackBar(_back, column);
    bar->setObjectName(QStringLiteral("portalBackBar"));
    layout->addWidget(bar);
    layout->addWidget(new Hairline(Qt::Horizontal, column));
    // Adding the column to the scope makes it the scope's child, so the bar now finds this scope
    // when it walks up its parents.
    _scope = new StringsScope(S(lang), column, this);
    bar->refresh(); // inside the scope now: before it, the bar read no language and heard of no change
    // The portal keeps the handler below, which may be called when the scope is already gone.
    QPointer<StringsScope> scope(_scope);
    layout->addWidget(ModulePages::portal(_token, lang, [scope, onLang = std::move(onLang)](Lang picked) {
        // The scope comes first, so the bar is already relabelled when the caller hears of the
        // choice. Picking the present language again relabels nothing but still calls onLang.
        if (scope) scope->setS(S(picked));
        if (onLang) onLang(picked);
    }), 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scope);
}

Lang LinkedPortal::lang() const { return _scope->s().lang(); }

void LinkedPortal::paintEvent(QPaintEvent *) {
    // The colour is looked up at each paint, so a repaint is enough to show a changed theme.
    QPainter(this).fillRect(rect(), VThemeX::v().bg);
}

} // namespace tesmaro
