#pragma once

#include <QString>

#include <stdexcept>

namespace tesmaro {

// A replayed edit that found its row changed by a later edit, where it cannot be told which of
// its columns that later edit left alone: applying it would overwrite newer data.
class SupersededError : public std::runtime_error {
public:
    explicit SupersededError(const QString &table)
        : std::runtime_error(QStringLiteral("%1: changed by a later edit").arg(table).toStdString()) {}
};

} // namespace tesmaro
