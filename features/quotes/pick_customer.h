#pragma once

#include "data/records/customer.h"
#include "data/repo.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace tesmaro {

// The picker's three answers: dismissed (false), "No customer" (null), or a customer.
struct CustomerPick {
    bool dismissed = true;
    std::optional<Customer> customer; // none with !dismissed means "No customer"
};

// The customer picker over the navigator of `context`: a search over the company's customers,
// "No customer" and "New customer". Answers the chosen or newly created customer, "No customer",
// or dismissed when the user tapped outside or pressed Escape.
[[nodiscard]] QCoro::Task<CustomerPick> pickCustomer(QWidget *context, Repo repo);

} // namespace tesmaro
