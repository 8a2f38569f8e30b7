#pragma once

#include "data/repo.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace tesmaro {

// The stored images behind a block of upload slots: the newest load, which slots are busy, and
// a save or delete that marks its slot busy, reloads and tells the user how it went. The owner
// shows the slots again through `rebuild` whenever any of that changes.
class AssetUploads {
public:
    // `keepOnFailedLoad`: a load that fails leaves what was shown; otherwise it shows no images.
    AssetUploads(Repo repo, QWidget *owner, std::function<void()> rebuild, bool keepOnFailedLoad);

    // None until the first load ends.
    [[nodiscard]] const std::optional<std::map<QString, QByteArray>> &images() const { return _images; }
    [[nodiscard]] bool busy(const QString &kind) const { return _busy.count(kind) > 0; }
    // The stored image of a slot, null without one.
    [[nodiscard]] QImage image(const QString &kind) const;

    // The first time the owner shows: its slots, then the images.
    void start();
    QCoro::Task<> load();
    QCoro::Task<> save(QString kind, QByteArray bytes, QString mime);
    QCoro::Task<> remove(QString kind);

private:
    void setBusy(const QString &kind, bool busy);

    Repo _repo;
    QPointer<QWidget> _owner;
    std::function<void()> _rebuild;
    bool _keepOnFailedLoad;
    bool _started = false;
    std::optional<std::map<QString, QByteArray>> _images;
    std::set<QString> _busy;
    quint64 _loads = 0; // only the newest load is shown
};

} // namespace tesmaro
