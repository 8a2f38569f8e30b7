#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "data/no_row_error.h"

namespace tesmaro {
namespace {

// The membership of one user in this company, never another company's.
QueryBuilder membership(const QString &companyId, const QString &userId) {
    return BackendClient::instance()
        .from(QStringLiteral("memberships"))
        .eq(QStringLiteral("company_id"), companyId.toStdString())
        .eq(QStringLiteral("user_id"), userId.toStdString());
}

} // namespace

// Row security lets neither write reach an owner's membership or the user's own, and still
// answers success: the rows that came back tell whether the change happened.
QCoro::Task<> Repo::updateMembership(QString userId, QString role, bool active) const {
    const Json columns{{"role", role.toStdString()}, {"is_active", active}};
    const std::vector<Json> changed =
        co_await membership(companyId(), userId).select(QStringLiteral("user_id")).updateReturning(columns);
    if (changed.empty()) throw NoRowError(QStringLiteral("memberships"), QStringLiteral("update"));
}

QCoro::Task<> Repo::removeMember(QString userId) const {
    const std::vector<Json> removed =
        co_await membership(companyId(), userId).select(QStringLiteral("user_id")).removeReturning();
    if (removed.empty()) throw NoRowError(QStringLiteral("memberships"), QStringLiteral("delete"));
}

QCoro::Task<> Repo::deleteMyAccount() const {
    return rpc(QStringLiteral("delete_my_account"));
}

} // namespace tesmaro
