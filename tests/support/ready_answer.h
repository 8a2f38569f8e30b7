#pragma once

#include <QJsonValue>

#include <qcoro/qcorotask.h>

namespace tesmaro::test {

// A channel handler's answer that is there at once, as the fake platform handlers give it.
inline QCoro::Task<QJsonValue> readyAnswer(QJsonValue value) { co_return value; }

} // namespace tesmaro::test
