// The article import at the size of a supplier's price list: reading 10 000 lines of CSV and
// mapping them, reading a workbook of 10 000 × 6 cells, and the whole write against the local
// test backend with 20 ms added to every call.
#include "data/catalog/catalog.h"
#include "features/catalog/article_files.h"
#include "features/catalog/article_import.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sys/resource.h>
#include <zip.h>

#include <memory>

#ifdef TESMARO_BENCH_BACKEND
#include "bench/fixtures/bench_fixtures.h"
#include "data/backend/backend_client.h"
#include "tests/support/await_task.h"
#include "server/local/local_backend.h"
#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"
#endif

namespace tesmaro {
namespace {

QByteArray priceListCsv(int rows) {
    QByteArray csv("\xEF\xBB\xBFKodi;Emri;Lloji;Njësia;Çmimi;Kosto\r\n");
    for (int i = 0; i < rows; ++i) {
        csv += "ART-" + QByteArray::number(100000 + i) + ";\"Profil furnitori \"\"" + QByteArray::number(i) +
               "\"\" me emër\";" + (i % 2 ? "frame" : "Dorezë") + ";m;" + QByteArray::number(3 + i % 90) + ",50;" +
               QByteArray::number(2 + i % 60) + ",10\r\n";
    }
    return csv;
}

// Makes a workbook with just the two parts filled in here, shared strings and one sheet, and
// without a header row. Names go through the shared table while codes, kinds and units stand in
// their cells, so reading it meets both ways of storing text as well as plain numbers.
QByteArray priceListXlsx(int rows) {
    QByteArray shared("<sst>");
    QByteArray sheet("<worksheet><sheetData>");
    for (int i = 0; i < rows; ++i) {
        shared += "<si><t>Profil furnitori " + QByteArray::number(i) + "</t></si>";
        // Rows count from 1 but shared strings from 0, so cell B1 holds index 0 and B10000 index
        // 9999.
        const QByteArray r = QByteArray::number(i + 1);
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>ART-" + QByteArray::number(100000 + i) +
                 "</t></is></c><c r=\"B" + r + "\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c><c r=\"C" + r +
                 "\" t=\"inlineStr\"><is><t>frame</t></is></c><c r=\"D" + r + "\" t=\"inlineStr\"><is><t>m</t></is></c><c r=\"E" +
                 r + "\"><v>" + QByteArray::number(3.5 + i % 90) + "</v></c><c r=\"F" + r + "\"><v>" +
                 QByteArray::number(2.1 + i % 60) + "</v></c></row>";
    }
    shared += "</sst>";
    sheet += "</sheetData></worksheet>";
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("list.xlsx")).toUtf8();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // With 0 as its last argument zip_source_buffer takes no ownership of the bytes and makes no
    // copy. `shared` and `sheet` therefore have to stay alive and unchanged until zip_close.
    zip_file_add(archive, "xl/sharedStrings.xml", zip_source_buffer(archive, shared.constData(), shared.size(), 0), 0);
    zip_file_add(archive, "xl/worksheets/sheet1.xml", zip_source_buffer(archive, sheet.constData(), sheet.size(), 0), 0);
    // libzip reads the sources and writes the archive only here, so the file cannot be read back
    // any earlier.
    zip_close(archive);
    QFile file(QString::fromUtf8(path));
    file.open(QIODevice::ReadOnly);
    // The bytes are returned rather than the path, because the temporary folder is deleted with
    // `dir` on return.
    return file.readAll();
}

// Linux gives ru_maxrss in kilobytes, so dividing by 1 024 yields megabytes. It is the highest
// mark of the whole process and never falls, so benchmarks run earlier in the same process count
// towards it.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_CatalogueReadCsv(benchmark::State &state) {
    const QByteArray csv = priceListCsv(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(readCsv(csv));
}
BENCHMARK(BM_CatalogueReadCsv)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CatalogueMapRows(benchmark::State &state) {
    // The text is parsed once, before the loop, which leaves only the mapping in the measured
    // time.
    const SheetRows rows = readCsv(priceListCsv(static_cast<int>(state.range(0))));
    const Catalog catalog = Catalog::demo();
    for (auto _ : state) benchmark::DoNotOptimize(ArticleImport::mapRows(rows, catalog));
}
BENCHMARK(BM_CatalogueMapRows)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CatalogueReadXlsx(benchmark::State &state) {
    const QByteArray book = priceListXlsx(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(readXlsx(book));
    // Read after the loop, so the mark covers the making of the workbook as well as the reading.
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["file_kB"] = book.size() / 1024.0;
}
BENCHMARK(BM_CatalogueReadXlsx)->Arg(10000)->Unit(benchmark::kMillisecond);

#ifdef TESMARO_BENCH_BACKEND
// The writes of an import, every call late by the second argument (ms) as over a real network;
// with the third argument 1 against the program's backend with its SQLite file (every change on
// disk before its answer), else against the backend in memory.
void BM_CatalogueImportWrites(benchmark::State &state) {
    // Mapped against an empty catalogue, so no line can meet an article that is already there. The
    // mapping is done once and the same rows are written in each turn.
    const Catalog catalog = Catalog(Catalog::Contents{});
    const auto mapped = ArticleImport::mapRows(readCsv(priceListCsv(static_cast<int>(state.range(0)))), catalog);
    for (auto _ : state) {
        // Starting a backend, signing in and setting the delays stay out of the measured time.
        state.PauseTiming();
        // Declared before the backends so that it outlives them: the folder holding the SQLite
        // file is removed only after the program using it has been let go.
        QTemporaryDir dir;
        std::unique_ptr<test::LocalBackend> program;
        std::unique_ptr<test::BackendServer> memory;
        if (state.range(2) != 0) {
            test::LocalBackend::Options options;
            options.dataFile = dir.filePath(QStringLiteral("backend.sqlite"));
            program = std::make_unique<test::LocalBackend>(options);
            if (!program->start()) state.SkipWithError("the local backend did not start");
        } else {
            memory = std::make_unique<test::BackendServer>();
            if (!memory->start()) state.SkipWithError("the local backend did not start");
        }
        // Just one of the two pointers is set, and from here on both kinds of run work through the
        // same server interface.
        test::BackendServer *backend = program ? &program->backend() : memory.get();
        backend->connectClient();
        // The backend lets only members write: the company's owner signs in.
        const std::string company = "00000000-0000-4000-8000-000000000001";
        // Done before the delays are set below, so the preparation itself is not slowed. The id
        // has to be the one given to Repo further down, since the session is that of this
        // company's owner.
        const test::SignInService::Session session = bench::ownedCompany(*backend, company);
        BackendClient::instance().setSession(session.userId, session.accessToken);
        // With 0 no delay is set at all; with 20 each matching POST and GET is answered 20 ms
        // late.
        if (state.range(1) > 0) {
            backend->fault("POST", "/rest/v1/", test::Fault::delay(static_cast<int>(state.range(1))));
            backend->fault("GET", "/rest/v1/", test::Fault::delay(static_cast<int>(state.range(1))));
        }
        int calls = 0;
        state.ResumeTiming();
        // Drives the import to its end on this thread, with five minutes as the limit for the
        // wait.
        const ImportOutcome outcome = test::awaitTask(
            ArticleImport::write(Repo(QStringLiteral("00000000-0000-4000-8000-000000000001")), mapped.rows, true, {},
                                 std::make_shared<ImportOutcome>()),
            std::chrono::minutes(5));
        state.PauseTiming();
        // Taken while the backend still exists, as its record of requests goes with it below.
        calls = static_cast<int>(backend->requests().size());
        state.counters["created"] = outcome.created;
        state.counters["calls"] = calls;
        // A refused line would leave the writes measured short of the whole list.
        if (outcome.refusedLine) {
            state.SkipWithError(("line " + std::to_string(*outcome.refusedLine) + " refused: " + outcome.refusal.toStdString()).c_str());
        }
        // Taken down while the clock stands; `backend` points into one of these and must not be
        // used after this.
        memory.reset();
        program.reset();
        state.ResumeTiming();
    }
}
// Arguments: lines, added latency in ms, the program's file (1) or memory (0).
BENCHMARK(BM_CatalogueImportWrites)
    ->Args({1000, 0, 0})
    ->Args({1000, 20, 0})
    ->Args({10000, 20, 0})
    ->Args({10000, 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
#endif

} // namespace
} // namespace tesmaro
