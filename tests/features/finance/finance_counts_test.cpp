// Counts with their word in every language of the finance screens: one invoice, two invoices;
// in Serbian also the form after two to four.
#include "features/finance/profit_tab.h"
#include "features/finance/summary_view.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tesmaro::test {
namespace {

TEST(FinanceCounts, InvoicesAndJobsTakeTheFormOfTheirCount) {
    const std::vector<std::tuple<Lang, qint64, const char *, const char *>> cases{
        {Lang::en, 0, "0 invoices", "0 jobs"},    {Lang::en, 1, "1 invoice", "1 job"},        {Lang::en, 2, "2 invoices", "2 jobs"},
        {Lang::sq, 1, "1 faturë", "1 punë"},      {Lang::sq, 3, "3 fatura", "3 punë"},
        {Lang::sr, 1, "1 faktura", "1 posao"},    {Lang::sr, 3, "3 fakture", "3 posla"},      {Lang::sr, 5, "5 faktura", "5 poslova"},
        {Lang::sr, 11, "11 faktura", "11 poslova"}, {Lang::sr, 21, "21 faktura", "21 posao"}, {Lang::sr, 24, "24 fakture", "24 posla"},
    };
    for (const auto &[lang, count, invoices, jobs] : cases) {
        SCOPED_TRACE(lang.code().toStdString() + " " + std::to_string(count));
        const S s(lang);
        EXPECT_EQ(SummaryView::openInvoicesText(s, count), QString::fromUtf8(invoices));
        EXPECT_EQ(ProfitTab::jobsText(s, count), QString::fromUtf8(jobs));
    }
}

} // namespace
} // namespace tesmaro::test
