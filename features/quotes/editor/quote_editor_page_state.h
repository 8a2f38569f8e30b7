#pragma once

#include "app/app_notification.h"
#include "app/company.h"
#include "data/records/company_info.h"
#include "data/records/quote_item.h"
#include "data/records/quote_row.h"
#include "data/records/quote_service.h"
#include "data/repo.h"
#include "engine/format_error.h"
#include "features/configurator/page/position_cost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tesmaro {

// The state of the quote editor for one quote and the operations every editing action rests
// on: loading the quote with everything shown with it, the busy wrapper through which changes
// are saved and the quote reloaded, the filling of a draft's standard texts, the "Change the
// total" dialog and the storing of the service lines. It belongs to the editor screen (its
// parent), opens its dialogs and messages over it, goes away with it, and tells every change
// through `changed`. Results that arrive after it went away are dropped.
class QuoteEditorPageState : public QObject {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    static constexpr double kDefaultVatRate = 18;
    // A new total closer than this to the old one is no change.
    static constexpr double kTotalTolerance = 0.005;
    static constexpr double kTotalMin = 1;
    static constexpr double kTotalMax = 9999999;

    QuoteEditorPageState(Repo repo, Company company, QString quoteId, QWidget *screen);

    [[nodiscard]] const Repo &repo() const { return _repo; }
    [[nodiscard]] const Company &company() const { return _company; }
    [[nodiscard]] const QString &quoteId() const { return _quoteId; }
    // The editor screen: dialogs and messages open over it.
    [[nodiscard]] QWidget *screen() const { return _screen; }

    [[nodiscard]] const std::optional<QuoteRow> &quote() const { return _quote; }
    [[nodiscard]] const std::vector<QuoteItem> &positions() const { return _positions; }
    // Position id → its `quote_item_costs` row; only for the roles that may see costs.
    [[nodiscard]] const std::map<QString, Json> &costs() const { return _costs; }
    // Position id → the planned cost priced for a position whose row holds none (or why it is
    // unknown); only for the roles that may see costs.
    [[nodiscard]] const std::map<QString, PositionCost> &priced() const { return _priced; }
    // The costs of the positions shown are in: their rows read and the others priced.
    [[nodiscard]] bool costsReady() const { return _costsShown != 0 && _costsShown == _loadShown; }
    // The quote's open sketch readings: {"id", "result", "photo", "created_at"}.
    [[nodiscard]] const std::vector<Json> &sketchReadings() const { return _sketchReadings; }
    // Counts the loads shown: a new value means a new quote and positions on screen.
    [[nodiscard]] quint64 shownLoad() const { return _loadShown; }
    // Nothing has been loaded yet.
    [[nodiscard]] bool loading() const { return _loading; }
    // A change is being saved: as long as any action run through `_run` has not ended.
    [[nodiscard]] bool busy() const { return _busyRuns > 0; }
    // The text of the last failed load, until a load succeeds.
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }
    // The rate proposed for the company: 18, or the company's own rate when above 0.
    [[nodiscard]] double defaultVatRate() const { return _defaultVatRate; }
    [[nodiscard]] const std::optional<CompanyInfo> &companyProfile() const { return _companyProfile; }
    // The standard texts were already handled once in this editor.
    [[nodiscard]] bool textsFilled() const { return _textsFilled; }

    // Keeps the editor busy while an action runs that is not a saved change (a document being
    // made, an e-mail sent, the hand-off to production); each hold is released exactly once.
    void holdBusy();
    void releaseBusy();

    // Starts loading the quote and, beside it, the company's profile.
    void initState();

    // Loads the quote and its positions together and shows them; the sketch readings and, for
    // the roles that may see costs, the positions' costs follow in the background (those no row
    // holds priced with the current catalogue, off the interface thread, and stored back once). Returns when
    // the quote and positions are in. A failure becomes `error`, keeping what was shown; a load
    // that ends after a newer one was shown is dropped. With `keepOnFailure` (a reload nobody
    // asked for), a failure after a successful load changes nothing on screen.
    QCoro::Task<> _load(bool keepOnFailure = false);
    // A notification of the customer's answer to this quote (accepted or declined).
    [[nodiscard]] bool concerns(const AppNotification &notification) const;
    // Marks the editor busy, awaits `action` and then the reload, and shows `done` as a message;
    // a failed action shows its error message instead and is not followed by a reload.
    QCoro::Task<> _run(Action action, std::optional<QString> done = std::nullopt);
    // The "Change the total" dialog; a new total (0.005 or more away from the old one) is
    // spread over the quote by the backend.
    QCoro::Task<> _editTotal();
    // Fills a draft's empty intro and closing texts with the company's texts of the quote's
    // language, once per editor, for a role that changes quotes.
    QCoro::Task<> _fillTexts();
    // Reads the company's profile again (after its standard texts changed) and keeps it; a
    // failure raises and keeps the profile read before.
    QCoro::Task<> reloadCompany();
    // Stores the complete new list of service lines.
    QCoro::Task<> _saveServices(std::vector<QuoteService> services);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadCompany();
    // Once none of the user's edits of this quote waits in the outbox any more, after some did,
    // the quote is read again: the backend has it now, with its number (a draft made offline)
    // and the totals it recalculated.
    void followOutbox();
    QCoro::Task<> loadReadings(quint64 generation);
    QCoro::Task<> loadCosts(quint64 generation, std::vector<QuoteItem> positions);
    // The texts were not handled yet: marks them handled and fills them.
    void fillTextsOnce();

    Repo _repo;
    Company _company;
    QString _quoteId;
    QPointer<QWidget> _screen;

    std::optional<QuoteRow> _quote;
    std::vector<QuoteItem> _positions;
    std::map<QString, Json> _costs;
    std::map<QString, PositionCost> _priced;
    quint64 _costsShown = 0;    // the number of the load whose costs are shown
    std::vector<Json> _sketchReadings;
    bool _loading = true;
    int _busyRuns = 0;
    std::optional<QString> _error;
    double _defaultVatRate = kDefaultVatRate;
    std::optional<CompanyInfo> _companyProfile;
    bool _textsFilled = false;
    bool _sendAwaited = false; // edits of this quote were waiting in the outbox

    quint64 _loadsStarted = 0;  // numbers every load
    quint64 _loadShown = 0;     // the number of the load whose quote and positions are shown
};

} // namespace tesmaro
