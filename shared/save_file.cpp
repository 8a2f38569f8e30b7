#include "shared/save_file.h"

#include "shared/files.h"

namespace tesmaro {

QString saveExtensionOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QCoro::Task<> saveFile(QByteArray bytes, QString name) {
    // The chosen path is of no further use: a saved document is not opened afterwards.
    const QString extension = saveExtensionOf(name);
    co_await Files::save(std::move(bytes), std::move(name), extension);
}

} // namespace tesmaro
