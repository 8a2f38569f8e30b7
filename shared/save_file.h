#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace tesmaro {

// Asks the user where to save a document proposed as name and writes the bytes there, replacing
// any file, flushed to disk. The dialog offers only the extension after the name's last "."
// (every file type when the name has none). A cancelled dialog writes nothing and reports
// nothing; a failing dialog or write is thrown.
QCoro::Task<> saveFile(QByteArray bytes, QString name);

// The part of the name after its last "."; empty when there is no "." or nothing follows it.
[[nodiscard]] QString saveExtensionOf(const QString &name);

} // namespace tesmaro
