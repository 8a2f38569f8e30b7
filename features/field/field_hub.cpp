/*
 * Shows one of two pages under a tab switch and replaces the page whenever the tab changes. The
 * constructor builds the first page at once, while the switch waits for the first show, when the
 * hub's language scope can be read. A choice on the switch goes through setTab and is then
 * reported to onTab; a call to setTab from outside is not reported.
 */
#include "features/field/field_hub.h"

#include "features/field/field_page.h"
#include "features/field/measures_page.h"
#include "l10n/s.h"
#include "l10n/strings_scope.h"
#include "shared/v_segmented.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tesmaro {

FieldHub::FieldHub(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)), _tab(_config.tab) {
    // The identity the root view keys the module on: a new tab there makes a new hub.
    setObjectName(QStringLiteral("fieldHub%1").arg(_config.tab));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _bar = new QHBoxLayout;
    _bar->setContentsMargins(20, 12, 20, 0);
    // The stretch stays last in the bar; the switch is inserted before it at index 0 and so keeps
    // to the left.
    _bar->addStretch(1);
    column->addLayout(_bar);
    _tab = -1;
    setTab(_config.tab);
}

void FieldHub::showEvent(QShowEvent *event) {
    if (_switch == nullptr) buildSwitch();
    QWidget::showEvent(event);
}

void FieldHub::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A language change before the first show needs no work, since the switch does not exist yet.
    if (event->type() == QEvent::LanguageChange && _switch != nullptr) buildSwitch();
}

// The switch, in the language of the scope the hub is shown in.
void FieldHub::buildSwitch() {
    const S s = StringsX::s(this);
    QPointer<FieldHub> self(this);
    if (_switch != nullptr) _switch->deleteLater();
    _switch = new VSegmented<int>({{0, s.t(QStringLiteral("Agjenda"), QStringLiteral("Agenda"), QStringLiteral("Agenda"))},
                                   {1, s.t(QStringLiteral("Matjet nga terreni"), QStringLiteral("Site measurements"),
                                           QStringLiteral("Merenja sa terena"))}},
                                  _tab, [self](int tab) {
                                      // Picking the tab already shown ends here, so neither the
                                      // page nor the root view is disturbed.
                                      if (!self || tab == self->_tab) return;
                                      self->setTab(tab);
                                      if (self->_config.onTab) self->_config.onTab(tab);
                                  });
    _switch->setObjectName(QStringLiteral("fieldHubTabs"));
    _switch->setFixedWidth(420);
    _bar->insertWidget(0, _switch);
}

void FieldHub::setTab(int tab) {
    // The check on _body lets the constructor's call through, when there is no page yet.
    if (tab == _tab && _body != nullptr) return;
    // Set before the switch is told, so that a report coming back from setValue finds the tab
    // unchanged and stops.
    _tab = tab;
    if (_switch != nullptr) _switch->setValue(tab);
    QWidget *next = nullptr;
    // Any value other than 0 opens the measurements.
    if (tab == 0) next = new FieldPage(_config.repo, _config.company);
    else next = new MeasuresPage({.repo = _config.repo,
                                  .office = true,
                                  .makesQuotes = _config.company.canMakeQuotes(),
                                  .onOpenQuote = _config.onOpenQuote});
    if (_body != nullptr) {
        // Out of sight at once; deleted once the event that chose the tab is over.
        _body->hide();
        _body->deleteLater();
    }
    // The new page was made without a parent; adding it to the layout makes it a child of the hub.
    _body = next;
    static_cast<QVBoxLayout *>(layout())->addWidget(next, 1);
}

} // namespace tesmaro
