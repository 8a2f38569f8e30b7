#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <optional>

namespace tesmaro {

// A workbook's ZIP archive, read by the workbook module (a late module: core/late_module.h), which
// links libzip. It reads the bytes it was opened on, which must outlive it.
class WorkbookArchive {
public:
    virtual ~WorkbookArchive() = default;
    // The names of its entries, in the archive's order.
    [[nodiscard]] virtual QStringList names() const = 0;
    // The bytes of entry `name`; none when there is no such entry. Raises ArticleFileError when
    // the entry cannot be read or holds more than kXlsxPartLimit bytes.
    [[nodiscard]] virtual std::optional<QByteArray> entry(const char *name) const = 0;
};

// What the workbook module offers: the archive of a workbook's bytes; raises ArticleFileError
// when they are no ZIP archive.
struct WorkbookArchives {
    std::unique_ptr<WorkbookArchive> (*open)(const QByteArray &bytes);
};

} // namespace tesmaro
