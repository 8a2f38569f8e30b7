#pragma once

#include "data/records/customer.h"
#include "data/records/quote_row.h"
#include "features/palette/palette_section.h"
#include "l10n/s.h"

#include <QSet>
#include <QString>

#include <vector>

namespace tesmaro {

// What the palette lists for a query, apart from its widgets: the action "New quote", the
// modules 0 to 7 but those the role does not have (`hiddenModules`, as the shell hides them),
// and (only for a non-empty query) the first matching customers and quotes in the order loaded.
// Sections without entries are left out. For a role that makes no quotes (`makesQuotes` false)
// neither "New quote" nor the customers, whose entries start one.
struct PaletteFilter {
    static constexpr int kLimit = 6;   // entries of a customers or quotes section at most
    static constexpr int kModules = 8; // module 8 has no entry

    [[nodiscard]] static std::vector<PaletteSection> sections(const QString &query, const std::vector<Customer> &customers,
                                                              const std::vector<QuoteRow> &quotes, const S &s,
                                                              bool makesQuotes = true, const QSet<int> &hiddenModules = {});
    // The text of module `index` (0 to 7).
    [[nodiscard]] static QString moduleText(int index, const S &s);
};

} // namespace tesmaro
