#pragma once

#include "app/company.h"
#include "data/repo.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace tesmaro {

template <typename T>
class VSegmented;

// The office's field module: the visit agenda (tab 0) and the site measurements sent in by the
// field (tab 1), switched by a segmented control.
class FieldHub : public QWidget {
    Q_OBJECT
public:
    struct Config {
        int tab = 0;
        Repo repo;
        Company company;
        std::function<void(QString)> onOpenQuote = {};
        // The user chose a tab on the hub's own switch: the root view keeps it as the module's.
        std::function<void(int)> onTab = {};
    };

    explicit FieldHub(Config config, QWidget *parent = nullptr);

    [[nodiscard]] int tab() const { return _tab; }
    void setTab(int tab);
    [[nodiscard]] QWidget *body() const { return _body; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildSwitch();

    Config _config;
    int _tab;
    QHBoxLayout *_bar;
    VSegmented<int> *_switch = nullptr;
    QWidget *_body = nullptr;
};

} // namespace tesmaro
