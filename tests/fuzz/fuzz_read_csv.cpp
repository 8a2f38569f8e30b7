// Any bytes as delimited text: the reader must give rows and never fail.
#include "features/catalog/article_files.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const tesmaro::SheetRows rows = tesmaro::readCsv(bytes);
    // Every text it gives is trimmed.
    for (const auto &row : rows) {
        for (const QString &cell : row) {
            if (cell != cell.trimmed()) __builtin_trap();
        }
    }
    return 0;
}
