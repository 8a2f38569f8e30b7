// Precompiled once for the App library: the heavy outside headers most of its units read.
// Only headers from outside the project belong here, so that editing the project rebuilds no PCH;
// the one exception, engine/json.h, is JSON itself with the note that its members are compiled once.
#pragma once

#include "engine/json.h"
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
