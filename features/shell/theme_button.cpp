/*
 * A button that asks for the other palette but leaves its own state alone: a click passes the
 * opposite of _dark to the callback, and the icon and texts follow when setFields brings the new
 * value. The texts are also read again when the language changes.
 */
#include "features/shell/theme_button.h"

#include "l10n/strings_scope.h"
#include "shared/v_icons.h"

#include <QEvent>

namespace tesmaro {

ThemeButton::ThemeButton(bool dark, std::function<void(bool)> onDark, QWidget *parent)
    : VIconButton(dark ? VIcons::sun() : VIcons::moon(), {}, {}, parent), _dark(dark), _onDark(std::move(onDark)) {
    setObjectName(QStringLiteral("shell-theme"));
    setOnClick([this] {
        // Copied first, because the callback may lead to setFields, which would replace _onDark
        // while it is still running.
        const auto onDark = _onDark;
        const bool next = !_dark;
        if (onDark) {
            onDark(next);
        }
    });
    retext();
}

void ThemeButton::setFields(bool dark, std::function<void(bool)> onDark) {
    _dark = dark;
    _onDark = std::move(onDark);
    setIcon(dark ? VIcons::sun() : VIcons::moon());
    retext();
}

void ThemeButton::retext() {
    const S s = StringsX::s(this);
    const QString text = _dark ? s.t(QStringLiteral("Tema e çelët"), QStringLiteral("Light theme"),
                                     QStringLiteral("Svetla tema"))
                               : s.t(QStringLiteral("Tema e errët"), QStringLiteral("Dark theme"),
                                     QStringLiteral("Tamna tema"));
    setToolTip(text);
    setAccessibleName(text);
}

void ThemeButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        retext();
    }
    VIconButton::changeEvent(event);
}

} // namespace tesmaro
