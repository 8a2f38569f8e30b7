#pragma once

#include "app/role_rights.h"
#include "data/repo.h"
#include "server/local/backend_server.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

namespace tesmaro::test {

// What the local backend lets a member of a company do, asked through the program's own client
// as the member signed in now: for each right of RoleRights, the reads and writes its screens
// make (a read counts when it finds the rows seeded for it, a write or a call when the backend
// does not refuse it with 42501). The rows it reads and the quote, unit and visit it works on are
// stored by the backend's service first. The procedures it calls (quote, invoice and team
// procedures) must be served by the backend.
class RoleProbes {
public:
    struct Answer {
        RoleRights::Right right;
        const char *what;
        bool allowed;
    };

    // `ownerId`: the company's owner (its invitation's sender).
    RoleProbes(BackendServer &backend, QString companyId, QString ownerId);

    // Every answer for the member `userId`, signed in now; a failure that is neither an answer
    // nor a 42501 refusal fails the test that asked.
    [[nodiscard]] QCoro::Task<std::vector<Answer>> ask(QString userId);

    // Whether every answer for the right allowed it (and none refused it); fails the test when
    // the answers for one right disagree, since then no table can tell the truth about it.
    [[nodiscard]] static bool allows(const std::vector<Answer> &answers, RoleRights::Right right);
    // The rights every answer gave, as RoleRights' bits.
    [[nodiscard]] static unsigned rights(const std::vector<Answer> &answers);

private:
    void seedOnce();

    BackendServer &_backend;
    QString _companyId;
    QString _ownerId;
    Repo _repo;
    int _runs = 0;
};

} // namespace tesmaro::test
