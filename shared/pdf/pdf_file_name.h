#pragma once

#include <QString>

namespace tesmaro {

// The name a document is proposed under in the save dialog: the prefix, the number and ".pdf"
// ("oferta-" and "Q-2025-0042" give "oferta-Q-2025-0042.pdf"). The number comes from the backend,
// so it loses whatever could change where the file goes or how the name reads: path separators
// ("/", "\"), the characters no file system takes (: * ? " < > |) and control characters become
// "-", and leading dots and blanks are dropped. An empty number leaves the prefix's own "-" out.
[[nodiscard]] QString pdfFileName(const QString &prefix, const QString &number);

} // namespace tesmaro
