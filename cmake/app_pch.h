// Precompiled once for the App library: the heavy outside headers most of its units read.
// Only headers from outside the project belong here, so that editing the project rebuilds no PCH.
#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
