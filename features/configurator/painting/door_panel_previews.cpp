/*
 * Loads pictures in the background and hands them out from one process-wide state. A first request
 * marks the code as loading and sends reading and decoding to the thread pool; the result is
 * queued back to the notifier's thread, where previewLoaded files it as an image or a failure. The
 * state has no lock: the worker uses just what it captured, so callers belong on the notifier's
 * thread.
 */
#include "features/configurator/painting/door_panel_previews.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMetaObject>
#include <QSet>
#include <QThreadPool>

#include <memory>

namespace tesmaro {
namespace {

std::optional<QByteArray> readPreviewResource(const QString &asset) {
    QFile file(QStringLiteral(":/") + asset);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

struct PreviewState {
    QHash<QString, QImage> images;
    QSet<QString> loading;
    QSet<QString> failed;
    int version = 0;
    std::shared_ptr<const DoorPanels::Reader> reader =
        std::make_shared<const DoorPanels::Reader>(readPreviewResource);
};

PreviewState &previewState() {
    static PreviewState state;
    return state;
}

// Decodes at the preview height: the JPEG decoder scales while it decodes, so a 700 px picture
// costs about what a 240 px one does.
QImage decodePreview(const QByteArray &data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && full.height() > DoorPanelPreviews::kHeight) {
        // A 300 by 700 picture becomes 102 by 240; the lower bound of 1 keeps a very narrow one
        // from being scaled to width 0.
        const int width = std::max(1, full.width() * DoorPanelPreviews::kHeight / full.height());
        reader.setScaledSize(QSize(width, DoorPanelPreviews::kHeight));
    }
    return reader.read();
}

void previewLoaded(const QString &code, const QImage &picture) {
    auto &state = previewState();
    state.loading.remove(code);
    if (picture.isNull()) {
        state.failed.insert(code);
        return;
    }
    state.images.insert(code, picture);
    ++state.version;
    Q_EMIT DoorPanelPreviews::notifier()->changed(state.version);
}

} // namespace

QImage DoorPanelPreviews::image(const QString &code) {
    auto &state = previewState();
    const auto found = state.images.constFind(code);
    if (found != state.images.constEnd()) return *found;
    if (state.loading.contains(code) || state.failed.contains(code) || !DoorPanels::isModel(code)) return {};
    // Marked before the task starts, so that further paints do not start a second load.
    state.loading.insert(code);
    // Fetched here so that a first call creates the notifier on the caller's thread and not in the
    // pool.
    DoorPanelsVersion *home = notifier();
    QThreadPool::globalInstance()->start([code, reader = state.reader, home] {
        QImage picture;
        try {
            if (const auto data = (*reader)(DoorPanels::asset(code))) picture = decodePreview(*data);
        } catch (...) {
            // An exception must not leave a pool task; the null picture makes previewLoaded record
            // a failure instead.
            picture = QImage();
        }
        QMetaObject::invokeMethod(home, [code, picture] { previewLoaded(code, picture); }, Qt::QueuedConnection);
    });
    return {};
}

bool DoorPanelPreviews::failed(const QString &code) { return previewState().failed.contains(code); }

bool DoorPanelPreviews::settled(const QStringList &codes) {
    const auto &state = previewState();
    for (const QString &code : codes) {
        if (!state.images.contains(code) && !state.failed.contains(code)) return false;
    }
    return true;
}

int DoorPanelPreviews::version() { return previewState().version; }

DoorPanelsVersion *DoorPanelPreviews::notifier() {
    // Lives as long as the process: pictures may arrive while the last window closes.
    static auto *const instance = new DoorPanelsVersion;
    return instance;
}

DoorPanels::Reader DoorPanelPreviews::setReader(DoorPanels::Reader reader) {
    auto &state = previewState();
    DoorPanels::Reader previous = *state.reader;
    // A new shared object instead of an assignment: loads under way hold the old reader and finish
    // with it.
    state.reader = std::make_shared<const DoorPanels::Reader>(reader ? std::move(reader)
                                                                      : DoorPanels::Reader(readPreviewResource));
    return previous;
}

// Leaves the version and the reader as they are.
void DoorPanelPreviews::forgetForTests() {
    auto &state = previewState();
    state.images.clear();
    state.loading.clear();
    state.failed.clear();
}

} // namespace tesmaro
