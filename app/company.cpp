/*
 * Converts between a company value and two JSON shapes: the backend's membership row, which is
 * only read, and the flat offline entry, which toCopy() writes and fromCopy() reads.
 */
#include "app/company.h"

#include "data/records/row_reader.h"

namespace tesmaro {
namespace {

QString qtext(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

Company::Company(QString id, QString name, QString role, bool suspended)
    : _id(std::move(id)), _name(std::move(name)), _role(std::move(role)), _suspended(suspended) {}

Company Company::fromMembership(const Json &row) {
    const RowReader membership(row);
    const std::optional<RowReader> company = membership.optObject("companies");
    // The return below dereferences company, so it relies on fail() throwing.
    if (!company) membership.fail("companies", "required");
    return {qtext(company->text("id")), qtext(company->text("name")), qtext(membership.text("role")),
            company->textOr("status", "") == "suspended"};
}

Company Company::fromCopy(const Json &entry) {
    const RowReader copy(entry);
    return {qtext(copy.text("id")), qtext(copy.text("name")), qtext(copy.text("role")), copy.isTrue("suspended")};
}

Json Company::toCopy() const {
    // The keys must stay those fromCopy() reads, since stored copies outlast a run of the program.
    return {{"id", _id.toStdString()}, {"name", _name.toStdString()}, {"role", _role.toStdString()},
            {"suspended", _suspended}};
}

} // namespace tesmaro
