// Precompiled once per test binary: the heavy headers nearly every test unit reads. Only
// headers from outside the project belong here, so that editing the project rebuilds no PCH; the
// exceptions are JSON with the note that its members are compiled once (engine/json.h) and its
// printer for test output, which rarely change.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "engine/json.h"
#include "tests/support/json_printer.h"
#include <qcoro/qcorotask.h>
#include <qcoro/qcoronetworkreply.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
