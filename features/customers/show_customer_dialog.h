#pragma once

#include "data/records/customer.h"
#include "data/repo.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace tesmaro {

// The customer dialog over the navigator of `context`: creates a customer, or edits or deletes
// `existing`. Answers the stored customer after Save, `existing` itself after Delete, and none
// after Cancel, a tap outside or Escape. A save or delete that was under way when the dialog
// closed still ends; when it succeeds, `onLateWrite` is called.
[[nodiscard]] QCoro::Task<std::optional<Customer>> showCustomerDialog(const QWidget *context, Repo repo,
                                                                      std::optional<Customer> existing = std::nullopt,
                                                                      std::function<void()> onLateWrite = {});

} // namespace tesmaro
