#pragma once

#include "data/records/customer.h"
#include "data/repo.h"

#include <QCoro/QCoroTask>

#include <utility>
#include <variant>

class QWidget;

namespace tesmaro {

// The picker's answer: a customer, "No customer" (the caller goes on without one), or dismissed
// (the caller does nothing). Made only by its three named constructors, so that a dismissal can
// never be read as "No customer", nor the other way round.
class CustomerPick {
public:
    [[nodiscard]] static CustomerPick dismissed() { return CustomerPick(Dismissed{}); }
    [[nodiscard]] static CustomerPick noCustomer() { return CustomerPick(NoCustomer{}); }
    [[nodiscard]] static CustomerPick of(Customer customer) { return CustomerPick(std::move(customer)); }

    [[nodiscard]] bool isDismissed() const { return std::holds_alternative<Dismissed>(_answer); }
    [[nodiscard]] bool isNoCustomer() const { return std::holds_alternative<NoCustomer>(_answer); }
    // The chosen or newly created customer; nullptr after "No customer" or a dismissal.
    [[nodiscard]] const Customer *customer() const { return std::get_if<Customer>(&_answer); }

private:
    struct Dismissed {};
    struct NoCustomer {};
    using Answer = std::variant<Dismissed, NoCustomer, Customer>;

    explicit CustomerPick(Answer answer) : _answer(std::move(answer)) {}

    Answer _answer;
};

// The customer picker over the navigator of `context`: a search over the company's customers,
// "No customer" and "New customer". Answers the chosen or newly created customer, "No customer",
// or dismissed when the user tapped outside or pressed Escape (or there is no screen to show it on).
[[nodiscard]] QCoro::Task<CustomerPick> pickCustomer(QWidget *context, Repo repo);

} // namespace tesmaro
