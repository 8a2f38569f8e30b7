#include "tests/support/root_procedures.h"

#include "tests/support/rest_refusal.h"
#include "tests/support/test_auth.h"

namespace tesmaro::test {

RootProcedures::RootProcedures(TestBackend &backend, const TestAuth &auth) {
    RestTables &tables = backend.tables();
    backend.onRpc(QStringLiteral("track_open"), [&auth, state = _state](const Json &params, const HttpRequest &request) {
        state->opens.push_back({auth.userOf(request), params});
        return Json();
    });
    backend.onRpc(QStringLiteral("delete_my_account"),
                  [&auth, &tables, state = _state](const Json &, const HttpRequest &request) {
                      const std::optional<QString> user = auth.userOf(request);
                      if (!user) {
                          throw RestRefusal(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
                      }
                      if (!state->refusal.isEmpty()) {
                          throw RestRefusal(400, QStringLiteral("P0001"), state->refusal);
                      }
                      HttpRequest remove;
                      remove.method = "DELETE";
                      remove.target = "/rest/v1/memberships?user_id=eq." + user->toUtf8();
                      (void)tables.handle(remove);
                      state->deleted.push_back(*user);
                      return Json();
                  });
}

} // namespace tesmaro::test
