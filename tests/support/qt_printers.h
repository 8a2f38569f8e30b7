#pragma once

// Readable test output for Qt values: gtest finds these by argument-dependent lookup.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) {
    // Long texts are cut, so that a failing 4 MB value does not flood the log.
    constexpr qsizetype kShown = 200;
    *os << '"' << text.left(kShown).toStdString() << '"';
    if (text.size() > kShown) {
        *os << "… (" << text.size() << " characters)";
    }
}

inline void PrintTo(const QJsonObject &object, std::ostream *os) {
    *os << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonValue &value, std::ostream *os) {
    if (value.isObject()) {
        PrintTo(value.toObject(), os);
    } else if (value.isArray()) {
        *os << QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    } else if (value.isString()) {
        PrintTo(value.toString(), os);
    } else if (value.isDouble()) {
        *os << value.toDouble();
    } else if (value.isBool()) {
        *os << (value.toBool() ? "true" : "false");
    } else {
        *os << (value.isNull() ? "null" : "undefined");
    }
}
