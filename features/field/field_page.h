#pragma once

#include "app/company.h"
#include "data/repo.h"
#include "engine/format_error.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tesmaro {

class LoaderBase;
class VTabs;

// The office's planning list of field visits: Upcoming, Done and All, grouped by local day, with
// Start and Finish on each card and one form that adds, changes and deletes a visit. Roles that
// plan visits edit; every other role reads.
class FieldPage : public QWidget {
    Q_OBJECT
public:
    struct Agenda {
        std::vector<Json> rows;
        QHash<QString, QString> names; // user id → full name
    };

    FieldPage(Repo repo, Company company, QWidget *parent = nullptr);

    [[nodiscard]] int tab() const { return _tab; }
    void setTab(int tab);
    [[nodiscard]] bool canEdit() const;
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] LoaderBase *loader() const { return _loader; }

    // Writes the status; "done" also stamps completed_at with now.
    QCoro::Task<> setStatus(Json row, QString status);
    // Opens the visit editor; without a row it makes a new visit.
    QCoro::Task<> edit(std::optional<Json> row);
    // Reads the visit again and shows it in place on its card, when one shows it (a measurement
    // sent from the field); nothing else of the list changes.
    QCoro::Task<> followVisit(QString id);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildChrome();
    [[nodiscard]] QVariant loadKey() const;
    [[nodiscard]] QWidget *buildList(const Agenda &agenda);
    // Awaits the change; when it went through reloads and shows "Saved", else shows the error.
    QCoro::Task<> run(std::function<QCoro::Task<>()> change);

    Repo _repo;
    Company _company;
    int _tab = 0;
    int _counter = 0;
    bool _busy = false;
    bool _editing = false; // an editor is loading or open
    QWidget *_header = nullptr;
    VTabs *_tabs = nullptr;
    LoaderBase *_loader;
};

} // namespace tesmaro
