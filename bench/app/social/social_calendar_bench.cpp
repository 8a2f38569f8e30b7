// The social calendar with 500 posts: their states, the six counts and the grouping by day of
// one view; and, against the local backend, the calendar loading 500 thumbnails from a local
// image server (at most four downloads at once) and idle ticks that send nothing. A folder of
// its own keeps it in a unity batch of its own.
#include "bench/fixtures/bench_fixtures.h"
#include "features/admin/social/social_calendar.h"

#ifdef TESMARO_BENCH_BACKEND
#include "data/backend/backend_client.h"
#include "features/admin/social/admin_social.h"
#include "features/admin/social/social_post_row.h"
#include "server/local/http_server.h"
#include "server/local/social_function.h"
#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"
#include "shared/web_image_view.h"
#include "shared/web_images.h"

#include <QBuffer>
#include <QImage>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#endif

#include <benchmark/benchmark.h>

#include <QDateTime>

#include <string>
#include <vector>

namespace tesmaro {
namespace {

const QDateTime kCalendarNow(QDate(2026, 1, 15), QTime(12, 0), Qt::LocalTime);

void BM_SocialStatesCountsGrouping(benchmark::State &state) {
    const std::vector<Json> posts = SocialCalendar::sorted(bench::calendarPosts(kCalendarNow));
    const qint64 now = SocialCalendar::micros(kCalendarNow);
    std::size_t days = 0;
    for (auto _ : state) {
        const std::vector<SocialCalendar::Facts> facts = SocialCalendar::facts(posts);
        std::vector<SocialStand> stands;
        stands.reserve(posts.size());
        for (std::size_t i = 0; i < posts.size(); ++i) stands.push_back(SocialCalendar::stand(posts[i], facts[i], now, false));
        const auto counts = SocialCalendar::counts(posts, facts, stands, now);
        const auto groups = SocialCalendar::group(posts, facts, stands, SocialFilter::all, now);
        days = groups.size();
        benchmark::DoNotOptimize(counts.data());
    }
    state.counters["posts"] = double(posts.size());
    state.counters["days"] = double(days);
}
BENCHMARK(BM_SocialStatesCountsGrouping)->Unit(benchmark::kMillisecond);

#ifdef TESMARO_BENCH_BACKEND
QByteArray calendarPhoto() {
    QImage image(1080, 1350, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, ((x + y) * 5) & 255));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The calendar shown with 500 posts whose 500 thumbnails come from a local image server that
// takes 5 ms an answer; counts the most downloads the server saw at once.
void BM_SocialCalendarThumbnails(benchmark::State &state) {
    test::BackendServer backend;
    test::HttpServer images;
    if (!backend.start() || !images.listen()) state.SkipWithError("the local servers did not start");
    backend.connectClient();
    test::SocialFunction social(backend);
    backend.auth().addUser(QStringLiteral("ops@example.com"), QStringLiteral("dritare-2026"));
    const test::SignInService::Session session = backend.auth().sessionFor(QStringLiteral("ops@example.com"));
    BackendClient::instance().setSession(session.userId, session.accessToken);
    const QByteArray photo = calendarPhoto();
    images.route("/img/", [photo](const test::HttpRequest &) { return test::HttpResponse{200, {{"Content-Type", "image/jpeg"}}, photo}; });
    images.addFault("GET", "/img/", test::Fault::delay(5));
    // Every post lies ahead, so the first view lists them all.
    bench::operatorPosts(bench::storeOf(backend), session.userId.toStdString(),
                         bench::postsAhead(QStringLiteral("http://127.0.0.1:%1/img/").arg(images.port()).toStdString()));
    WebImages &loader = WebImages::instance();
    int atOnce = 0;
    int peak = 0;
    int idleRequests = 0;
    int rows = 0;
    for (auto _ : state) {
        loader.clearCache();
        loader.resetCounters();
        AdminSocial screen(std::make_shared<SupabaseSocial>());
        screen.resize(1000, 800);
        // Polled from the event loop itself (a test wait sleeps between its looks).
        bool done = false;
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            int pending = 0;
            for (const test::LoggedRequest &logged : images.log()) pending += logged.state == test::LoggedRequest::State::Pending ? 1 : 0;
            atOnce = std::max(atOnce, pending);
            if (!screen.desk().posts()) return;
            const auto found = screen.findChildren<SocialPostRow *>();
            rows = int(found.size());
            if (found.isEmpty()) return;
            for (const SocialPostRow *row : found) {
                if (row->thumbnail()->face() == WebImageView::Face::loading) return;
            }
            done = true;
            loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        poll.start();
        loop.exec();
        if (!done) state.SkipWithError("the thumbnails did not arrive");
        peak = std::max(peak, loader.peakRunning());
        // Nothing is stored as "publishing": the timer's ticks send nothing.
        backend.clearRequests();
        for (int tick = 0; tick < 50; ++tick) screen.desk().tick();
        QTest::qWait(50);
        idleRequests = int(backend.requestLines().size());
        images.clearLog();
    }
    state.counters["rows"] = rows;
    state.counters["fetches_at_once_server"] = atOnce;
    state.counters["fetches_at_once_loader"] = peak;
    state.counters["idle_tick_requests"] = idleRequests;
    BackendClient::instance().clearSession();
}
BENCHMARK(BM_SocialCalendarThumbnails)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

} // namespace
} // namespace tesmaro
