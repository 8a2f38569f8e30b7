#include "shared/door_panels.h"

#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QThreadPool>

#include <memory>

namespace tesmaro {
namespace {

std::optional<QByteArray> readResource(const QString &asset) {
    QFile file(QStringLiteral(":/") + asset);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

struct DoorPanelState {
    QHash<QString, QImage> images;
    QSet<QString> loading;
    int version = 0;
    // Shared with the worker threads, which keep the reader they started with.
    std::shared_ptr<const DoorPanels::Reader> reader = std::make_shared<const DoorPanels::Reader>(readResource);
};

DoorPanelState &doorPanelState() {
    static DoorPanelState state;
    return state;
}

// Back on the interface thread: store the picture (or nothing after a failure) and end the load.
void doorPanelLoaded(const QString &code, const QImage &picture) {
    auto &state = doorPanelState();
    state.loading.remove(code);
    if (picture.isNull()) return;
    state.images.insert(code, picture);
    ++state.version;
    Q_EMIT DoorPanels::notifier()->changed(state.version);
}

} // namespace

const QStringList &DoorPanels::codes() {
    static const QStringList list = [] {
        QStringList codes;
        for (int n = 1; n <= 64; ++n) {
            if (n != 6) codes << QStringLiteral("AN-%1").arg(n);
        }
        for (int n = 1; n <= 64; ++n) codes << QStringLiteral("BA-%1").arg(n, 2, 10, QLatin1Char('0'));
        for (int n = 1; n <= 18; ++n) codes << QStringLiteral("KL-%1").arg(n);
        return codes;
    }();
    return list;
}

bool DoorPanels::isModel(const QString &code) {
    static const QSet<QString> known(codes().begin(), codes().end());
    return known.contains(code);
}

QString DoorPanels::asset(const QString &code) {
    return QStringLiteral("assets/door_panels/") + code + QStringLiteral(".jpg");
}

QImage DoorPanels::image(const QString &code) {
    auto &state = doorPanelState();
    const auto found = state.images.constFind(code);
    if (found != state.images.constEnd()) return *found;
    if (state.loading.contains(code) || !isModel(code)) return {};
    state.loading.insert(code);
    // The notifier is never destroyed, so the worker may post to it at any time.
    DoorPanelsVersion *home = notifier();
    QThreadPool::globalInstance()->start([code, reader = state.reader, home] {
        QImage picture;
        try {
            if (const auto data = (*reader)(asset(code))) picture = QImage::fromData(*data);
        } catch (...) {
            // A reader that throws counts as a failed read: the next paint tries again.
            picture = QImage();
        }
        QMetaObject::invokeMethod(home, [code, picture] { doorPanelLoaded(code, picture); }, Qt::QueuedConnection);
    });
    return {};
}

QCoro::Task<std::optional<QByteArray>> DoorPanels::bytes(QString code) {
    if (!isModel(code)) co_return std::nullopt;
    const auto reader = doorPanelState().reader;
    try {
        co_return (*reader)(asset(code));
    } catch (...) {
        co_return std::nullopt;
    }
}

int DoorPanels::version() { return doorPanelState().version; }

DoorPanelsVersion *DoorPanels::notifier() {
    // Lives as long as the process: pictures may arrive while the last window closes.
    static auto *const instance = new DoorPanelsVersion;
    return instance;
}

DoorPanels::Reader DoorPanels::setReader(Reader reader) {
    auto &state = doorPanelState();
    Reader previous = *state.reader;
    state.reader = std::make_shared<const Reader>(reader ? std::move(reader) : Reader(readResource));
    return previous;
}

void DoorPanels::forgetForTests() {
    auto &state = doorPanelState();
    state.images.clear();
    state.loading.clear();
}

} // namespace tesmaro
