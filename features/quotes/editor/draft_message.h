#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

// The centred message of the sketch import while it reads and when the reading failed: an
// optional spinner, the text, and an optional control below it.
class DraftMessage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpace = 24;

    // Takes `action` (none: no control).
    DraftMessage(QString text, QWidget *action, bool busy, QWidget *parent = nullptr);
};

} // namespace tesmaro
