/*
 * Builds a file name from a prefix and a number, replacing unsuitable characters one for one
 * before trimming the start and the ends. With the prefix "oferta-", the number " ../x" becomes "
 * ..-x", then "-x", and gives "oferta--x.pdf".
 */
#include "shared/pdf/pdf_file_name.h"

namespace tesmaro {
namespace {

bool unsafeInFileName(QChar c) {
    // Format characters are invisible, and some of them change the direction in which a name
    // reads.
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
        c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
        return true;
    }
    return QStringLiteral("/\\:*?\"<>|").contains(c);
}

} // namespace

QString pdfFileName(const QString &prefix, const QString &number) {
    QString safe;
    safe.reserve(number.size());
    for (const QChar c : number) {
        safe += unsafeInFileName(c) ? QChar(u'-') : c;
    }
    // A name that starts with dots could read as "..", or hide the file.
    while (!safe.isEmpty() && (safe.front() == u'.' || safe.front().isSpace())) {
        safe.remove(0, 1);
    }
    safe = safe.trimmed();
    if (safe.isEmpty()) {
        QString bare = prefix;
        if (bare.endsWith(u'-')) bare.chop(1);
        return bare + QStringLiteral(".pdf");
    }
    return prefix + safe + QStringLiteral(".pdf");
}

} // namespace tesmaro
