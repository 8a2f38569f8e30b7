// The local backend at a company's size: a 500-row batch insert into a table of 100 000 rows, a
// filtered read of 1 000 of them (through an index, and by a column no index covers), each as a
// signed-in owner under row security, in memory and with the program's SQLite file; and what
// 100 000 rows cost in memory.
#ifdef TESMARO_BENCH_BACKEND
#include "server/local/local_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace tesmaro {
namespace {

constexpr const char *kCompany = "00000000-0000-4000-8000-000000000001";
constexpr const char *kOwner = "00000000-0000-4000-8000-0000000000aa";

std::string uuidOf(int kind, int number) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-%04x-%012x", kind, number);
    return text;
}

// A company of one owner with 100 quotes of 1 000 positions each.
class SizedCompany {
public:
    explicit SizedCompany(bool onFile) {
        if (onFile) {
            test::LocalBackend::Options options;
            options.dataFile = _dir.filePath(QStringLiteral("backend.sqlite"));
            _local = std::make_unique<test::LocalBackend>(options);
            _backend = &_local->backend();
        } else {
            _memory = std::make_unique<test::BackendServer>();
            _backend = _memory.get();
        }
        test::RestTables &tables = _backend->tables();
        tables.insert(QStringLiteral("companies"), Json{{"id", kCompany}, {"name", "Dritare Sh.p.k."}});
        tables.insert(QStringLiteral("profiles"), Json{{"id", kOwner}});
        tables.insert(QStringLiteral("memberships"),
                      Json{{"company_id", kCompany}, {"user_id", kOwner}, {"role", "owner"}, {"is_active", true}});
        tables.insert(QStringLiteral("customers"), Json{{"id", uuidOf(1, 1)}, {"company_id", kCompany}, {"name", "Ana"}});
        Json quotes = Json::array();
        for (int q = 0; q < 100; ++q) {
            quotes.push_back({{"id", uuidOf(2, q)}, {"company_id", kCompany}, {"customer_id", uuidOf(1, 1)}});
        }
        tables.insert(QStringLiteral("quotes"), quotes);
        for (int q = 0; q < 100; ++q) tables.insert(QStringLiteral("quote_items"), positions(q, 0, 1000));
    }

    // Positions of quote q, numbered from `first`.
    static Json positions(int q, int first, int count) {
        Json rows = Json::array();
        for (int i = first; i < first + count; ++i) {
            rows.push_back({{"id", uuidOf(3, q * 100000 + i)},
                            {"quote_id", uuidOf(2, q)},
                            {"company_id", kCompany},
                            {"kind", i % 7 == 0 ? "door" : "window"},
                            {"name", "Dritare " + std::to_string(i)},
                            {"qty", 1 + i % 3},
                            {"width_mm", 1200},
                            {"height_mm", 1400},
                            {"unit_price", 180.5},
                            {"position", "P" + std::to_string(i + 1)},
                            {"sort", i}});
        }
        return rows;
    }

    test::HttpResponse send(const QByteArray &method, const QByteArray &target, const Json &body = nullptr) {
        test::HttpRequest request;
        request.method = method;
        request.target = target;
        if (!body.is_null()) request.body = QByteArray::fromStdString(body.dump());
        return _backend->tables().handle(request, test::Caller::user(QString::fromLatin1(kOwner)));
    }

private:
    QTemporaryDir _dir;
    std::unique_ptr<test::LocalBackend> _local;
    std::unique_ptr<test::BackendServer> _memory;
    test::BackendServer *_backend = nullptr;
};

// Argument: 1 with the program's SQLite file (every batch on disk before its answer).
void BM_LocalBackendBatchInsert(benchmark::State &state) {
    SizedCompany company(state.range(0) != 0);
    int batch = 0;
    for (auto _ : state) {
        const test::HttpResponse response = company.send("POST", "/rest/v1/quote_items", SizedCompany::positions(0, 1000 + 500 * batch++, 500));
        if (response.status != 201) state.SkipWithError(response.body.constData());
    }
    state.counters["rows_before"] = 100000;
}
BENCHMARK(BM_LocalBackendBatchInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// Argument 0: 1 000 rows by quote (an indexed foreign key); 1: 100 rows by a column no index
// covers; 2: the last page of 1 000 of all 100 000 rows in the order of their ids (a full read
// page by page).
void BM_LocalBackendFilteredRead(benchmark::State &state) {
    SizedCompany company(false);
    const QByteArray target = state.range(0) == 0
                                  ? QByteArray("/rest/v1/quote_items?select=*&quote_id=eq.") + QByteArray::fromStdString(uuidOf(2, 42)) +
                                        "&order=sort.asc"
                              : state.range(0) == 1 ? QByteArray("/rest/v1/quote_items?select=*&sort=eq.500")
                                                    : QByteArray("/rest/v1/quote_items?select=*&order=id.asc&limit=1000&offset=99000");
    QByteArray body;
    for (auto _ : state) {
        const test::HttpResponse response = company.send("GET", target);
        body = response.body;
    }
    state.counters["rows"] = double(Json::parse(body.toStdString()).size());
}
BENCHMARK(BM_LocalBackendFilteredRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// All 100 000 rows read page by page (1 000 a page, ordered by id), as a figure over a whole
// table is read: each page finds and sorts the whole table again.
void BM_LocalBackendReadAllPages(benchmark::State &state) {
    SizedCompany company(false);
    for (auto _ : state) {
        for (int page = 0; page < 100; ++page) {
            const test::HttpResponse response =
                company.send("GET", "/rest/v1/quote_items?select=*&order=id.asc&limit=1000&offset=" + QByteArray::number(page * 1000));
            if (response.status != 200) state.SkipWithError(response.body.constData());
        }
    }
}
BENCHMARK(BM_LocalBackendReadAllPages)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program tesmaro-local-backend with 100 000 rows in its file: its resident memory once it
// has loaded them and answered a read (which builds the table's indexes).
void BM_LocalBackendProgramMemory(benchmark::State &state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("backend.sqlite"));
    {
        test::LocalBackend::Options options;
        options.dataFile = file;
        test::LocalBackend writer(options);
        test::RestTables &tables = writer.backend().tables();
        tables.insert(QStringLiteral("companies"), Json{{"id", kCompany}, {"name", "Dritare Sh.p.k."}});
        tables.insert(QStringLiteral("customers"), Json{{"id", uuidOf(1, 1)}, {"company_id", kCompany}, {"name", "Ana"}});
        Json quotes = Json::array();
        for (int q = 0; q < 100; ++q) quotes.push_back({{"id", uuidOf(2, q)}, {"company_id", kCompany}, {"customer_id", uuidOf(1, 1)}});
        tables.insert(QStringLiteral("quotes"), quotes);
        for (int q = 0; q < 100; ++q) tables.insert(QStringLiteral("quote_items"), SizedCompany::positions(q, 0, 1000));
    }
    for (auto _ : state) {
        QProcess program;
        const QString urlFile = dir.filePath(QStringLiteral("url"));
        QFile::remove(urlFile);
        program.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tesmaro-local-backend")),
                      {QStringLiteral("--data"), file, QStringLiteral("--url-file"), urlFile});
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo(urlFile).size() && waited.elapsed() < 60000 && program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(50);
        }
        QFile url(urlFile);
        if (!url.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the program did not start");
            break;
        }
        state.counters["start_s"] = double(waited.elapsed()) / 1000.0;
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QString::fromUtf8(url.readAll()).trimmed() + QStringLiteral("/rest/v1/quote_items?quote_id=eq.") +
                                     QString::fromStdString(uuidOf(2, 1))));
        request.setRawHeader("apikey", test::BackendServer::kKey);
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:")) state.counters["program_MB"] = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            }
        }
        program.terminate();
        program.waitForFinished(10000);
    }
}
BENCHMARK(BM_LocalBackendProgramMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace tesmaro
#endif
