#include "core/app_fonts.h"

#include "core/v_text.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

#include <fontconfig/fontconfig.h>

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

// Copies a resource into the cache under a name that carries its digest, so that other
// versions of the program never read a different file under the same name. Processes that
// start together may write the same file; each write replaces it whole.
QString cachedCopy(const QString &resource, const QString &folder) {
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning("AppFonts: resource %s is missing", qPrintable(resource));
        return {};
    }
    const QByteArray bytes = source.readAll();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
    const QString path = folder + QLatin1Char('/') + QFileInfo(resource).completeBaseName() + QLatin1Char('-') +
                         digest + QStringLiteral(".ttf");
    const QFileInfo existing(path);
    if (existing.exists() && existing.size() == bytes.size()) {
        return path;
    }
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit()) {
        qWarning("AppFonts: cannot write %s", qPrintable(path));
        return {};
    }
    return path;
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
