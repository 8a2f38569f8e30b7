#pragma once

#include "root/start_notice.h"

#include <functional>

namespace tesmaro {

class VButton;

// What a launch shows instead of the application when another copy seems to hold this user's
// lock but does not answer (it is stopped, it runs on another computer that shares the folder,
// or a power loss left its lock empty): the user may start anyway or quit. Each choice is taken
// once; both buttons are disabled after it.
class AnotherCopyNotice : public StartNotice {
    Q_OBJECT
public:
    AnotherCopyNotice(std::function<void()> onStartAnyway, std::function<void()> onQuit, QWidget *parent = nullptr);

private:
    void refresh() override;
    void choose(const std::function<void()> &choice);

    std::function<void()> _onStartAnyway;
    std::function<void()> _onQuit;
    bool _chosen = false;
    VButton *_start;
    VButton *_quit;
};

} // namespace tesmaro
