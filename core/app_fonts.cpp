#include "core/app_fonts.h"

#include "core/v_text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QResource>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QtDebug>

#include <fontconfig/fontconfig.h>

#include <future>

namespace tesmaro {
namespace {

const char *const kResources[] = {":/assets/fonts/Geist.ttf", ":/assets/fonts/GeistMono.ttf"};

QString cacheFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!base.isEmpty()) {
        const QString folder = base + QStringLiteral("/tesmaro/fonts");
        if (QDir().mkpath(folder) && QFileInfo(folder).isWritable()) {
            return folder;
        }
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/tesmaro-fonts");
    QDir().mkpath(folder);
    return folder;
}

// Copies a resource into the cache under a name that carries its size and the time stamp that
// the resource compiler kept, so that other versions of the program never read a different file
// under the same name; a copy made by an earlier start is taken without reading the resource
// (whose pages would otherwise be loaded at every start). Processes that start together may
// write the same file; each write replaces it whole.
QString cachedCopy(const QString &resource, const QString &folder) {
    const QResource info(resource);
    if (!info.isValid()) {
        qWarning("AppFonts: resource %s is missing", qPrintable(resource));
        return {};
    }
    const qint64 size = info.uncompressedSize();
    const QString path = folder + QLatin1Char('/') + QFileInfo(resource).completeBaseName() + QLatin1Char('-') +
                         QString::number(size) + QLatin1Char('-') +
                         QString::number(info.lastModified().toSecsSinceEpoch(), 16) + QStringLiteral(".ttf");
    const QFileInfo existing(path);
    if (existing.exists() && existing.size() == size) {
        return path;
    }
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning("AppFonts: resource %s is missing", qPrintable(resource));
        return {};
    }
    const QByteArray bytes = source.readAll();
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit()) {
        qWarning("AppFonts: cannot write %s", qPrintable(path));
        return {};
    }
    return path;
}

std::future<bool> &pendingLoad() {
    static std::future<bool> pending;
    return pending;
}

} // namespace

bool AppFonts::load() {
    static bool loaded = false;
    if (loaded) {
        return true;
    }
    const QString folder = cacheFolder();
    bool ok = true;
    for (const char *resource : kResources) {
        const QString path = cachedCopy(QString::fromLatin1(resource), folder);
        const QByteArray file = QFile::encodeName(path);
        if (path.isEmpty() ||
            FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8 *>(file.constData())) ==
                FcFalse) {
            qWarning("AppFonts: fontconfig did not take %s", resource);
            ok = false;
        }
    }
    loaded = ok;
    return ok;
}

void AppFonts::startLoading() {
    // Qt takes the first thread that touches its thread data for the main thread. The loader
    // makes files (QObjects) on its own thread: were it first, the application's own thread
    // would not count as the main thread, and the program would now and then miss input.
    (void)QThread::currentThread();
    pendingLoad() = std::async(std::launch::async, [] { return load(); });
}

bool AppFonts::finishLoading() {
    std::future<bool> &pending = pendingLoad();
    return pending.valid() ? pending.get() : load();
}

bool AppFonts::available() {
    const QStringList families = QFontDatabase::families();
    return families.contains(QLatin1String(kFamily)) && families.contains(QLatin1String(kMonoFamily));
}

void AppFonts::applyApplicationFont() {
    if (!available()) {
        qWarning("AppFonts: Geist is not available; was AppFonts::load() called before the first font use?");
    }
    QApplication::setFont(VText::body.font());
}

} // namespace tesmaro
