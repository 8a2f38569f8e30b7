#include "data/repo.h"

#include "data/backend/backend_client.h"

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

QCoro::Task<> Repo::updateMembership(QString userId, QString role, bool active) const {
    return membership(companyId(), userId).update(Json{{"role", role.toStdString()}, {"is_active", active}});
}

QCoro::Task<> Repo::removeMember(QString userId) const {
    return membership(companyId(), userId).remove();
}

QCoro::Task<> Repo::deleteMyAccount() const {
    return rpc(QStringLiteral("delete_my_account"));
}

} // namespace tesmaro
