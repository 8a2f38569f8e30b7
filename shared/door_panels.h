#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tesmaro {

// Tells painters that a door panel picture has arrived.
class DoorPanelsVersion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed(int version);
};

// The door panel models by code and their pictures among the assets. Pictures are decoded once
// per code on a background thread and kept for the life of the process; painters ask on every
// paint, never wait, and repaint when `version` rises.
class DoorPanels {
public:
    // Reads an asset's bytes by its path ("assets/door_panels/AN-1.jpg"); none when it cannot.
    // Called on a background thread for pictures, so it must not touch widgets.
    using Reader = std::function<std::optional<QByteArray>(const QString &asset)>;

    // The 145 model codes in catalogue order: AN-1 … AN-64 without AN-6, BA-01 … BA-64, KL-1 … KL-18.
    [[nodiscard]] static const QStringList &codes();
    [[nodiscard]] static bool isModel(const QString &code);
    // "assets/door_panels/" + code + ".jpg", for any text.
    [[nodiscard]] static QString asset(const QString &code);

    // The decoded picture, or a null image while it is not loaded. The first call for a model
    // starts its load; a call while it loads starts nothing; a call after a failed load tries again.
    [[nodiscard]] static QImage image(const QString &code);
    // The asset's JPEG bytes as stored, for documents; none for an unknown code or a failed read.
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> bytes(QString code);

    // Raised by one each time a picture has been stored.
    [[nodiscard]] static int version();
    [[nodiscard]] static DoorPanelsVersion *notifier();

    // Replaces how assets are read (tests inject failures and count reads); an empty reader
    // restores the application's resources. Answers the reader it replaced.
    static Reader setReader(Reader reader);
    // Drops every stored picture, so that a test sees first loads again. Call it with no load
    // under way (`QThreadPool::globalInstance()->waitForDone()` and the posted events processed).
    static void forgetForTests();
};

} // namespace tesmaro
