#pragma once

#include "engine/json.h"
#include "features/admin/social/social_stand.h"

#include <QWidget>

#include <functional>

namespace tesmaro {

class VChip;
class VLabel;
class VSpinner;
class WebImageView;

// One post of the calendar's list: thumbnail, time, title over the kind line, and its state's
// chip (a spinner while it is being published). Refreshed in place; a skipped post is drawn at
// half opacity. A tap calls `onTap`.
class SocialPostRow : public QWidget {
    Q_OBJECT
public:
    SocialPostRow(std::function<void()> onTap, QWidget *parent = nullptr);

    void setPost(const Json &post, SocialStand stand, bool busy);
    [[nodiscard]] SocialStand stand() const { return _stand; }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] WebImageView *thumbnail() const { return _thumb; }
    // The second line: the kind, the pillar and the LinkedIn step.
    [[nodiscard]] QString kindLine() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSpinner();

    std::function<void()> _onTap;
    Json _post;
    SocialStand _stand = SocialStand::planned;
    bool _busy = false;
    WebImageView *_thumb = nullptr;
    VSpinner *_spinner = nullptr;
    QString _kindText;
};

} // namespace tesmaro
