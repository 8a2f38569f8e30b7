// Any bytes as a workbook: the reader gives rows or refuses with its own error, nothing else.
// An even first byte takes the rest as the XML of the shared strings and of the sheet (split at
// the first zero byte) and packs them into a real archive first, so that the fuzzer reaches the
// XML reading instead of stopping at the archive's checksums; an odd one reads the rest as the
// archive itself.
#include "features/catalog/article_files.h"

#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// One archive file per process, removed at its end.
const std::string &archivePath() {
    static const std::string path = "/tmp/tesmaro-fuzz-" + std::to_string(getpid()) + ".xlsx";
    [[maybe_unused]] static const bool removedAtExit = std::atexit([] { std::remove(archivePath().c_str()); }) == 0;
    return path;
}

QByteArray packed(const QByteArray &shared, const QByteArray &sheet) {
    const std::string &path = archivePath();
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return {};
    zip_file_add(archive, "xl/sharedStrings.xml", zip_source_buffer(archive, shared.constData(), shared.size(), 0), 0);
    zip_file_add(archive, "xl/worksheets/sheet1.xml", zip_source_buffer(archive, sheet.constData(), sheet.size(), 0), 0);
    if (zip_close(archive) != 0) return {};
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    QByteArray bytes = rest;
    if ((data[0] & 1) == 0) {
        const qsizetype split = rest.indexOf('\0');
        bytes = split < 0 ? packed(QByteArray(), rest) : packed(rest.left(split), rest.mid(split + 1));
    }
    try {
        const tesmaro::SheetRows rows = tesmaro::readXlsx(bytes);
        for (const auto &row : rows) {
            if (row.size() > static_cast<std::size_t>(tesmaro::kXlsxColumnLimit)) __builtin_trap();
        }
    } catch (const tesmaro::ArticleFileError &) {
    }
    return 0;
}
