#pragma once

#include "server/local/backend_server.h"
#include "server/local/sign_in_service.h"
#include "tests/server/support/db_test.h"

#include <map>
#include <string>

namespace tesmaro::test {

// Two companies, "a" and "b", whose numbers coincide, with the people a suite adds: each person a
// user of the local backend's sign-in service and of the database's, each row stored by the
// backend itself on both sides. The suite's tag ("rr", "vr") keeps its ids apart from others'.
class TwoCompaniesTest : public DbTest {
public:
    // The suite starts and ends on empty tables.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        if (available()) clearTables();
    }
    static void TearDownTestSuite() {
        if (available()) clearTables();
        DbTest::TearDownTestSuite();
    }

protected:
    TwoCompaniesTest(std::string tag, std::string emailDomain) : _tag(std::move(tag)), _domain(std::move(emailDomain)) {}

    // The id of a company's row of a table ("companies" for the company itself).
    [[nodiscard]] std::string rowId(const QString &table, const std::string &company) const;
    [[nodiscard]] std::string person(const std::string &name) const { return _users.at(name).toStdString(); }
    [[nodiscard]] const QString &userId(const std::string &name) const { return _users.at(name); }
    [[nodiscard]] const QString &tokenOf(const std::string &name) const { return _tokens.at(_users.at(name)); }

    // A user named `name` (e-mail "<name>@<domain>") on both backends.
    void addPerson(const std::string &name);
    // The companies "a" and "b".
    void storeCompanies();
    void member(const char *company, const char *who, const char *role);
    // A row of every company table of each company, its parents that company's rows.
    void storeEveryTable();
    // A row of a company's table as the backend itself stores it: every required value, the
    // parents of the same company, the company's owner ("owner" of a, "b-owner" of b) where a user
    // is named.
    [[nodiscard]] Json rowOf(const TableDef &table, const std::string &company) const;
    // Stored by the backend itself, on both sides.
    void store(const char *table, const Json &row);

    BackendServer backend;
    SignInService &auth = backend.auth();

private:
    std::string _tag;
    std::string _domain;
    std::map<std::string, QString> _users;
    std::map<QString, QString> _tokens;
};

} // namespace tesmaro::test
