#pragma once

#include "data/catalog/catalog_system.h"
#include "data/repo.h"
#include "features/catalog/asset_uploads.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <map>
#include <set>
#include <vector>

namespace tesmaro {

// Two photo slots per profile system, outside and inside view, printed on every quote. Owners
// and admins click an empty or filled slot to upload a photo (shrunk to at most 1600 px and
// stored as JPEG) and remove it again; others see the photos.
class SystemPhotos : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotWidth = 180;
    static constexpr int kSlotHeight = 140;
    static constexpr int kGap = 12;

    SystemPhotos(Repo repo, std::vector<CatalogSystem> systems, bool canEdit, QWidget *parent = nullptr);

    [[nodiscard]] const std::map<QString, QByteArray> &images() const;
    [[nodiscard]] bool busy(const QString &kind) const { return _assets.busy(kind); }
    // The kind of a slot: "sys:" + system id + ":1" (outside) or ":2" (inside).
    [[nodiscard]] static QString kindOf(const std::string &systemId, int view);

    QCoro::Task<> upload(QString kind);
    QCoro::Task<> remove(QString kind);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    std::vector<CatalogSystem> _systems;
    bool _canEdit;
    AssetUploads _assets;
    QWidget *_content = nullptr;
};

} // namespace tesmaro
