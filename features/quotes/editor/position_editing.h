#pragma once

#include "data/records/quote_item.h"
#include "engine/format_error.h"
#include "features/configurator/page/configured_item.h"
#include "features/quotes/editor/open_configurator.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tesmaro {

class QuoteEditorPageState;

// The quote editor's work on positions: the configurator opened for a new or a stored position
// and what it answers saved with the planned cost and bill of materials, a price set by hand or
// set back to the catalogue's, and a new name. Every write goes through the editor's busy
// wrapper, which reloads the quote after it; offline the repository keeps it in the outbox.
class PositionEditing : public QObject {
    Q_OBJECT
public:
    PositionEditing(QuoteEditorPageState *state, OpenConfigurator openConfigurator, ReviewSketch reviewSketch);

    // The configurator for `position` (a new one when none); `resetPrice` drops a price set by
    // hand so that the catalogue prices the position again. Closing it without saving changes
    // nothing.
    QCoro::Task<> _configure(std::optional<QuoteItem> position = std::nullopt, bool resetPrice = false);
    // Saves what the configurator answered, over `position` or as a new position; answers its id.
    // A new position gets `newId` when given (a client-made id that makes a second save of it
    // change the same position), else a fresh one.
    QCoro::Task<QString> _save(ConfiguredItem item, std::optional<QuoteItem> position,
                               std::optional<QString> newId = std::nullopt);
    QCoro::Task<> _editPrice(QuoteItem position);
    QCoro::Task<> _editName(QuoteItem position);
    // Positions read from a photo or PDF (a stored reading when given), each saved as a new
    // position in order; the first failure ends the saving, keeping those saved before it.
    QCoro::Task<> _fromPhoto(std::optional<Json> read = std::nullopt);

    // What the configurator is handed for `position` (none: a new one).
    [[nodiscard]] ConfiguratorRequest request(const std::optional<QuoteItem> &position, bool resetPrice) const;
    // One entry per price line that names an article, in line order: article, quantity for one
    // piece rounded to three decimals, unit name and the line's name.
    [[nodiscard]] static Json billOfMaterials(const Quote1 &result);

private:
    QPointer<QuoteEditorPageState> _state;
    OpenConfigurator _openConfigurator;
    ReviewSketch _reviewSketch;
};

} // namespace tesmaro
