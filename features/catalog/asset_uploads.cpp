/*
 * Loads, saves and deletes the stored images as coroutines, and calls the rebuild callback when
 * the images or the busy marks change. A save or delete marks its kind busy, writes through a copy
 * of the repo, awaits a fresh load on success and then clears the mark. After a wait, each
 * coroutine first tests its own pointer to the owner, because this object can be gone together
 * with it.
 */
#include "features/catalog/asset_uploads.h"

#include "l10n/strings_scope.h"
#include "shared/show_v_toast.h"

#include <QImage>

namespace tesmaro {

AssetUploads::AssetUploads(Repo repo, QWidget *owner, std::function<void()> rebuild, bool keepOnFailedLoad)
    : _repo(std::move(repo)), _owner(owner), _rebuild(std::move(rebuild)), _keepOnFailedLoad(keepOnFailedLoad) {}

QImage AssetUploads::image(const QString &kind) const {
    QImage image;
    if (_images) {
        const auto found = _images->find(kind);
        if (found != _images->end()) image.loadFromData(found->second);
    }
    return image;
}

void AssetUploads::setBusy(const QString &kind, bool busy) {
    if (busy) {
        _busy.insert(kind);
    } else {
        _busy.erase(kind);
    }
    _rebuild();
}

void AssetUploads::start() {
    if (_started) return;
    _started = true;
    _rebuild();
    load();
}

QCoro::Task<> AssetUploads::load() {
    QPointer<QWidget> owner = _owner;
    // Two overlapping loads get 1 and 2; when 1 returns it finds _loads at 2 and is dropped.
    const quint64 mine = ++_loads;
    const Repo repo = _repo;
    std::map<QString, QByteArray> images;
    bool failed = false;
    try {
        images = co_await repo.assets();
    } catch (const std::exception &) {
        failed = true;
        images.clear();
    }
    // A load that a later one overtook shows nothing: the last write wins on screen.
    if (!owner || (failed && _keepOnFailedLoad) || mine != _loads) co_return;
    // After a failed load that gets here the map is empty but set, so images() no longer reads as
    // still loading.
    _images = std::move(images);
    _rebuild();
}

QCoro::Task<> AssetUploads::save(QString kind, QByteArray bytes, QString mime) {
    QPointer<QWidget> owner = _owner;
    const S s = StringsX::s(owner);
    setBusy(kind, true);
    const Repo repo = _repo;
    bool failed = false;
    try {
        co_await repo.saveAsset(kind, bytes, mime);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!owner) co_return;
    if (failed) {
        showVToast(owner, s.somethingWrong(), true);
    } else {
        // The slot stays busy until the reload ends, so its spinner gives way to the new image and
        // not to the old one.
        co_await load();
        if (!owner) co_return;
        showVToast(owner, s.saved());
    }
    setBusy(kind, false);
}

QCoro::Task<> AssetUploads::remove(QString kind) {
    QPointer<QWidget> owner = _owner;
    setBusy(kind, true);
    const Repo repo = _repo;
    bool failed = false;
    try {
        co_await repo.deleteAsset(kind);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!owner) co_return;
    if (!failed) {
        co_await load();
        if (!owner) co_return;
    }
    setBusy(kind, false);
}

} // namespace tesmaro
