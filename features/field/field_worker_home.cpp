/*
 * Builds a page with a title bar above a measurements list, and runs the two menus that the bar
 * opens. Each button starts a coroutine that fills a menu, waits for the chosen row's id and acts
 * on that id. The actions come from the stored config, so the caller decides what signing out,
 * deleting the account or changing language does. The page can be destroyed while a menu or
 * confirmation is open, so the coroutines hold a QPointer to it and test that before touching
 * members again.
 */
#include "features/field/field_worker_home.h"

#include "app/app_session.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/field/measures_page.h"
#include "features/profile/leave_company.h"
#include "l10n/s.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_menu.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

VIcon leaveIcon() {
    return VIcon(QStringLiteral(R"(<path d="M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2"/><circle cx="9" cy="7" r="4"/><path d="M22 11h-6"/>)"));
}

VIcon dotsIcon() {
    return VIcon(QStringLiteral(R"(<circle cx="12" cy="5" r="1"/><circle cx="12" cy="12" r="1"/><circle cx="12" cy="19" r="1"/>)"));
}

// Starts an action that nobody awaits; an empty one is ignored. The action is passed to the lambda
// as a by-value parameter, not a capture: parameters are copied into the coroutine frame, while
// captures would die with the temporary lambda at the first suspension. The copy also outlives the
// page whose config held the original.
void start(const FieldWorkerHome::AsyncAction &action) {
    if (!action) return;
    [](FieldWorkerHome::AsyncAction run) -> QCoro::Task<> {
        try {
            co_await run();
        } catch (...) {
            // The action reports its own failure.
        }
    }(action);
}

// The title bar: the panel colour over a hairline, like a page header.
class TitleBar final : public QWidget {
public:
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill every pixel
    // itself.
    TitleBar() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors v = VThemeX::v();
        painter.fillRect(rect(), v.panel);
        // Drawn after the panel fill, which would cover it. In a bar 50 high it takes row 49, the
        // last one.
        painter.fillRect(QRect(0, height() - 1, width(), 1), v.line);
    }
};

// Gives the button's own rectangle in global coordinates, not the area beneath it; the menus take
// it as their anchor.
QRect below(const QWidget *button) {
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}

} // namespace

FieldWorkerHome::FieldWorkerHome(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("fieldWorkerHome"));
    QPointer<FieldWorkerHome> self(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new TitleBar;
    bar->setObjectName(QStringLiteral("fieldWorkerBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(6);
    auto *title = new VLabel(_config.company.name(), VText::headingS, &VColors::text);
    title->setObjectName(QStringLiteral("fieldWorkerTitle"));
    title->setMaxLines(1);
    row->addWidget(title, 1, Qt::AlignVCenter);
    _langButton = new VButton({.label = _config.lang.code().toUpper(),
                               .onPressed = [self] { if (self) (void)self->openLangMenu(); },
                               .kind = VButtonKind::ghost,
                               .height = 32});
    _langButton->setObjectName(QStringLiteral("fieldWorkerLang"));
    row->addWidget(_langButton);
    _moreButton = new VIconButton(dotsIcon(), [self] { if (self) (void)self->openMoreMenu(); });
    _moreButton->setObjectName(QStringLiteral("fieldWorkerMore"));
    row->addWidget(_moreButton);
    column->addWidget(bar);
    // The stretch of 1 gives the page the height that the bar leaves.
    column->addWidget(new MeasuresPage({.repo = _config.repo, .office = false}), 1);
}

void FieldWorkerHome::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    (void)StringsX::s(this); // registers the home for changes of language
}

void FieldWorkerHome::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Updates the language that openLangMenu ticks along with the button's label. The more menu
    // needs nothing here, as it fetches its words each time it opens.
    if (event->type() == QEvent::LanguageChange) {
        _config.lang = StringsX::s(this).lang();
        _langButton->setLabel(_config.lang.code().toUpper());
    }
}

QCoro::Task<> FieldWorkerHome::openLangMenu() {
    QPointer<FieldWorkerHome> self(this);
    VMenuConfig menu;
    // The language code serves as the row's id, so the answer can be turned back into a Lang
    // below.
    for (const Lang lang : Lang::interfaceValues()) {
        menu.entries.push_back(VMenuEntry::row(lang.code(), lang.label(), lang == _config.lang ? VIcons::check() : VIcon()));
    }
    const std::optional<QString> chosen = co_await showVMenu(this, below(_langButton), std::move(menu));
    // Test self first: after the wait the page may be gone, and reading _config would then touch
    // freed memory. No choice means nothing changes.
    if (!self || !chosen) co_return;
    const Lang lang = Lang::fromCode(*chosen);
    // Only reports the choice; _config.lang and the button follow when a LanguageChange event
    // arrives.
    if (_config.onLang) _config.onLang(lang);
}

QCoro::Task<> FieldWorkerHome::openMoreMenu() {
    QPointer<FieldWorkerHome> self(this);
    const S s = StringsX::s(this);
    VMenuConfig menu;
    menu.entries.push_back(VMenuEntry::row(QStringLiteral("signOut"),
                                           s.t(QStringLiteral("Dil"), QStringLiteral("Sign out"), QStringLiteral("Odjava")),
                                           VIcons::signOut()));
    // The QPointer is also null once the session has been destroyed, so the row depends on the
    // session at the moment of opening.
    if (_config.session) {
        menu.entries.push_back(VMenuEntry::row(QStringLiteral("leave"),
                                               leaveWord(s),
                                               leaveIcon()));
    }
    menu.entries.push_back(VMenuEntry::row(QStringLiteral("deleteAccount"),
                                           s.t(QStringLiteral("Fshi llogarinë"), QStringLiteral("Delete account"),
                                               QStringLiteral("Obriši nalog")),
                                           VIcons::trash(), true));
    const std::optional<QString> chosen = co_await showVMenu(this, below(_moreButton), std::move(menu));
    if (!self || !chosen) co_return;
    // These ids must match those given to the rows above; an unmatched id does nothing.
    if (*chosen == QLatin1String("signOut")) start(_config.onSignOut);
    else if (*chosen == QLatin1String("leave")) (void)leave();
    else if (*chosen == QLatin1String("deleteAccount")) start(_config.onDeleteAccount);
}

QCoro::Task<> FieldWorkerHome::leave() {
    if (_leaving || !_config.session) co_return;
    QPointer<FieldWorkerHome> self(this);
    // Set before the wait, so a second call made while the confirmation is open returns at the
    // check above.
    _leaving = true;
    (void)co_await confirmLeaving(this, _config.session, _config.company.id(), _config.company.name());
    // On success the root view shows the next company or the company set-up in its place.
    if (self) _leaving = false;
}

} // namespace tesmaro
