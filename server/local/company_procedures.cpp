/*
 * Registers the two procedures that set up a company and let a member leave it. Each handler first
 * resolves the calling user through the sign-in service, then checks and changes the companies and
 * memberships tables through RestTables, and refuses by throwing RestRefusal. The parameters of
 * create_company calls go to a list that the handler shares with this object.
 */
#include "server/local/company_procedures.h"

#include "server/local/rest_refusal.h"
#include "server/local/rest_values.h"

namespace tesmaro::test {

// The handlers outlive this constructor and hold the server, its tables and the sign-in service by
// pointer or reference, so all of these must live for as long as calls can arrive. The list of
// calls is held through its shared pointer and needs no such care.
CompanyProcedures::CompanyProcedures(BackendServer &backend, SignInService &auth) {
    RestTables &tables = backend.tables();
    BackendServer *const server = &backend;
    backend.onRpc(QStringLiteral("create_company"),
                  [server, &tables, &auth, state = _state](const Json &params, const HttpRequest &request) {
                      // Recorded before the first check, so refused calls and retries are in the
                      // list too.
                      if (server->keepsRecords()) state->calls.push_back(params);
                      const std::optional<QString> user = auth.userOf(request);
                      if (!user) {
                          throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
                      }
                      // A missing p_id and an explicit null both end as null here and get the same
                      // refusal.
                      const Json id = params.value("p_id", Json());
                      if (id.is_null()) {
                          throw rest::notNullViolation(QStringLiteral("companies"), QStringLiteral("id"));
                      }
                      // This comes before the limit below, so that a user who already owns five
                      // companies still gets the id back when the call for the fifth is repeated.
                      if (!tables.rowsWhere(QStringLiteral("companies"), QStringLiteral("id"), id).empty()) {
                          // The caller's own call again, after its answer was lost: that company.
                          for (const Json &member : tables.rowsWhere(QStringLiteral("memberships"), QStringLiteral("company_id"), id)) {
                              if (member.value("user_id", Json()) == user->toStdString() && member.value("role", Json()) == "owner") {
                                  return id;
                              }
                          }
                          throw RestRefusal(QStringLiteral("23505"),
                                            QStringLiteral("duplicate key value violates unique constraint \"companies_pkey\""));
                      }
                      // Only "owner" memberships count, active or not; belonging to other
                      // companies in another role uses up nothing.
                      int owned = 0;
                      for (const Json &member : tables.rowsWhere(QStringLiteral("memberships"), QStringLiteral("user_id"),
                                                                 Json(user->toStdString()))) {
                          if (member.value("role", Json()) == "owner") ++owned;
                      }
                      // With four owned the call goes on and makes the fifth; with five it is
                      // refused before anything is inserted.
                      if (owned >= kCompaniesPerUser) {
                          throw RestRefusal(QStringLiteral("LIMIT"),
                                            QStringLiteral("a user owns at most %1 companies").arg(kCompaniesPerUser), "companies");
                      }
                      // The company goes in first because the membership names it, by the id of
                      // the row that the insert returned.
                      const Json company = tables.insert(QStringLiteral("companies"),
                                                         Json{{"id", id},
                                                              {"name", params.value("p_name", Json())},
                                                              {"city", params.value("p_city", Json())},
                                                              {"phone", params.value("p_phone", Json())},
                                                              {"status", "active"}});
                      tables.insert(QStringLiteral("memberships"), Json{{"user_id", user->toStdString()},
                                                                        {"company_id", company["id"]},
                                                                        {"role", "owner"},
                                                                        {"is_active", true}});
                      return company["id"];
                  },
                  QStringList{"p_id", "p_name", "p_city", "p_phone"});
    backend.onRpc(QStringLiteral("leave_company"),
                  [&tables, &auth](const Json &params, const HttpRequest &request) {
                      const std::optional<QString> user = auth.userOf(request);
                      if (!user) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
                      // Cast to a uuid before the lookup, so that the rows are compared with the
                      // value in the column's own form.
                      const Json company = RestTables::cast(ColumnType::Uuid, params.value("p_company", Json()));
                      for (const Json &member : tables.rowsWhere(QStringLiteral("memberships"), QStringLiteral("company_id"), company)) {
                          if (member.value("user_id", Json()) != user->toStdString()) continue;
                          if (member.value("role", Json()) == "owner") {
                              throw RestRefusal(QStringLiteral("42501"), QStringLiteral("the owner cannot leave the company"));
                          }
                          // The loop ends with this removal, so it never goes on over memberships
                          // that have just changed.
                          tables.remove(QStringLiteral("memberships"), member["id"]);
                          return RestTables::voidResult();
                      }
                      // An id that no company has ends here as well: it has no memberships, so the
                      // caller cannot tell it from a company of others.
                      throw RestRefusal(QStringLiteral("P0002"), QStringLiteral("not a member of this company"));
                  },
                  QStringList{"p_company"});
}

} // namespace tesmaro::test
