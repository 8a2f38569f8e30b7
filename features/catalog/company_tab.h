#pragma once

#include "data/records/company_info.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QWidget;

namespace tesmaro {

class CatalogPage;

// Tab 5 of the catalogue: the company's details that the documents print, the company form,
// and below them the brand images.
class CompanyTab {
public:
    static constexpr int kLabelWidth = 190;

    [[nodiscard]] static QWidget *build(CatalogPage *page, QString key);
    static QCoro::Task<> edit(QPointer<CatalogPage> page, CompanyInfo info);

    // The `companies` values of a saved form. The form shows the first bank account only:
    // that one is replaced (dropped for an empty IBAN) and the others are kept.
    [[nodiscard]] static Json companyValues(const QVariantMap &form, const CompanyInfo &stored);
    // The parts of the first bank account joined by " · "; empty when there is none.
    [[nodiscard]] static QString bankLine(const CompanyInfo &info);
};

} // namespace tesmaro
