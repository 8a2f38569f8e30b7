#pragma once

#include <QCoreApplication>
#include <QString>

namespace tesmaro::test {

// The folder of grabs: $TESMARO_GRAB_DIR when set, else "grabs" beside the test binary (the
// build folder). Found at run time so that no unit compiles in a path of its clone, which would
// keep the compiler cache from sharing it between clones.
[[nodiscard]] inline QString grabDir() {
    const QByteArray fromEnv = qgetenv("TESMARO_GRAB_DIR");
    if (!fromEnv.isEmpty()) {
        return QString::fromLocal8Bit(fromEnv);
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/grabs");
}

} // namespace tesmaro::test
