#pragma once

#include "engine/json.h"
#include "features/admin/social/social_backend.h"
#include "features/admin/social/social_desk.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class SocialPostRow;
class VButton;
class VLabel;
class VSpinner;
class VToggleSwitch;

// The console's social calendar: the connection to Meta with automatic posting, the posts under
// six views with their counts, grouped by day, and a dialog per post with what can be done to it
// in its state. It shows a desk (the data and actions, which outlive the screen) and loads it
// when it is made; the desk loads again after every action and every 20 s while a post is
// stored as "publishing". Controls are made once and refreshed in place; the list's rows are
// made anew only when the days or posts shown change.
class AdminSocial : public QWidget {
    Q_OBJECT
public:
    // A screen over a desk of its own.
    explicit AdminSocial(std::shared_ptr<SocialBackend> backend, QWidget *parent = nullptr);
    explicit AdminSocial(std::shared_ptr<SocialDesk> desk, QWidget *parent = nullptr);
    ~AdminSocial() override;

    [[nodiscard]] SocialDesk &desk() const { return *_desk; }
    // The post's dialog; completes when it closes.
    QCoro::Task<> detail(Json post);

private:
    void build();
    void refresh();
    void refreshPanel();
    void refreshList();

    std::shared_ptr<SocialDesk> _desk;

    // The view, made once.
    QVBoxLayout *_column = nullptr;
    VSpinner *_spinner = nullptr;
    VLabel *_failure = nullptr;
    QWidget *_content = nullptr;
    VButton *_checkButton = nullptr;
    QWidget *_facts = nullptr;
    VLabel *_factPage = nullptr;
    VLabel *_factInstagram = nullptr;
    VLabel *_factToken = nullptr;
    VLabel *_notChecked = nullptr;
    VLabel *_accountError = nullptr;
    VLabel *_hint = nullptr;
    VLabel *_autoText = nullptr;
    VToggleSwitch *_autoSwitch = nullptr;
    std::vector<QWidget *> _chips;
    QWidget *_list = nullptr;
    QString _listShape;
    std::vector<QPointer<SocialPostRow>> _rows;
    std::vector<QPointer<VLabel>> _themes;
};

} // namespace tesmaro
