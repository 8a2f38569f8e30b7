/*
 * Answers image requests from a cache or through a limited number of downloads. A request that
 * misses the cache joins the job for the same address, box and fit, or opens one whose key waits
 * in the queue. pump() starts queued jobs while slots are free; fetch() downloads and decodes,
 * gives its slot back, lets finish() cache the image and answer the waiters, and calls pump()
 * again. The jobs, the queue and the counters are shared without a lock, so apart from decode(),
 * which touches none of them, the work belongs on the loader's own thread.
 */
#include "shared/web_images.h"

#include "data/backend/backend_client.h"
#include "shared/off_thread.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// A 200 by 100 cover box gives "200x100c " and the address. The address goes in last: an escape
// such as %20 in it would be taken for a place marker by a later arg().
QString keyOf(const QString &address, QSize box, WebImages::Fit fit) {
    return QStringLiteral("%1x%2%3 %4")
        .arg(box.width())
        .arg(box.height())
        .arg(fit == WebImages::Fit::cover ? QLatin1Char('c') : QLatin1Char('f'))
        .arg(address);
}

} // namespace

WebImages::WebImages() : QObject(QCoreApplication::instance()) {
    // Costs are counted in KiB, as in finish(), because bytes could overflow an int: 96 MiB
    // becomes 98304.
    _cache.setMaxCost(int(_limits.cacheBytes / 1024));
}

WebImages &WebImages::instance() {
    // Lives as long as the application, as the network manager it fetches through.
    static QPointer<WebImages> images;
    // The application owns the loader as its parent, so the pointer clears itself when the
    // application is destroyed.
    if (images.isNull()) images = new WebImages();
    return *images;
}

bool WebImages::webAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void WebImages::setLimits(Limits limits) {
    _limits = limits;
    _cache.setMaxCost(int(std::max<qint64>(1, _limits.cacheBytes / 1024)));
    // A higher maxFetches may let queued jobs start at once. Downloads already running keep the
    // limits they copied at their start.
    pump();
}

void WebImages::resetCounters() {
    // Downloads still running count towards the new peak, so it restarts from their number and not
    // from zero.
    _peak = _running;
    _started = 0;
}

void WebImages::clearCache() { _cache.clear(); }

// The cache keeps ownership: the pointer is good only until the entry is evicted, replaced or
// cleared.
const QImage *WebImages::cached(const QString &address, QSize box, Fit fit) const {
    return _cache.object(keyOf(address, box, fit));
}

void WebImages::request(const QString &address, QSize box, Fit fit, QObject *receiver, Done done) {
    if (!done) return;
    if (!webAddress(address) || box.isEmpty()) {
        done(QImage());
        return;
    }
    const QString key = keyOf(address, box, fit);
    if (const QImage *image = _cache.object(key)) {
        done(*image);
        return;
    }
    auto found = _jobs.find(key);
    // A job stays in the map until finish(), so a request can also join a download that is already
    // running.
    if (found == _jobs.end()) {
        found = _jobs.emplace(key, Job{address, box, fit, {}}).first;
        _queue.push_back(key);
    }
    // A null receiver counts as one that went away, so such a request gets no answer once it has
    // to wait here.
    found->second.waiters.push_back({QPointer<QObject>(receiver), std::move(done)});
    pump();
}

void WebImages::pump() {
    while (_running < _limits.maxFetches && !_queue.empty()) {
        const QString key = _queue.front();
        _queue.pop_front();
        const auto job = _jobs.find(key);
        if (job == _jobs.end()) continue;
        // Nobody waits any more (every view went away): not worth a download.
        const bool wanted = std::any_of(job->second.waiters.begin(), job->second.waiters.end(),
                                        [](const Waiter &waiter) { return !waiter.receiver.isNull(); });
        if (!wanted) {
            _jobs.erase(job);
            continue;
        }
        // Counted before the call, because the coroutine runs at once up to its first wait.
        ++_running;
        ++_started;
        _peak = std::max(_peak, _running);
        fetch(QPointer<WebImages>(this), key);
    }
}

// Both parameters are taken by value: the coroutine outlives its caller, and a reference could
// dangle after the first wait.
QCoro::Task<> WebImages::fetch(QPointer<WebImages> self, QString key) {
    const Job &job = self->_jobs.at(key);
    const QString address = job.address;
    const QSize box = job.box;
    const Fit fit = job.fit;
    const Limits limits = self->_limits;

    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = BackendClient::network()->get(request);
    // As a child of the reply the timer goes with it. A timeout aborts the reply, which then
    // carries an error and leads to the null image.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(limits.timeLimit);
    // The cap holds whatever the server announces: an announced size over it, or more bytes
    // than it, end the download.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap = limits.maxBytes](qint64 received, qint64 total) {
        // An unknown total is reported as -1, so then only the received bytes can pass the cap.
        if (received > cap || total > cap) reply->abort();
    });
    co_await reply;
    timer->stop();
    // The deletion waits for the event loop, so the reply may still be read, but only up to the
    // next co_await.
    reply->deleteLater();

    QImage image;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const QByteArray bytes = reply->readAll();
        if (bytes.size() <= limits.maxBytes) {
            // Named before the await: GCC 12 destroys a function object made inside a co_await's
            // expression twice, which frees the downloaded bytes while they are still in use.
            std::function<QImage()> work = [bytes, box, fit, limits] { return decode(bytes, box, fit, limits.maxPixelBytes); };
            image = co_await OffThread::run(std::move(work));
        }
    }
    if (self.isNull()) co_return;
    // The slot is freed before the waiters are told, since their callbacks may call request() and
    // so pump().
    --self->_running;
    self->finish(key, image);
    self->pump();
}

void WebImages::finish(const QString &key, const QImage &image) {
    const auto job = _jobs.find(key);
    if (job == _jobs.end()) return;
    // The waiters are moved out and the job erased before any callback runs, because a callback
    // may request again and change the map. A failure is not cached, so a later request for it
    // starts a new download.
    std::vector<Waiter> waiters = std::move(job->second.waiters);
    _jobs.erase(job);
    if (!image.isNull()) _cache.insert(key, new QImage(image), int(std::max<qint64>(1, image.sizeInBytes() / 1024)));
    for (Waiter &waiter : waiters) {
        if (!waiter.receiver.isNull()) waiter.done(image);
    }
}

QImage WebImages::decode(const QByteArray &bytes, QSize box, Fit fit, qint64 maxPixelBytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(int(std::clamp<qint64>(maxPixelBytes / (1024 * 1024), 1, 1 << 20)));
    if (!reader.canRead()) return {};
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty()) return {};
    // Judged from the size the reader reports, before any pixels are read, and in 64 bits so that
    // large sides cannot overflow: 8192 x 8192 at 4 bytes is exactly 256 MiB and still passes.
    if (qint64(source.width()) * source.height() * 4 > maxPixelBytes) return {};
    if (box.isEmpty()) return {};
    // Orientation from the file may swap the sides that the box is compared with.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? source.transposed() : source;
    const double sx = double(box.width()) / upright.width();
    const double sy = double(box.height()) / upright.height();
    // For a 4000 x 3000 source and a 200 x 200 box, contain takes 0.05 and gives 200 x 150; cover
    // takes 0.0667 and gives 267 x 200. The limit of 1.0 keeps small images from being enlarged.
    const double scale = std::min(1.0, fit == Fit::cover ? std::max(sx, sy) : std::min(sx, sy));
    if (scale < 1.0) {
        // The reader scales before it turns the image, so the stored sides are used here and not
        // the upright ones.
        const QSize scaled(std::max(1, int(std::lround(source.width() * scale))), std::max(1, int(std::lround(source.height() * scale))));
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Cuts the overflow evenly from both sides: 267 x 200 for a 200 x 200 box is copied from x =
    // 33. An image smaller than the box stays smaller.
    if (fit == Fit::cover && (image.width() > box.width() || image.height() > box.height())) {
        const int w = std::min(image.width(), box.width());
        const int h = std::min(image.height(), box.height());
        image = image.copy((image.width() - w) / 2, (image.height() - h) / 2, w, h);
    }
    return image;
}

} // namespace tesmaro
