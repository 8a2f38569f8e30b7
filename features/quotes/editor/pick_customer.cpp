/*
 * Shows the customer picker as a shadowed layer over the caller's screen and turns the navigator's
 * untyped answer into a CustomerPick. The coroutine opens the layer, gives the search field the
 * focus and then waits until the layer is closed. A Customer in the answer is the choice and the
 * text kNone is "No customer"; anything else counts as a dismissal.
 */
#include "features/quotes/editor/pick_customer.h"

#include "features/quotes/editor/customer_picker.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/strings_of.h"
#include "shared/v_search_field.h"

#include <QPointer>

namespace tesmaro {

QCoro::Task<CustomerPick> pickCustomer(QWidget *context, Repo repo) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) co_return CustomerPick::dismissed();
    OverlayLayer::Options options;
    options.placement = [](const QRect &area, QWidget *) { return CustomerPicker::placeIn(area); };
    options.shadowRadius = CustomerPicker::kRadius;
    // The picker reads the language of the screen it opened from.
    auto *scope = new StringsScope(stringsOf(context));
    auto *picker = new CustomerPicker(std::move(repo), scope);
    scope->setChild(picker);
    QPointer<VSearchField> search = picker->searchField();
    auto opening = navigator->open(new OverlayLayer(scope, options));
    // The layer is on screen now: the search field takes the focus at once.
    if (search) search->focusInput();
    const std::optional<std::any> answer = co_await std::move(opening);
    if (!answer.has_value() || !answer->has_value()) co_return CustomerPick::dismissed();
    if (const auto *customer = std::any_cast<Customer>(&*answer)) {
        co_return CustomerPick::of(*customer);
    }
    // The type tells the answers apart: a QString counts only when it equals kNone, so another
    // text falls through to the dismissal below.
    if (const auto *text = std::any_cast<QString>(&*answer); text != nullptr && *text == CustomerPicker::kNone) {
        co_return CustomerPick::noCustomer();
    }
    co_return CustomerPick::dismissed();
}

} // namespace tesmaro
