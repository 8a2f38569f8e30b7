// The local backend at a company's size: the article import's 500-row batch into a catalogue of
// 100 000 articles, a filtered read of 1 000 of 100 000 positions (through an index, and by a
// column no index covers), each as a signed-in owner under row security, in memory and with the
// program's SQLite file; and what 100 000 rows cost in memory. The page at offset 99 000 is also
// read from PostgreSQL 15 with the same rows under the hosted schema's row security (the database
// tests' private cluster), as the REST service asks it, so that both are measured in one run. And
// a member's reads of a small company beside a large one, which row security narrows to the
// member's rows.
#ifdef TESMARO_BENCH_BACKEND
#include "bench/fixtures/bench_fixtures.h"
#include "server/local/invoice_procedures.h"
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

#ifdef TESMARO_BENCH_POSTGRES
#include "tests/server/support/database_store.h"
#endif

namespace tesmaro {
namespace {

constexpr const char *kCompany = "00000000-0000-4000-8000-000000000001";
constexpr const char *kOwner = "00000000-0000-4000-8000-0000000000aa";

using bench::uuidOf;

// The local backend in memory or with the program's SQLite file, and the requests of its owner.
class SizedCompany {
public:
    // A company of one owner with 100 quotes of 1 000 positions each.
    explicit SizedCompany(bool onFile) : SizedCompany(onFile, [](const bench::Store &store) {
        bench::sizedCompany(store, kCompany, kOwner, 100, 1000);
    }) {}
    SizedCompany(bool onFile, const std::function<void(const bench::Store &store)> &seed) {
        if (onFile) {
            test::LocalBackend::Options options;
            options.dataFile = _dir.filePath(QStringLiteral("backend.sqlite"));
            _local = std::make_unique<test::LocalBackend>(options);
            _backend = &_local->backend();
        } else {
            _memory = std::make_unique<test::BackendServer>();
            _backend = _memory.get();
        }
        seed(bench::storeOf(*_backend));
    }

    [[nodiscard]] test::RestTables &tables() { return _backend->tables(); }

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

// The article import's batch of 500 articles into a catalogue of 100 000; argument: 1 with the
// program's SQLite file (every batch on disk before its answer).
void BM_LocalBackendBatchInsert(benchmark::State &state) {
    SizedCompany company(state.range(0) != 0, [](const bench::Store &store) { bench::catalogueCompany(store, kCompany, kOwner, 100000); });
    int batch = 0;
    for (auto _ : state) {
        const test::HttpResponse response =
            company.send("POST", "/rest/v1/articles", bench::catalogueArticles(kCompany, 100000 + 500 * batch++, 500));
        if (response.status != 201) {
            state.SkipWithError(response.body.constData());
            break;
        }
    }
    state.counters["rows_before"] = 100000;
}
BENCHMARK(BM_LocalBackendBatchInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// Argument 0: 1 000 rows by quote (an indexed foreign key); 1: 100 rows by a column no index
// covers; 2: the last page of 1 000 of all 100 000 rows in the order of their ids, read again
// (the order kept from the read before); 3: that page after a change of the table (sorted anew).
void BM_LocalBackendFilteredRead(benchmark::State &state) {
    SizedCompany company(false);
    const QByteArray target = state.range(0) == 0
                                  ? QByteArray("/rest/v1/quote_items?select=*&quote_id=eq.") + QByteArray::fromStdString(uuidOf(2, 42)) +
                                        "&order=sort.asc"
                              : state.range(0) == 1 ? QByteArray("/rest/v1/quote_items?select=*&sort=eq.500")
                                                    : QByteArray("/rest/v1/quote_items?select=*&order=id.asc&limit=1000&offset=99000");
    const bool changeFirst = state.range(0) == 3;
    QByteArray body;
    int edit = 0;
    for (auto _ : state) {
        if (changeFirst) {
            state.PauseTiming();
            // Positions are written by their procedure alone: the backend changes one itself.
            company.tables().update(QStringLiteral("quote_items"), QStringLiteral("id"), uuidOf(3, 5),
                                    Json{{"notes", "edit " + std::to_string(edit++)}});
            state.ResumeTiming();
        }
        const test::HttpResponse response = company.send("GET", target);
        body = response.body;
    }
    state.counters["rows"] = double(Json::parse(body.toStdString()).size());
}
BENCHMARK(BM_LocalBackendFilteredRead)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

#ifdef TESMARO_BENCH_POSTGRES
// The same page from PostgreSQL 15: the company of SizedCompany, stored by the database, read as
// the owner under row security, the rows aggregated to JSON as the REST service answers them.
void BM_PostgresPageAtOffset(benchmark::State &state) {
    try {
        test::PgConnection db(test::PostgresCluster::instance().conninfo());
        const auto run = [&](const std::string &sql) {
            for (const test::PgResult &result : db.script(sql)) {
                if (!result.ok()) throw std::runtime_error(result.message);
            }
        };
        run("delete from public.companies where id = '" + std::string(kCompany) + "'; delete from auth.users where id = '" + kOwner + "';");
        bench::sizedCompany(test::databaseStore(db), kCompany, kOwner, 100, 1000);
        run("analyze;");
        const Json claims{{"sub", kOwner}, {"role", "authenticated"}};
        const std::string page = "begin; set local role authenticated; select set_config('request.jwt.claims', " + db.literal(claims.dump()) +
                                 ", true); select coalesce(json_agg(t), '[]')::text from (select quote_items.* from public.quote_items "
                                 "order by quote_items.id asc limit 1000 offset 99000) t; commit;";
        std::size_t rows = 0;
        for (auto _ : state) {
            const std::vector<test::PgResult> results = db.script(page);
            if (results.size() < 4 || !results[3].ok()) {
                state.SkipWithError("the page was not read");
                break;
            }
            rows = Json::parse(results[3].value()).size();
        }
        state.counters["rows"] = double(rows);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_PostgresPageAtOffset)->Unit(benchmark::kMillisecond);
#endif

// All 100 000 rows read page by page (1 000 a page, ordered by id), as a figure over a whole
// table is read: the first page sorts what it answers, the second the whole table, whose order
// the later pages take.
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

// A member of a small company among the rows of a large one: company A (an owner, three quotes
// of two positions) beside company B with 100 000 members (each a profile), 100 000 companies in
// all, and one quote of 100 000 positions. Each read is the owner's, or that of a user of no
// company, without a filter unless the argument names one, as the REST service answers it.
// Argument 0: quote_items; 1: quote_items by a user of no company; 2: quote_items of B's quote by
// its id; 3: quote_items of company B by its id; 4: memberships; 5: profiles; 6: companies.
void BM_LocalBackendMemberRead(benchmark::State &state) {
    constexpr const char *kSmall = "00000000-0000-4000-8000-00000000000a";
    constexpr const char *kLarge = "00000000-0000-4000-8000-00000000000b";
    constexpr const char *kNobody = "00000000-0000-4000-8000-0000000000bb";
    test::BackendServer backend;
    test::RestTables &tables = backend.tables();
    bench::smallBesideLarge(bench::storeOf(backend), kSmall, kLarge, kOwner, kNobody, 100000, 100000);
    const QByteArray targets[] = {"/rest/v1/quote_items?select=*",
                                  "/rest/v1/quote_items?select=*",
                                  "/rest/v1/quote_items?select=*&quote_id=eq." + QByteArray::fromStdString(uuidOf(2, 0)),
                                  QByteArray("/rest/v1/quote_items?select=*&company_id=eq.") + kLarge,
                                  "/rest/v1/memberships?select=*",
                                  "/rest/v1/profiles?select=*",
                                  "/rest/v1/companies?select=*"};
    const auto which = static_cast<std::size_t>(state.range(0));
    test::HttpRequest request;
    request.method = "GET";
    request.target = targets[which];
    const test::Caller caller = test::Caller::user(QString::fromLatin1(which == 1 ? kNobody : kOwner));
    QByteArray body;
    for (auto _ : state) {
        const test::HttpResponse response = tables.handle(request, caller);
        if (response.status != 200) {
            state.SkipWithError(response.body.constData());
            break;
        }
        body = response.body;
    }
    state.counters["rows"] = double(Json::parse(body.toStdString()).size());
}
BENCHMARK(BM_LocalBackendMemberRead)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// `create_invoice` by the owner (through the REST request, as the client calls it) when the
// company has this many invoices already: a procedure finds what it checks through the indexes,
// so its cost should not grow with the table.
void BM_LocalBackendCreateInvoice(benchmark::State &state) {
    test::BackendServer backend;
    test::InvoiceProcedures procedures(backend);
    test::RestTables &tables = backend.tables();
    const test::SignInService::Session session = bench::ownedCompany(backend, kCompany);
    const int before = static_cast<int>(state.range(0));
    bench::issuedInvoices(bench::storeOf(backend), kCompany, before);
    int made = 0;
    for (auto _ : state) {
        test::HttpRequest request;
        request.method = "POST";
        request.target = "/rest/v1/rpc/create_invoice";
        request.headers = {{"apikey", test::BackendServer::kKey}, {"Authorization", "Bearer " + session.accessToken.toUtf8()}};
        const Json params{{"p_id", uuidOf(5, made++)},
                          {"p_company", kCompany},
                          {"p_customer", uuidOf(1, 1)},
                          {"p_lines", Json::array({{{"description", "Dritare"}, {"qty", 2}, {"unit_price", 10.5}}})},
                          {"p_vat_rate", 18},
                          {"p_due_days", 15},
                          {"p_notes", nullptr}};
        request.body = QByteArray::fromStdString(params.dump());
        const test::HttpResponse response = tables.handle(request, test::Caller::user(session.userId));
        if (response.status != 200) {
            state.SkipWithError(response.body.constData());
            break;
        }
    }
    state.counters["invoices_before"] = before;
}
BENCHMARK(BM_LocalBackendCreateInvoice)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The program tesmaro-local-backend with 100 000 rows in its file: its resident memory once it
// has loaded them and answered a read (which builds the table's indexes).
void BM_LocalBackendProgramMemory(benchmark::State &state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("backend.sqlite"));
    {
        test::LocalBackend::Options options;
        options.dataFile = file;
        test::LocalBackend writer(options);
        bench::sizedCompany(bench::storeOf(writer.backend()), kCompany, kOwner, 100, 1000);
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
