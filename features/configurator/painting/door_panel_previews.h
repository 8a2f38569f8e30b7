#pragma once

#include "shared/door_panels.h"

#include <QImage>
#include <QString>

namespace tesmaro {

// The door panel pictures as the model picker shows them: read from each model's asset and
// decoded straight at 240 px of height (a fraction of the work of the full picture), once per
// code on a background thread, and kept for the life of the process. Callers ask on every
// paint, never wait, and repaint when `notifier` announces a new picture. A picture that cannot
// be read or decoded is not tried again.
class DoorPanelPreviews {
public:
    static constexpr int kHeight = 240;

    // The picture at 240 px of height, or a null image while it loads or when it failed. The first
    // call for a model starts its load.
    [[nodiscard]] static QImage image(const QString &code);
    // Whether the picture of `code` failed to load.
    [[nodiscard]] static bool failed(const QString &code);
    // Whether every code of `codes` has its picture or has failed.
    [[nodiscard]] static bool settled(const QStringList &codes);

    // Raised by one each time a picture has been stored.
    [[nodiscard]] static int version();
    [[nodiscard]] static DoorPanelsVersion *notifier();

    // Replaces how assets are read (tests inject failures); an empty reader restores the
    // application's resources. Answers the reader it replaced.
    static DoorPanels::Reader setReader(DoorPanels::Reader reader);
    // Drops every stored picture and failure. Call it with no load under way.
    static void forgetForTests();
};

} // namespace tesmaro
