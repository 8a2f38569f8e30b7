#include "server/local/company_procedures.h"

#include "server/local/rest_refusal.h"

namespace tesmaro::test {

CompanyProcedures::CompanyProcedures(TestBackend &backend, TestAuth &auth) {
    RestTables &tables = backend.tables();
    backend.onRpc(QStringLiteral("create_company"),
                  [&tables, &auth, state = _state](const Json &params, const HttpRequest &request) {
                      state->calls.push_back(params);
                      const std::optional<QString> user = auth.userOf(request);
                      if (!user) {
                          throw RestRefusal(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
                      }
                      const Json company = tables.insert(QStringLiteral("companies"),
                                                         Json{{"name", params.value("p_name", Json())},
                                                              {"city", params.value("p_city", Json())},
                                                              {"phone", params.value("p_phone", Json())},
                                                              {"status", "active"}});
                      tables.insert(QStringLiteral("memberships"), Json{{"user_id", user->toStdString()},
                                                                        {"company_id", company["id"]},
                                                                        {"role", "owner"},
                                                                        {"is_active", true}});
                      return company["id"];
                  },
                  QStringList{"p_name", "p_city", "p_phone"});
}

} // namespace tesmaro::test
