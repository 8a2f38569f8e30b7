#pragma once

#include "engine/json.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace tesmaro {

class SocialDesk;
class VButton;

// The body of one post's dialog: its time, kind, title and state, the media strip, the box of
// what is done by hand, the note, the outcome per channel, the captions ready to copy, and the
// actions of its state (a separate row, which the dialog frame shows). It works through the
// calendar's desk, not its screen, so it stays true when the screen behind it is made anew. After
// each of its actions it is built again from the post as the reload left it.
class SocialPostDialog : public QWidget {
    Q_OBJECT
public:
    SocialPostDialog(std::shared_ptr<SocialDesk> desk, Json post, QWidget *parent = nullptr);

    // The row of actions, for the dialog frame (which takes it).
    [[nodiscard]] QWidget *actions() const { return _actions; }
    [[nodiscard]] const QString &id() const { return _id; }
    // The post as last shown.
    [[nodiscard]] const Json &shown() const { return _post; }
    // Builds everything anew from the desk's copy of the post.
    void rebuild();
    // The publish buttons follow the calendar's busy posts, in place.
    void setBusy(bool busy);
    // Whether one of its actions is running.
    [[nodiscard]] bool acting() const { return _acting; }

private:
    void act(std::function<QCoro::Task<>()> action);
    void buildContent();
    void buildActions();

    std::shared_ptr<SocialDesk> _desk;
    QString _id;
    Json _post;
    bool _acting = false;
    QVBoxLayout *_column = nullptr;
    QWidget *_content = nullptr;
    QWidget *_actions = nullptr;
    QPointer<VButton> _publish;
};

} // namespace tesmaro
