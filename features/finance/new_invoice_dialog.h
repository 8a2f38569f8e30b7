#pragma once

#include "data/records/customer.h"
#include "data/records/quote_row.h"
#include "data/repo.h"
#include "l10n/s.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

class QBoxLayout;

namespace tesmaro {

class CustomerField;
class FinancePage;
class VButton;
class VLabel;
class VSelect;
class VTextInput;
template <typename T>
class VSegmented;

// The body of the new-invoice dialog: from a quote that may be invoiced, or free lines with a
// customer and a note; VAT on or off, the payment term, and a preview of net, VAT and total that
// follows the typing in place. "Issue invoice" calls the backend's procedure once per press with
// the invoice's id, made once per dialog: when an answer is lost on the way, the invoice with
// that id is read, and another press answers that invoice instead of making a second.
class NewInvoiceDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;
    // Below this window width a line's description stands above its numbers.
    static constexpr int kNarrowWidth = 620;
    // Kept free at the right while the dialog scrolls: the scroll bar floats there, beside the
    // line totals, the payment term and the totals' "€" instead of over them.
    static constexpr int kScrollGutter = 12;

    NewInvoiceDialog(Repo repo, std::vector<QuoteRow> quotes, double vatRate, S strings, QWidget *parent = nullptr);

    // Opens the dialog over the screen of `context`; answers the issued invoice's id, or none.
    static QCoro::Task<std::optional<QString>> show(QWidget *context, Repo repo, std::vector<QuoteRow> quotes, double vatRate);
    // The page's "New invoice": reads the quotes, the invoices and the company, opens the dialog
    // and shows the issued invoice.
    static QCoro::Task<> start(QPointer<FinancePage> page);

    // How the invoice describes the quote's lines, as the portal names them in the quote's
    // language: {"items": {position id: name}, "services": [names in the services' order]}.
    [[nodiscard]] static Json lineNames(const QuoteRow &quote, const std::vector<QuoteItem> &items);

    [[nodiscard]] bool fromQuote() const { return _fromQuote; }
    [[nodiscard]] double net() const;
    [[nodiscard]] double vat() const;
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] VButton *issueButton() const { return _issue; }
    [[nodiscard]] VButton *cancelButton() const { return _cancel; }
    // Whether every typed quantity and price reads as a number.
    [[nodiscard]] bool linesValid() const;
    [[nodiscard]] int lineCount() const { return static_cast<int>(_lines.size()); }
    void addLine();

    QCoro::Task<> save();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Line {
        QWidget *row = nullptr;
        QBoxLayout *layout = nullptr;
        VTextInput *description = nullptr;
        VTextInput *quantity = nullptr;
        VTextInput *price = nullptr;
        VLabel *total = nullptr;
        QWidget *remove = nullptr;
    };

    void setMode(bool fromQuote);
    void removeLine(QWidget *row);
    void chooseCustomer();
    void refresh();
    void arrange();
    // Follows the dialog's scroll area: the gutter while its content overflows, none otherwise.
    void followScrolling();
    void setBusy(bool busy);
    void setError(const QString &error);
    [[nodiscard]] const QuoteRow *quote() const;
    [[nodiscard]] double rate() const;
    // Whether the backend made this dialog's invoice although the answer was lost.
    QCoro::Task<bool> made() const;

    Repo _repo;
    S _s;
    std::vector<QuoteRow> _quotes;
    double _vatRate;
    // The id of the invoice this dialog makes.
    QString _invoiceId = Repo::newId();
    bool _fromQuote;
    std::optional<QString> _quoteId;
    bool _withVat;
    std::optional<Customer> _customer;
    bool _busy = false;
    bool _followsScrolling = false;

    QWidget *_quoteBox = nullptr;
    QWidget *_freeBox = nullptr;
    QWidget *_linesBox = nullptr;
    std::vector<Line> _lines;
    CustomerField *_customerField = nullptr;
    VTextInput *_days = nullptr;
    VTextInput *_note = nullptr;
    QBoxLayout *_vatRow = nullptr;
    VLabel *_netValue = nullptr;
    VLabel *_vatLabel = nullptr;
    VLabel *_vatValue = nullptr;
    VLabel *_totalValue = nullptr;
    VLabel *_error = nullptr;
    VSegmented<bool> *_vatChoice = nullptr;
    VSegmented<bool> *_mode = nullptr;
    VButton *_cancel = nullptr;
    VButton *_issue = nullptr;
};

} // namespace tesmaro
