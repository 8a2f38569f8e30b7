/*
 * Looks for a strings scope from the context first, then from its navigator, and ends with the
 * fallback strings, so a caller gets strings even for a null context.
 */
#include "shared/strings_of.h"

#include "l10n/strings_scope.h"
#include "shared/navigator.h"

namespace tesmaro {

S stringsOf(const QWidget *context) {
    if (context != nullptr) {
        if (const StringsScope *scope = StringsScope::nearest(context)) {
            return scope->s();
        }
    }
    if (Navigator *navigator = Navigator::of(context)) {
        if (const StringsScope *scope = StringsScope::nearest(navigator)) {
            return scope->s();
        }
    }
    return S::fallback();
}

} // namespace tesmaro
