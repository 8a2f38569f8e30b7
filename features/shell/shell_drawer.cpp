/*
 * Fills the drawer in one pass, in the constructor, from its own copy of the configuration; there
 * is no later refresh, so a changed language or module shows only in a newly built drawer. The
 * small classes on top paint themselves with the theme they read at each paint. A click goes from
 * an entry's handler into closeThen(), which dismisses the drawer's context and then runs an
 * action that holds copies of what it needs. PIN settings and sign-out run on as static
 * coroutines, which need no drawer object to finish.
 */
#include "features/shell/shell_drawer.h"

#include "app/pin_lock.h"
#include "app/show_pin_settings.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/backend/auth_client.h"
#include "shared/hairline.h"
#include "features/shell/shell_row.h"
#include "features/shell/theme_button.h"
#include "l10n/strings_scope.h"
#include "shared/error_text.h"
#include "shared/module_icons.h"
#include "shared/navigator.h"
#include "shared/show_v_toast.h"
#include "shared/v_abstract_button.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmaro {
namespace {

// Selects colours, icon size, text style and height together: Dense is a small muted row, while
// Danger differs from Normal in its colours alone.
enum class EntryLook { Normal, Danger, Dense };

// One row of the drawer: icon, label and an optional second line.
class DrawerEntry : public ShellRow {
public:
    DrawerEntry(VIcon icon, QString label, QString detail, EntryLook look, QWidget *parent)
        : ShellRow(parent), _icon(std::move(icon)), _label(std::move(label)), _detail(std::move(detail)), _look(look) {
        setAccessibleName(_label);
        setProperty("detail", _detail); // what tests read
        // A null detail means one line and 44 px, while a detail that is empty but not null still
        // gets the 52 px of two lines; Dense is tested first and is 36 px either way. The detail
        // is read from the member because the parameter has been moved from.
        setFixedHeight(look == EntryLook::Dense ? 36 : _detail.isNull() ? 44 : 52);
    }
    // The icon in the accent colour: the current module.
    void setAccentIcon(bool accent) {
        // Asks for no repaint: the constructor of ShellDrawer calls it while building the list,
        // before the entry is first painted.
        _accentIcon = accent;
        setProperty("accent", accent);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        paintBox(painter, QRectF(rect()).adjusted(8, 1, -8, -1));
        const bool dense = _look == EntryLook::Dense;
        const QColor textColor = _look == EntryLook::Danger ? p.danger : dense ? p.textMuted : p.text;
        // Danger and Dense are tested before the accent, so such a row keeps its own icon colour
        // even when marked as current.
        const QColor iconColor = _look == EntryLook::Danger ? p.danger
                                 : dense                    ? p.textMuted
                                 : _accentIcon              ? p.accent
                                                            : p.textSecondary;
        const double iconSize = dense ? 16 : 20;
        _icon.paint(painter, QRectF(18, 0, 20, height()), iconSize, iconColor);
        const double left = 52;
        // The text starts 14 px after the icon's box, which spans 18 to 38, and ends 16 px before
        // the right side: a row 300 px wide leaves 300 - 52 - 16 = 232 px. Below 68 px the width
        // is held at 0 instead of going negative.
        const double textWidth = std::max(0.0, width() - left - 16);
        const VTextStyle style = dense ? VText::label : VText::body;
        if (_detail.isNull()) {
            VPaint::text(painter, QRectF(left, 0, textWidth, height()), style, textColor, _label);
            return;
        }
        // Of the 52 px, the label takes 6 to 28 and the detail 28 to 44, which leaves 8 px below.
        VPaint::text(painter, QRectF(left, 6, textWidth, 22), style, textColor, _label);
        VPaint::text(painter, QRectF(left, 28, textWidth, 16), VText::label, p.textMuted, _detail);
    }

private:
    VIcon _icon;
    QString _label;
    QString _detail; // null: one line
    EntryLook _look;
    bool _accentIcon = false;
};

// A language code of the header: main text colour for the current language, else muted.
class LangCode : public VAbstractButton {
public:
    LangCode(QString code, bool current, QWidget *parent)
        : VAbstractButton(parent), _code(std::move(code)), _current(current) {
        setAccessibleName(_code);
        setProperty("current", current); // what tests read
        setFixedSize(30, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        if (focusVisible()) {
            painter.setRenderHint(QPainter::Antialiasing);
            VPaint::box(painter, QRectF(rect()), 6, Qt::transparent, p.accent, 1.5);
        }
        VPaint::text(painter, QRectF(rect()), VText::weight(VText::label, 600), _current ? p.text : p.textMuted,
                     _code, Qt::AlignCenter, false);
    }

private:
    QString _code;
    bool _current;
};

// The company's name in the header, on one line.
class HeaderTitle : public QWidget {
public:
    HeaderTitle(QString text, QWidget *parent) : QWidget(parent), _text(std::move(text)) {
        setObjectName(QStringLiteral("shell-drawer-company"));
        setProperty("text", _text); // what tests read
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The title takes the width left over in the header and gives way to the language codes,
        // which have a fixed size.
        setMinimumWidth(0);
        setFixedHeight(VText::headingS.lineHeightPx());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        VPaint::text(painter, QRectF(rect()), VText::headingS, VThemeX::v().text, _text);
    }

private:
    QString _text;
};

} // namespace

// `drawerContext` serves to look up the strings and later to close the drawer; `shell` is where
// things open once the drawer is gone. Both are held as QPointer, so a widget deleted in the
// meantime reads as null.
ShellDrawer::ShellDrawer(AppShell::Config config, QPointer<QWidget> shell, QWidget *drawerContext, QWidget *parent)
    : QWidget(parent), _config(std::move(config)), _shell(std::move(shell)), _drawerContext(drawerContext) {
    setObjectName(QStringLiteral("shell-drawer"));
    _config.body = nullptr; // the drawer never looks into the body
    const S s = StringsX::s(drawerContext);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new VScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 8, 0, 12);
    column->setSpacing(0);

    auto *header = new QWidget(list);
    auto *headerRow = new QHBoxLayout(header);
    // The left margin of 18 px starts the company's name where the icon boxes of the entries
    // start.
    headerRow->setContentsMargins(18, 4, 8, 4);
    headerRow->setSpacing(2);
    headerRow->addWidget(new HeaderTitle(_config.companyName, header), 1);
    for (const Lang lang : Lang::interfaceValues()) {
        auto *code = new LangCode(lang.code().toUpper(), lang == _config.lang, header);
        code->setObjectName(QStringLiteral("shell-drawer-lang-%1").arg(lang.code()));
        // The handler itself runs while the drawer is alive and may use `this`; the inner action
        // runs after the close and so captures copies of the callback and the language. The other
        // entries follow the same pattern.
        code->setOnClick([this, lang] {
            closeThen([onLang = _config.onLang, lang] {
                if (onLang) {
                    onLang(lang);
                }
            });
        });
        headerRow->addWidget(code);
    }
    auto *theme = new ThemeButton(_config.dark, {}, header);
    theme->setObjectName(QStringLiteral("shell-drawer-theme"));
    theme->setFields(_config.dark, [this](bool dark) {
        closeThen([onDark = _config.onDark, dark] {
            if (onDark) {
                onDark(dark);
            }
        });
    });
    headerRow->addWidget(theme);
    column->addWidget(header);
    column->addSpacing(6);
    column->addWidget(new Hairline(Qt::Horizontal, list));
    column->addSpacing(6);

    const std::vector<ShellItem> items = AppShell::_items(s);
    // `index` counts through the full list, hidden modules included, because it is the module
    // index given to onGo: with module 1 hidden, the second row shown still reports 2.
    for (int index = 0; index < static_cast<int>(items.size()); ++index) {
        if (_config.hiddenModules.contains(index)) {
            continue;
        }
        const ShellItem &item = items[static_cast<std::size_t>(index)];
        auto *entry = new DrawerEntry(item.icon, item.label, QString(), EntryLook::Normal, list);
        entry->setObjectName(QStringLiteral("shell-drawer-module-%1").arg(index));
        entry->setAccentIcon(index == _config.moduleIndex);
        entry->setOnClick([this, index] {
            closeThen([onGo = _config.onGo, index] {
                if (onGo) {
                    onGo(index);
                }
            });
        });
        column->addWidget(entry);
    }
    column->addSpacing(6);
    column->addWidget(new Hairline(Qt::Horizontal, list));
    column->addSpacing(6);

    // A null name is replaced by a non-null string, so the row keeps its two-line height whether
    // or not the name is known.
    auto *profile = new DrawerEntry(VIcons::person(),
                                    s.t(QStringLiteral("Profili"), QStringLiteral("Profile"), QStringLiteral("Profil")),
                                    _config.userName.isNull() ? QStringLiteral("") : _config.userName,
                                    EntryLook::Normal, list);
    profile->setObjectName(QStringLiteral("shell-drawer-profile"));
    profile->setOnClick([this] {
        closeThen([onProfile = _config.onProfile] {
            if (onProfile) {
                onProfile();
            }
        });
    });
    column->addWidget(profile);

    auto *pin = new DrawerEntry(VIcons::lock(),
                                s.t(QStringLiteral("Kodi PIN (4 shifra)"), QStringLiteral("PIN code (4 digits)"),
                                    QStringLiteral("PIN kod (4 cifre)")),
                                QString(), EntryLook::Normal, list);
    pin->setObjectName(QStringLiteral("shell-drawer-pin"));
    // The task is started and not awaited. The settings open over the shell, since the drawer is
    // being closed by then.
    pin->setOnClick([this] {
        closeThen([shell = _shell] { openPinSettings(shell); });
    });
    column->addWidget(pin);

    auto *signOutEntry = new DrawerEntry(VIcons::signOut(), s.signOut(), QString(), EntryLook::Danger, list);
    signOutEntry->setObjectName(QStringLiteral("shell-drawer-sign-out"));
    signOutEntry->setOnClick([this] {
        closeThen([onSignOut = _config.onSignOut] { signOut(onSignOut); });
    });
    column->addWidget(signOutEntry);

    auto *deleteEntry = new DrawerEntry(VIcons::trash(),
                                        s.t(QStringLiteral("Fshi llogarinë"), QStringLiteral("Delete account"),
                                            QStringLiteral("Obriši nalog")),
                                        QString(), EntryLook::Dense, list);
    deleteEntry->setObjectName(QStringLiteral("shell-drawer-delete"));
    deleteEntry->setOnClick([this] {
        closeThen([onDeleteAccount = _config.onDeleteAccount] {
            if (onDeleteAccount) {
                onDeleteAccount();
            }
        });
    });
    column->addWidget(deleteEntry);
    // Takes up any spare height, so that the rows stay packed at the top.
    column->addStretch(1);
    scroll->setContent(list);
}

// `action` must not touch the drawer, as it runs after the dismissal, and must hold a callable, as
// it is called unchecked; the handlers pass lambdas that test the optional callback inside. With a
// null context there is nothing to dismiss and the action still runs.
void ShellDrawer::closeThen(const std::function<void()> &action) {
    // The copy outlives the drawer, which closing deletes soon after.
    const auto run = action;
    if (_drawerContext) {
        Navigator::dismiss(_drawerContext.data());
    }
    run();
}

QCoro::Task<> ShellDrawer::openPinSettings(QPointer<QWidget> context) {
    const auto &session = AuthClient::instance().currentSession();
    if (!session.has_value()) {
        co_return;
    }
    // A copy of the id, so that nothing after the suspension depends on `session`, which may end
    // while the settings are open.
    const QString userId = session->user.id;
    // The PIN entry does not await this task, so a failure has to be handled in here. The wait can
    // outlast the shell; `context` is then null and the error goes unshown.
    try {
        co_await showPinSettings(context.data(), userId);
    } catch (const std::exception &e) {
        // The store failed: say so where the user is.
        if (context) {
            showVToast(context.data(), errorText(context.data(), e), true);
        }
    }
}

// The callback is taken by value and so lives in the coroutine's frame: the drawer's entry does
// not await the task, and its own copy may be gone while the sign-out is suspended.
QCoro::Task<> ShellDrawer::signOut(std::function<QCoro::Task<>()> onSignOut) {
    // Comes before the first suspension, so the lock is reset before the sign-out starts, and also
    // when there is no callback.
    PinLock::instance().reset();
    if (onSignOut) {
        co_await onSignOut();
    }
}

} // namespace tesmaro
