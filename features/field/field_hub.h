#pragma once

#include "app/company.h"
#include "data/repo.h"

#include <QWidget>

#include <functional>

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
    };

    explicit FieldHub(Config config, QWidget *parent = nullptr);

    [[nodiscard]] int tab() const { return _tab; }
    void setTab(int tab);
    [[nodiscard]] QWidget *body() const { return _body; }

private:
    Config _config;
    int _tab;
    VSegmented<int> *_switch;
    QWidget *_body = nullptr;
};

} // namespace tesmaro
