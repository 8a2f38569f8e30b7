#pragma once

#include "core/v_text.h"
#include "features/catalog/catalog_page.h"
#include "shared/v_label.h"
#include "shared/v_table.h"

#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace tesmaro {

// The rows of a catalogue tab's table: their cells, and the table whose tapped row opens the
// editor of its item for those who may manage the catalogue.
class CatalogRows {
public:
    // One line cut with an ellipsis; a right-aligned cell keeps its width, the others share the rest.
    [[nodiscard]] static VLabel *cell(const QString &text, const VTextStyle &style, VColorRef color, bool right = false);

    // `items` are the rows' items in order; `edit(page, item)` opens one.
    template <typename Items, typename Edit>
    [[nodiscard]] static VTable *table(CatalogPage *page, std::vector<VCol> columns, std::vector<VTable::Row> cells,
                                       Items items, Edit edit, const QString &name) {
        std::function<void(int)> onTap;
        if (page->canManage()) {
            QPointer<CatalogPage> self(page);
            onTap = [self, items = std::move(items), edit = std::move(edit)](int row) {
                if (self && row >= 0 && static_cast<std::size_t>(row) < items.size()) {
                    edit(self, items[static_cast<std::size_t>(row)]);
                }
            };
        }
        auto *table = new VTable(std::move(columns), std::move(cells), std::move(onTap));
        table->setObjectName(name);
        return table;
    }
};

} // namespace tesmaro
