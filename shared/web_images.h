#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace tesmaro {

// The program's one loader of images from web addresses. An image is fetched once per address
// and box, decoded off the interface thread already scaled to the box it fills (a huge photo
// never lands in memory whole), and kept in a cache; at most `maxFetches` downloads run at once,
// the others wait their turn. A download larger than the cap, an answer that is no image, an
// image whose pixels would pass the allocation limit, an address that is not http(s), a failing
// or slow server: all end in a null image, which the views show as their placeholder.
class WebImages : public QObject {
    Q_OBJECT
public:
    // contain: the whole image inside the box; cover: the box filled, the overflow cropped.
    enum class Fit { contain, cover };

    struct Limits {
        qint64 maxBytes = 8 * 1024 * 1024;
        qint64 maxPixelBytes = 256LL * 1024 * 1024; // of the source image at 4 bytes a pixel
        int maxFetches = 4;
        std::chrono::milliseconds timeLimit{20000};
        qint64 cacheBytes = 96LL * 1024 * 1024;
    };

    using Done = std::function<void(const QImage &image)>;

    static WebImages &instance();

    // Calls `done` with the image, or a null image on any failure, unless `receiver` is gone by
    // then; at once (before returning) when the image is cached.
    void request(const QString &address, QSize box, Fit fit, QObject *receiver, Done done);
    [[nodiscard]] const QImage *cached(const QString &address, QSize box, Fit fit) const;

    // The image in `bytes` decoded straight to `box` (device pixels); null when it is no image,
    // is broken, or its source pixels pass `maxPixelBytes`.
    [[nodiscard]] static QImage decode(const QByteArray &bytes, QSize box, Fit fit, qint64 maxPixelBytes);
    // Only absolute http and https addresses with a host are fetched or opened.
    [[nodiscard]] static bool webAddress(const QString &address);

    void setLimits(Limits limits);
    [[nodiscard]] const Limits &limits() const { return _limits; }
    // Downloads running now, the most that ever ran at once, and the ones started in all.
    [[nodiscard]] int running() const { return _running; }
    [[nodiscard]] int peakRunning() const { return _peak; }
    [[nodiscard]] int started() const { return _started; }
    void resetCounters();
    void clearCache();

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Done done;
    };
    struct Job {
        QString address;
        QSize box;
        Fit fit;
        std::vector<Waiter> waiters;
    };

    WebImages();
    void pump();
    static QCoro::Task<> fetch(QPointer<WebImages> self, QString key);
    void finish(const QString &key, const QImage &image);

    Limits _limits;
    QCache<QString, QImage> _cache;
    std::map<QString, Job> _jobs; // waiting or running, by key
    std::deque<QString> _queue;   // keys waiting for a free download
    int _running = 0;
    int _peak = 0;
    int _started = 0;
};

} // namespace tesmaro
