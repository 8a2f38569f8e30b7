#pragma once

#include "data/repo.h"
#include "features/catalog/asset_uploads.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <set>

namespace tesmaro {

class VWrapLayout;

// The company's brand images (logo, signature, stamp) as three cards. Owners and admins upload a
// PNG or JPEG of at most 512000 bytes, draw the signature, and delete an image; others see them.
class BrandAssets : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 512000;
    // A brand image is decoded wherever a document prints it: more pixels a side are refused.
    static constexpr int kMaxSide = 6000;
    static constexpr int kCardWidth = 280;
    static constexpr int kPreviewHeight = 110;
    static constexpr int kGap = 12;

    BrandAssets(Repo repo, bool canEdit, QWidget *parent = nullptr);

    // None until the first load ends.
    [[nodiscard]] const std::optional<std::map<QString, QByteArray>> &images() const { return _assets.images(); }
    [[nodiscard]] bool busy(const QString &kind) const { return _assets.busy(kind); }

    QCoro::Task<> upload(QString kind);
    QCoro::Task<> store(QString kind, QByteArray bytes, QString mime);
    QCoro::Task<> remove(QString kind);
    QCoro::Task<> draw();

    // Whether the bytes may be stored as a brand image: a PNG or JPEG by its content whose pixel
    // size (read before decoding) is within bounds and that decodes. Answers its MIME type, or
    // the error text to show.
    struct Checked {
        std::optional<QString> mime;
        QString error;
    };
    [[nodiscard]] static Checked check(const QByteArray &bytes, const class S &s);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    bool _canEdit;
    AssetUploads _assets;
    VWrapLayout *_flow;
};

} // namespace tesmaro
