// The workbook module: a workbook's ZIP archive read by libzip, loaded with the module when the
// first workbook is read.
#include "core/late_module.h"
#include "features/catalog/article_files.h"
#include "features/catalog/workbook_archive.h"

#include <zip.h>

namespace tesmaro {
namespace {

// Discarding closes the archive without writing anything back, which suits one that is opened
// read-only.
struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// Owns the open archive and, through it, the source over the workbook's bytes; both end with this
// object.
class ZipWorkbookArchive final : public WorkbookArchive {
public:
    explicit ZipWorkbookArchive(zip_t *archive) : _archive(archive) {}

    QStringList names() const override {
        QStringList names;
        const zip_int64_t count = zip_get_num_entries(_archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *name = zip_get_name(_archive.get(), static_cast<zip_uint64_t>(i), 0);
            // An entry whose name libzip cannot give is left out, so the list may be shorter than
            // the entry count.
            if (name != nullptr) names << QString::fromUtf8(name);
        }
        return names;
    }

    // A missing entry is an ordinary answer, while trouble with an existing one raises an error.
    std::optional<QByteArray> entry(const char *name) const override {
        const zip_int64_t index = zip_name_locate(_archive.get(), name, 0);
        if (index < 0) return std::nullopt;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(_archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
            throw ArticleFileError("a part of the workbook cannot be read");
        }
        // Refuses an oversized part before unpacking it, when the archive states a size at all.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(kXlsxPartLimit)) {
            throw ArticleFileError("a part of the workbook is larger than 64 MiB");
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen_index(_archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file) throw ArticleFileError("a part of the workbook cannot be opened");
        QByteArray out;
        char buffer[64 * 1024];
        // The stored size is the archive's word: the bytes themselves are counted too.
        for (;;) {
            const zip_int64_t read = zip_fread(file.get(), buffer, sizeof buffer);
            if (read < 0) throw ArticleFileError("a part of the workbook is damaged");
            if (read == 0) break;
            // Tested before appending, so the result does not grow past the limit.
            if (out.size() + read > kXlsxPartLimit) throw ArticleFileError("a part of the workbook is larger than 64 MiB");
            out.append(buffer, static_cast<qsizetype>(read));
        }
        return out;
    }

private:
    std::unique_ptr<zip_t, ZipCloser> _archive;
};

std::unique_ptr<WorkbookArchive> open(const QByteArray &bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays with the byte array.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw ArticleFileError("the workbook cannot be read");
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        // Opening takes over the source only when it succeeds; after a failure it is still ours to
        // free.
        zip_source_free(source);
        throw ArticleFileError("the file is not a workbook");
    }
    return std::make_unique<ZipWorkbookArchive>(archive);
}

const WorkbookArchives kArchives{&open};

} // namespace
} // namespace tesmaro

TESMARO_MODULE(workbook, tesmaro::kArchives)
