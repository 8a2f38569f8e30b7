#pragma once

#include "data/catalog/catalog.h"
#include "data/repo.h"
#include "features/catalog/article_files.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

// One accepted line of an article file.
struct ImportRow {
    QString code;
    QString name;
    QString kind;
    QString unit;
    std::optional<double> price;
    std::optional<double> cost;
    std::optional<QString> existingId; // the catalogue's article with this code (any letter case)
    int line = 0;                      // the line of the file, from 1
};

// What was written when an import ends, also when a row was refused.
struct ImportOutcome {
    int created = 0;
    int updated = 0;
    std::optional<int> refusedLine; // the file's line of the refused row
    QString refusedCode;
    QString refusal;                // the backend's words
    // Set by the user while the writes run: they end before the next batch (or row), and the
    // rows after it are not written.
    bool stop = false;
};

// Articles from a price list: reading the file, finding its header, mapping its lines to
// articles, the confirmation, and writing them in batches with their costs.
class ArticleImport {
public:
    // Rows written in one request.
    static constexpr int kBatch = 500;

    struct Mapped {
        std::vector<ImportRow> rows;
        std::optional<QString> outcome; // "header" or "empty" when there is nothing to import
    };
    // Reports the rows written so far, of all.
    using Progress = std::function<void(int done, int total)>;

    // Runs the whole import over `context` (the catalogue page): the file, the confirmation, the
    // writes with a progress dialog that ends with what was created, updated or refused. True
    // when rows were written; false when nothing was (no file, a message shown, cancelled). A
    // refused write is raised after the rows before it are written.
    static QCoro::Task<bool> importArticles(QPointer<QWidget> context, std::shared_ptr<const Catalog> catalog,
                                            bool costs, Repo repo);

    [[nodiscard]] static Mapped mapRows(const SheetRows &rows, const Catalog &catalog);
    // Lower case, trimmed, without ".", "_" and ":".
    [[nodiscard]] static QString _norm(const QString &text);
    // A number of a price cell: "1.234,50", "1,234.50", "95,00 €"; none when it is not one.
    [[nodiscard]] static std::optional<double> _num(const QString &text);

    // The switched-off articles among codes meant as new (code → {id, code, kind, unit}): those
    // rows revive them, so that the import does not insert a code the company already has.
    [[nodiscard]] static QCoro::Task<std::map<QString, Json>> inactiveCodes(Repo repo, std::vector<QString> codes);
    // Writes the rows in file order, in batches, with their costs when `costs`; a refused batch
    // is written again row by row up to the refused row, which raises. Ends early once
    // `outcome->stop` is set.
    static QCoro::Task<ImportOutcome> write(Repo repo, std::vector<ImportRow> rows, bool costs, Progress progress,
                                            std::shared_ptr<ImportOutcome> outcome);

    // The template: a byte-order mark and four lines ended by CR LF, fields split by ";".
    [[nodiscard]] static QByteArray importTemplate();
    // Offers the template in the save dialog as "tesmaro-artikujt.csv".
    static QCoro::Task<> downloadImportTemplate();
};

} // namespace tesmaro
