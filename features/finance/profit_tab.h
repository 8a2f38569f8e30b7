#pragma once

#include "features/finance/profit_figures.h"
#include "l10n/s.h"
#include "shared/v_table.h"

#include <QWidget>

#include <vector>

namespace tesmaro {

class FinancePage;
class LoaderBase;

// The profit per job tab: three cards over the jobs' table, read anew at every visit and every
// reload of the page. It only reads.
class ProfitTab {
public:
    static constexpr int kCardWidth = 250;

    [[nodiscard]] static LoaderBase *build(FinancePage *page);
    // The tab's view of the jobs: the empty state, or the cards, the table and the note.
    [[nodiscard]] static QWidget *view(const S &s, const std::vector<ProfitFigures::Job> &jobs);
    // One cell of the jobs' table, as it is painted, in the language of s.
    [[nodiscard]] static VTable::Cell cell(const ProfitFigures::Job &job, int column, const S &s = S(Lang::en));
    // The planned cost of a job with a position whose cost is not known.
    [[nodiscard]] static QString unknownText(const S &s);
    // Under the planned profit: how many jobs it leaves out for a cost not known.
    [[nodiscard]] static QString leftOutText(const S &s, qint64 count);
    // A count of jobs with its word: "1 job", "2 jobs"; "1 posao", "3 posla", "5 poslova".
    [[nodiscard]] static QString jobsText(const S &s, qint64 count);
    // The colours of a margin chip: text and box.
    [[nodiscard]] static std::pair<VColorRef, VColorRef> chipColors(ProfitFigures::Band band);
};

} // namespace tesmaro
