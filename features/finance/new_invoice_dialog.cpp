/*
 * Lets the user issue an invoice from a quote or from typed lines, and previews its totals. The
 * entry point reads quotes, invoices and the VAT rate, opens the dialog in an overlay and waits
 * for an invoice id, which the finance page then opens. Inside the dialog, input that affects the
 * totals ends in refresh, which recomputes the labels and the buttons from the current state.
 * Saving builds the parameters of one of two backend procedures under an id the dialog already
 * holds. That id also lets a call with an unclear outcome be looked up afterwards, before an error
 * is shown.
 */
#include "features/finance/new_invoice_dialog.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/backend/error_code.h"
#include "features/finance/customer_field.h"
#include "features/finance/finance_page.h"
#include "features/finance/invoice_detail.h"
#include "features/finance/invoice_draft.h"
#include "features/quotes/documents/document_names.h"
#include "features/quotes/editor/pick_customer.h"
#include "l10n/strings_scope.h"
#include "shared/hairline.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/quote_number_text.h"
#include "shared/refusal_text.h"
#include "shared/show_v_dialog.h"
#include "shared/v_button.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_segmented.h"
#include "shared/v_select.h"
#include "shared/v_text_input.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QScrollBar>
#include <QDebug>
#include <QTimer>

namespace tesmaro {
namespace {

QString newInvoiceTitle(const S &s) { return s.t(QStringLiteral("Faturë e re"), QStringLiteral("New invoice"), QStringLiteral("Nova faktura")); }
QString newInvoiceWithout(const S &s) { return s.t(QStringLiteral("Pa TVSH"), QStringLiteral("Without VAT"), QStringLiteral("Bez PDV")); }

// Judges single characters, so a text of allowed characters can still fail to be a number.
// InvoiceDraft::number decides that for the whole text.
bool newInvoiceNumberChar(QChar c) { return c.isDigit() || c == u'.' || c == u',' || c == u'-'; }

// The row carries the given name while its two labels are called label and value in each row, so a
// value is found by way of its row.
QWidget *newInvoiceTotalsRow(const QString &name, VLabel *label, VLabel *value) {
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    label->setObjectName(QStringLiteral("label"));
    value->setObjectName(QStringLiteral("value"));
    layout->addWidget(label, 1, Qt::AlignVCenter);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// No VAT is sent as the number 0, not as null, so the backend receives a rate in both cases.
Json newInvoiceRate(bool withVat, double rate) {
    return withVat ? Json(rate) : Json(0);
}

} // namespace

// Builds the quote half and the free half at once; setMode later shows one of them. Members are
// initialised in the order of their declaration, so _quotes has to be declared before _fromQuote,
// which tests the moved-in list. Without quotes the dialog starts as a free invoice, and with a
// stored rate of 0 it starts without VAT.
NewInvoiceDialog::NewInvoiceDialog(Repo repo, std::vector<QuoteRow> quotes, double vatRate,
                                   S strings, QWidget *parent)
    : QWidget(parent), _repo(std::move(repo)), _s(strings), _quotes(std::move(quotes)), _vatRate(vatRate),
      _fromQuote(!_quotes.empty()), _withVat(vatRate != 0) {
    setObjectName(QStringLiteral("newInvoice"));
    const S &s = _s;
    // Matches the select below, which starts at index 0 without reporting a pick.
    if (!_quotes.empty()) _quoteId = QString::fromStdString(_quotes.front().id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *mode = _mode = new VSegmented<bool>({{true, s.t(QStringLiteral("Nga oferta"), QStringLiteral("From a quote"), QStringLiteral("Iz ponude"))},
                                       {false, s.t(QStringLiteral("E lirë"), QStringLiteral("Free invoice"), QStringLiteral("Slobodna"))}},
                                      _fromQuote, [this](bool value) { setMode(value); });
    mode->setObjectName(QStringLiteral("invoiceMode"));
    column->addWidget(mode, 0, Qt::AlignLeft);

    // From a quote.
    _quoteBox = new QWidget;
    auto *quoteColumn = new QVBoxLayout(_quoteBox);
    quoteColumn->setContentsMargins(0, 0, 0, 0);
    if (_quotes.empty()) {
        auto *none = new VLabel(s.t(QStringLiteral("Nuk ka ofertë të dërguar ose të aprovuar pa faturë. Zgjidhni \"E lirë\" për të shkruar faturën vetë."),
                                    QStringLiteral("No sent or approved quote without an invoice. Choose \"Free invoice\" to write one yourself."),
                                    QStringLiteral("Nema poslate ili odobrene ponude bez fakture. Izaberite \"Slobodna\" da je sami napišete.")),
                                VText::body, &VColors::textSecondary);
        none->setObjectName(QStringLiteral("noQuote"));
        quoteColumn->addWidget(none);
    } else {
        std::vector<VSelect::Option> options;
        // Options are added in the order of _quotes, so the index reported by the select is also
        // the index of the quote. The amount is the net one that net() previews: a subtotal of 500
        // less a discount of 50 reads 450.
        for (const QuoteRow &quote : _quotes) {
            const QString customer = quote.customer && !quote.customer->name.empty() ? QString::fromStdString(quote.customer->name)
                                                                                     : s.noCustomer();
            options.emplace_back(QString::fromStdString(quote.id), quoteNumberText(quote.number, s) + QStringLiteral(" · ") +
                                                                       customer + QStringLiteral(" · ") +
                                                                       euro(quote.subtotal - quote.discount));
        }
        // An index outside the list keeps the former choice. The totals are recomputed either way.
        auto *select = new VSelect({.label = s.quote(), .options = std::move(options), .selected = 0, .onPicked = [this](int index) {
                                        if (index >= 0 && index < static_cast<int>(_quotes.size())) {
                                            _quoteId = QString::fromStdString(_quotes[static_cast<std::size_t>(index)].id);
                                        }
                                        refresh();
                                    }});
        select->setObjectName(QStringLiteral("invoiceQuote"));
        quoteColumn->addWidget(select);
    }
    column->addWidget(_quoteBox);

    // A free invoice.
    _freeBox = new QWidget;
    auto *freeColumn = new QVBoxLayout(_freeBox);
    freeColumn->setContentsMargins(0, 0, 0, 0);
    freeColumn->setSpacing(10);
    _customerField = new CustomerField({.label = s.customer(), .prompt = s.chooseCustomer(), .onPick = [this] { chooseCustomer(); }});
    _customerField->setObjectName(QStringLiteral("invoiceCustomer"));
    freeColumn->addWidget(_customerField);
    freeColumn->addWidget(new VLabel(s.t(QStringLiteral("RRESHTAT"), QStringLiteral("LINES"), QStringLiteral("STAVKE")),
                                     VText::overline, &VColors::textMuted));
    _linesBox = new QWidget;
    _linesBox->setObjectName(QStringLiteral("invoiceLines"));
    auto *linesColumn = new QVBoxLayout(_linesBox);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(10);
    freeColumn->addWidget(_linesBox);
    auto *add = new VButton({.label = s.t(QStringLiteral("Shto rresht"), QStringLiteral("Add line"), QStringLiteral("Dodaj red")),
                             .onPressed = [this] { addLine(); },
                             .kind = VButtonKind::ghost,
                             .icon = VIcons::plus()});
    add->setObjectName(QStringLiteral("addLine"));
    freeColumn->addWidget(add, 0, Qt::AlignLeft);
    column->addWidget(_freeBox);

    // VAT and the payment term.
    auto *vatBox = new QWidget;
    // Held as a member because arrange turns its direction when the window becomes narrow.
    _vatRow = new QBoxLayout(QBoxLayout::LeftToRight, vatBox);
    _vatRow->setContentsMargins(0, 0, 0, 0);
    _vatRow->setSpacing(12);
    // The callback stores the choice, sets it on the control and then refreshes, in that order,
    // because vat() and the VAT label read _withVat.
    _vatChoice = new VSegmented<bool>({{true, s.t(QStringLiteral("Me TVSH "), QStringLiteral("With VAT "), QStringLiteral("Sa PDV ")) +
                                                  InvoiceDetail::rate(rate()) + u'%'},
                                       {false, newInvoiceWithout(s)}},
                                      _withVat, [this](bool value) {
                                          _withVat = value;
                                          _vatChoice->setValue(value);
                                          refresh();
                                      });
    _vatChoice->setObjectName(QStringLiteral("invoiceVat"));
    _vatRow->addWidget(_vatChoice, 3);
    // The field takes up to four digits and can be left empty; InvoiceDraft::dueDays turns its
    // text into a number when saving. It has no change callback because the term does not affect
    // the totals.
    _days = new VTextInput({.text = QStringLiteral("15"),
                            .label = s.t(QStringLiteral("Afati i pagesës"), QStringLiteral("Payment term"), QStringLiteral("Rok plaćanja")),
                            .suffix = s.t(QStringLiteral("ditë"), QStringLiteral("days"), QStringLiteral("dana")),
                            .accepts = [](QChar c) { return c.isDigit(); },
                            .maxLength = 4});
    _days->setObjectName(QStringLiteral("invoiceDays"));
    _vatRow->addWidget(_days, 2);
    column->addWidget(vatBox);

    // Sent with a free invoice alone. The call for a quote has no parameter for it, which is why
    // setMode hides the field there.
    _note = new VTextInput({.label = s.t(QStringLiteral("Shënim në faturë (jo i detyrueshëm)"), QStringLiteral("Note on the invoice (optional)"),
                                         QStringLiteral("Napomena na fakturi (nije obavezno)")),
                            .multiline = true,
                            .maxRows = 2});
    _note->setObjectName(QStringLiteral("invoiceNote"));
    column->addWidget(_note);

    // The preview.
    auto *totals = new QWidget;
    totals->setObjectName(QStringLiteral("invoiceTotals"));
    totals->setMaximumWidth(320);
    auto *rows = new QVBoxLayout(totals);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The value labels start empty and get their texts from refresh, as does the label of the VAT
    // row.
    _netValue = new VLabel(QString(), VText::num, &VColors::text);
    rows->addWidget(newInvoiceTotalsRow(QStringLiteral("net"),
                                        new VLabel(s.t(QStringLiteral("Baza"), QStringLiteral("Net"), QStringLiteral("Osnovica")), VText::body,
                                                   &VColors::textSecondary),
                                        _netValue));
    _vatLabel = new VLabel(QString(), VText::body, &VColors::textSecondary);
    _vatValue = new VLabel(QString(), VText::num, &VColors::text);
    rows->addWidget(newInvoiceTotalsRow(QStringLiteral("vat"), _vatLabel, _vatValue));
    auto *rule = new Hairline(Qt::Horizontal, nullptr, &VColors::lineStrong);
    rule->setObjectName(QStringLiteral("rule"));
    rows->addSpacing(6);
    rows->addWidget(rule);
    rows->addSpacing(6);
    _totalValue = new VLabel(QString(), VText::numL, &VColors::text);
    rows->addWidget(newInvoiceTotalsRow(QStringLiteral("total"), new VLabel(s.total(), VText::headingS, &VColors::text), _totalValue));
    column->addWidget(totals, 0, Qt::AlignRight);

    _error = new VLabel(QString(), VText::bodyS, &VColors::danger);
    _error->setObjectName(QStringLiteral("invoiceError"));
    _error->hide();
    column->addWidget(_error);

    // Neither button joins a layout here: show passes both to the dialog frame. Their handlers are
    // replaced by refresh whenever the state changes.
    _cancel = new VButton({.label = s.cancel(), .onPressed = [this] { Navigator::pop(this, std::any()); }, .kind = VButtonKind::secondary});
    _cancel->setObjectName(QStringLiteral("cancel"));
    _issue = new VButton({.label = s.t(QStringLiteral("Lësho faturën"), QStringLiteral("Issue invoice"), QStringLiteral("Izdaj fakturu")),
                          .onPressed = [this] { save(); },
                          .kind = VButtonKind::accent});
    _issue->setObjectName(QStringLiteral("issueInvoice"));

    // These come last because they run arrange and refresh, which use the rows, labels and buttons
    // made above. The first line is added even when a quote is chosen, so the free half has a line
    // from the start.
    addLine();
    setMode(_fromQuote);
}

// Returns the id of the issued invoice, or nothing when the dialog was cancelled or no navigator
// was found. The context is used before the wait alone, so it may disappear while the dialog is
// open.
QCoro::Task<std::optional<QString>> NewInvoiceDialog::show(QWidget *context, Repo repo, std::vector<QuoteRow> quotes, double vatRate) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) co_return std::nullopt;
    auto *body = new NewInvoiceDialog(std::move(repo), std::move(quotes), vatRate, StringsX::s(context));
    body->setParent(nullptr);
    auto *frame = new VDialogFrame(newInvoiceTitle(StringsX::s(context)), body, {body->_cancel, body->_issue});
    frame->setMaxWidth(kMaxWidth);
    OverlayLayer::Options options = VDialogFrame::layerOptions();
    // A stray click beside the dialog would throw away the typed lines.
    options.dismissOnTap = false;
    QPointer<NewInvoiceDialog> guard(body);
    // While a send is running the dialog stays, so that its answer can still be handled. A body
    // that is already gone does not hold the overlay back.
    options.dismissible = [guard] { return guard == nullptr || !guard->busy(); };
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(frame, options));
    // Two kinds of no result end here: no answer at all, and the empty value that the cancel
    // button passes.
    if (!answer || !answer->has_value()) co_return std::nullopt;
    // The pointer form yields null for a value of another type, where the reference form would
    // throw.
    if (const QString *id = std::any_cast<QString>(&*answer)) co_return *id;
    co_return std::nullopt;
}

// Runs the reads one after the other and opens the dialog once they have succeeded. The page can
// close during any wait, so it is tested again before it is used.
QCoro::Task<> NewInvoiceDialog::start(QPointer<FinancePage> page) {
    if (!page) co_return;
    // A copy, so that the reads can go on without touching the page.
    const Repo repo = page->repo();
    std::vector<QuoteRow> quotes;
    std::vector<Json> invoices;
    double vatRate = 0;
    try {
        quotes = co_await repo.quotes();
        invoices = co_await repo.rows(QStringLiteral("invoices"));
        if (!page) co_return;
        vatRate = (co_await repo.company()).vatRate;
    } catch (const std::exception &error) {
        // Without the reads there is nothing to offer: the action ends quietly.
        qDebug().noquote() << "INVOICE_ERROR:" << error.what();
        co_return;
    }
    if (!page) co_return;
    // A rate that is not finite becomes 0, which opens the dialog with VAT switched off. The
    // invoices are read so that InvoiceDraft::invoiceable can tell which quotes to offer.
    const std::optional<QString> id =
        co_await show(page, repo, InvoiceDraft::invoiceable(quotes, invoices), std::isfinite(vatRate) ? vatRate : 0);
    if (id && page) page->openInvoice(*id);
}

// The pointer leads into _quotes and is good for as long as that list is left alone. It is null
// when no quote is chosen.
const QuoteRow *NewInvoiceDialog::quote() const {
    if (!_quoteId) return nullptr;
    for (const QuoteRow &quote : _quotes) {
        if (QString::fromStdString(quote.id) == *_quoteId) return &quote;
    }
    return nullptr;
}

// The switch label, the preview and the sent rate all go through here, so they show and use the
// same figure.
double NewInvoiceDialog::rate() const {
    return InvoiceDraft::rate(_vatRate);
}

// For a quote with a subtotal of 1200 and a discount of 200 this gives 1000. In a free invoice,
// text that does not read as a number counts as 0 so that a preview is possible; linesValid keeps
// such a state from being issued.
double NewInvoiceDialog::net() const {
    if (_fromQuote) {
        const QuoteRow *chosen = quote();
        return chosen != nullptr ? chosen->subtotal - chosen->discount : 0.0;
    }
    double sum = 0;
    for (const Line &line : _lines) {
        sum += InvoiceDraft::lineTotal(InvoiceDraft::number(line.quantity->text()).value_or(0),
                                       InvoiceDraft::number(line.price->text()).value_or(0));
    }
    return sum;
}

double NewInvoiceDialog::vat() const {
    return _withVat ? InvoiceDraft::vat(net(), rate()) : 0.0;
}

// Tests the numbers of every line, including a line that save would leave out for want of a
// description.
bool NewInvoiceDialog::linesValid() const {
    for (const Line &line : _lines) {
        if (!InvoiceDraft::number(line.quantity->text()) || !InvoiceDraft::number(line.price->text())) return false;
    }
    return true;
}

// Creates the widgets of one line, appends them to the form and records them in _lines. Quantity
// starts at 1, and edits of quantity or price refresh the totals; the description has no part in
// them.
void NewInvoiceDialog::addLine() {
    const S &s = _s;
    Line line;
    line.row = new QWidget;
    line.row->setObjectName(QStringLiteral("line"));
    line.layout = new QBoxLayout(QBoxLayout::LeftToRight, line.row);
    line.layout->setContentsMargins(0, 0, 0, 0);
    line.layout->setSpacing(8);
    line.description = new VTextInput({.label = s.description(),
                                       .hint = s.t(QStringLiteral("p.sh. Montim, transport, dritare PVC"),
                                                   QStringLiteral("e.g. Installation, transport, PVC window"),
                                                   QStringLiteral("npr. Montaža, prevoz, PVC prozor"))});
    line.description->setObjectName(QStringLiteral("description"));
    auto *numbers = new QWidget;
    auto *numberRow = new QHBoxLayout(numbers);
    numberRow->setContentsMargins(0, 0, 0, 0);
    numberRow->setSpacing(8);
    line.quantity = new VTextInput({.text = QStringLiteral("1"), .label = s.quantity(), .accepts = newInvoiceNumberChar,
                                    .onChanged = [this](const QString &) { refresh(); }});
    line.quantity->setObjectName(QStringLiteral("quantity"));
    line.quantity->setFixedWidth(76);
    line.price = new VTextInput({.label = s.unitPrice(), .suffix = QStringLiteral("€"), .accepts = newInvoiceNumberChar,
                                 .onChanged = [this](const QString &) { refresh(); }});
    line.price->setObjectName(QStringLiteral("price"));
    line.total = new VLabel(QString(), VText::numS, &VColors::textSecondary);
    line.total->setObjectName(QStringLiteral("lineTotal"));
    line.total->setFixedWidth(88);
    line.total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row widget identifies the line to removeLine. An index would go stale as soon as an
    // earlier line was removed.
    QWidget *row = line.row;
    auto *remove = new VIconButton(VIcons::close(), [this, row] { removeLine(row); }, s.deleteLabel());
    remove->setToolTip(s.deleteLabel());
    remove->setObjectName(QStringLiteral("removeLine"));
    line.remove = remove;
    numberRow->addWidget(line.quantity);
    numberRow->addWidget(line.price, 1);
    numberRow->addWidget(line.total, 0, Qt::AlignVCenter);
    numberRow->addWidget(remove);
    line.layout->addWidget(line.description, 1);
    line.layout->addWidget(numbers, 1);
    // The cast holds because the constructor gives _linesBox a QVBoxLayout; another kind of layout
    // there would break it.
    static_cast<QVBoxLayout *>(_linesBox->layout())->addWidget(line.row);
    _lines.push_back(line);
    // The line added by the constructor does not take the focus. Later ones do, after a return to
    // the event loop, when the new row has been laid out in the form; the guard covers a line
    // removed before then.
    if (_lines.size() > 1) {
        QPointer<VTextInput> description(line.description);
        QTimer::singleShot(0, description, [description] {
            if (description) description->focusInput();
        });
    }
    // The new row takes over the current direction, and the refresh enables the remove buttons
    // once there are two lines.
    arrange();
    refresh();
}

// The last remaining line cannot be removed, so _lines is not empty once the constructor has
// finished.
void NewInvoiceDialog::removeLine(QWidget *row) {
    if (_lines.size() <= 1) return;
    for (auto it = _lines.begin(); it != _lines.end(); ++it) {
        if (it->row != row) continue;
        // The entry goes before its widgets do, so the refresh below does not reach into a row
        // that is being deleted.
        _lines.erase(it);
        // Later: the press that led here is still on its way out of the line's button.
        row->hide();
        // Takes the row out of the layout at once; the deletion itself waits for the event loop.
        row->setParent(nullptr);
        row->deleteLater();
        // The erase made the iterator invalid, so the loop must not go on.
        break;
    }
    refresh();
}

void NewInvoiceDialog::chooseCustomer() {
    QPointer<NewInvoiceDialog> self(this);
    // The coroutine lambda captures nothing and takes its values as parameters. The closure ends
    // with this statement, while parameters are copied into the coroutine and last through the
    // wait.
    [](QPointer<NewInvoiceDialog> dialog, Repo repo) -> QCoro::Task<> {
        const CustomerPick pick = co_await pickCustomer(dialog, repo);
        // Closing the picker leaves the earlier customer in place, unlike a pick without a
        // customer, which clears the choice below.
        if (!dialog || pick.isDismissed()) co_return;
        if (const Customer *customer = pick.customer()) {
            dialog->_customer = *customer;
        } else {
            dialog->_customer.reset();
        }
        dialog->refresh();
    }(self, _repo);
}

// The flag is set before the refresh, since net() and the readiness test depend on it. Hidden
// fields keep their contents, so switching back and forth loses neither the quote nor the typed
// lines.
void NewInvoiceDialog::setMode(bool fromQuote) {
    _fromQuote = fromQuote;
    _mode->setValue(fromQuote);
    _quoteBox->setVisible(fromQuote);
    _freeBox->setVisible(!fromQuote);
    _note->setVisible(!fromQuote);
    refresh();
}

// Derives the whole display from the current state and can be called at any time after
// construction. A change to a field that matters for the totals or the buttons has to end here.
void NewInvoiceDialog::refresh() {
    const S &s = _s;
    for (const Line &line : _lines) {
        const std::optional<double> q = InvoiceDraft::number(line.quantity->text());
        const std::optional<double> p = InvoiceDraft::number(line.price->text());
        if (q && p) {
            line.total->setText(euro(InvoiceDraft::lineTotal(*q, *p)));
            line.total->setColor(&VColors::textSecondary);
        } else {
            // Marked: a typed number that does not read as one is never sent as 0.
            line.total->setText(QStringLiteral("?"));
            line.total->setColor(&VColors::danger);
        }
        // With a single line left the button is off, in step with the check in removeLine.
        line.remove->setEnabled(_lines.size() > 1);
    }
    _customerField->setChosen(_customer ? QString::fromStdString(_customer->name) : QString());
    const double netValue = net();
    const double vatValue = vat();
    _netValue->setText(euro(netValue));
    _vatLabel->setText(_withVat ? s.vat() + u' ' + InvoiceDetail::rate(rate()) + u'%' : newInvoiceWithout(s));
    _vatValue->setText(euro(vatValue));
    _totalValue->setText(euro(netValue + vatValue));
    // A quote invoice needs a quote to offer; a free one needs readable numbers in its lines.
    // Missing descriptions and quantities of 0 do not block the button, because save answers them
    // with a message.
    const bool ready = !_busy && (_fromQuote ? !_quotes.empty() : linesValid());
    _issue->setOnPressed(ready ? std::function<void()>([this] { save(); }) : std::function<void()>());
    _issue->setBusy(_busy);
    // Cancel loses its handler during a send, in line with the dismissible rule set in show.
    _cancel->setOnPressed(_busy ? std::function<void()>() : std::function<void()>([this] { Navigator::pop(this, std::any()); }));
}

// The flag reaches the buttons through refresh, so setting _busy alone would leave them as they
// were.
void NewInvoiceDialog::setBusy(bool busy) {
    _busy = busy;
    refresh();
}

// An empty text also hides the label, so setError({}) clears the message and frees its space.
void NewInvoiceDialog::setError(const QString &error) {
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
}

// Stacks the fields when the window, not the dialog, is narrower than kNarrowWidth. The lines and
// the VAT row turn together.
void NewInvoiceDialog::arrange() {
    const bool narrow = window() != nullptr && window()->width() < kNarrowWidth;
    const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    for (const Line &line : _lines) line.layout->setDirection(direction);
    _vatRow->setDirection(direction);
}

void NewInvoiceDialog::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The scroll area above is looked up on showing because the dialog has been placed in its frame by
// then, which is not so in the constructor.
void NewInvoiceDialog::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    arrange();
    followScrolling();
}

// Finds the nearest scroll area above the dialog and keeps a strip free at the right while its
// content overflows. The connection is made once, however often the dialog is shown.
void NewInvoiceDialog::followScrolling() {
    if (_followsScrolling) return;
    QAbstractScrollArea *area = nullptr;
    for (QWidget *above = parentWidget(); above != nullptr && area == nullptr; above = above->parentWidget()) {
        area = qobject_cast<QAbstractScrollArea *>(above);
    }
    // The flag stays false in this case, so the next showing looks again.
    if (area == nullptr) return;
    _followsScrolling = true;
    QScrollBar *bar = area->verticalScrollBar();
    // A range of 0 to 0 means the content fits and gives no margin; a range of 0 to 240 means it
    // overflows and gives kScrollGutter.
    const auto gutter = [this, bar] {
        // A narrower body is no shorter, so once the gutter is in, the overflow stays and so does it.
        const int right = bar->maximum() > bar->minimum() ? kScrollGutter : 0;
        // Setting margins starts a new layout, which can change the range and lead back here.
        // Writing a changed value alone ends that circle.
        if (layout()->contentsMargins().right() != right) layout()->setContentsMargins(0, 0, right, 0);
    };
    connect(bar, &QScrollBar::rangeChanged, this, gutter);
    // The signal reports later changes, so the present range is handled once by hand.
    gutter();
}

// Items are named in an object keyed by their id, services in an array that follows the order of
// the quote. Both are worded in the language of the quote, not in that of the dialog.
Json NewInvoiceDialog::lineNames(const QuoteRow &quote, const std::vector<QuoteItem> &items) {
    const S s(Lang::fromCode(QString::fromStdString(quote.language)));
    Json named = Json::object();
    for (const QuoteItem &item : items) named[item.id] = itemName(item, s).toStdString();
    Json services = Json::array();
    for (const QuoteService &service : quote.services) services.push_back(serviceName(service, s).toStdString());
    return Json{{"items", std::move(named)}, {"services", std::move(services)}};
}

// Asks the backend whether an invoice with this dialog's id exists. A failed query throws, and
// save catches it.
QCoro::Task<bool> NewInvoiceDialog::made() const {
    const std::vector<Json> rows = co_await BackendClient::instance()
                                       .from(QStringLiteral("invoices"))
                                       .select(QStringLiteral("id"))
                                       .eq(QStringLiteral("id"), _invoiceId.toStdString())
                                       .list();
    co_return !rows.empty();
}

// Checks the input, sends it and closes the dialog with the id, or stays open with a message.
// Input faults are reported before the dialog turns busy, and a second press during a send returns
// at once.
QCoro::Task<> NewInvoiceDialog::save() {
    if (_busy) co_return;
    const S &s = _s;
    const int days = InvoiceDraft::dueDays(_days->text());
    const bool fromQuote = _fromQuote;
    QString procedure;
    Json params;
    // A missing quote is sent as null here but is caught in the try block before the call. The
    // names stay null until the items of the quote have been read.
    if (fromQuote) {
        procedure = QStringLiteral("invoice_from_quote");
        params = Json{{"p_id", _invoiceId.toStdString()},
                      {"p_quote", _quoteId ? Json(_quoteId->toStdString()) : Json()},
                      {"p_due_days", days},
                      {"p_vat_rate", newInvoiceRate(_withVat, rate())},
                      {"p_names", Json()}};
    } else {
        Json lines = Json::array();
        bool nothingInvoiced = false;
        for (const Line &line : _lines) {
            const QString description = line.description->text().trimmed();
            // A line without a description is not sent, and its quantity is not checked either.
            if (description.isEmpty()) continue;
            const double quantity = InvoiceDraft::number(line.quantity->text()).value_or(0);
            // Written as a negation so that a quantity that is not a number fails too, where a
            // test for 0 or less would let it pass.
            nothingInvoiced = nothingInvoiced || !(quantity > 0);
            lines.push_back({{"description", description.toStdString()},
                             {"qty", quantity},
                             {"unit_price", InvoiceDraft::number(line.price->text()).value_or(0)}});
        }
        // A quantity of 0 or less invoices nothing: the backend refuses it, so it is said here.
        if (nothingInvoiced) {
            setError(s.t(QStringLiteral("Sasia e çdo rreshti duhet të jetë mbi zero."),
                         QStringLiteral("The quantity of each line must be above zero."),
                         QStringLiteral("Količina svakog reda mora biti veća od nule.")));
            co_return;
        }
        // Reached with no lines when each of them lacked a description.
        if (lines.empty()) {
            setError(s.t(QStringLiteral("Shtoni të paktën një rresht me përshkrim."), QStringLiteral("Add at least one line with a description."),
                         QStringLiteral("Dodajte bar jedan red sa opisom.")));
            co_return;
        }
        procedure = QStringLiteral("create_invoice");
        // An invoice without a chosen customer carries null for it. The id is the dialog's own, so
        // repeated presses send the same one.
        params = Json{{"p_id", _invoiceId.toStdString()},
                      {"p_company", _repo.companyId().toStdString()},
                      {"p_customer", _customer ? Json(_customer->id) : Json()},
                      {"p_lines", std::move(lines)},
                      {"p_vat_rate", newInvoiceRate(_withVat, rate())},
                      {"p_due_days", days},
                      {"p_notes", _note->text().trimmed().toStdString()}};
    }
    // The old message goes and the dialog turns busy before the first wait, so no second send can
    // start in between.
    setError({});
    setBusy(true);
    QPointer<NewInvoiceDialog> self(this);
    std::optional<QString> id;
    bool unanswered = false;
    std::optional<QString> refused;
    try {
        // Thrown inside the try block so that it takes the common way out below: busy ends and the
        // general message appears.
        if (fromQuote && !_quoteId) throw std::runtime_error("no quote chosen");
        if (fromQuote) {
            // The lines are described in the quote's language, whatever the one it was edited in.
            const QuoteRow *picked = quote();
            if (picked == nullptr) throw std::runtime_error("no quote chosen");
            // A copy, so that nothing points into the dialog's list while the items are awaited.
            const QuoteRow chosen = *picked;
            const std::vector<QuoteItem> items = co_await _repo.items(*_quoteId);
            if (!self) co_return;
            params["p_names"] = lineNames(chosen, items);
        }
        id = co_await _repo.rpc<QString>(procedure, params);
    } catch (const BackendError &error) {
        qDebug().noquote() << "INVOICE_ERROR:" << error.what();
        // Whatever a later send was answered, a send lost before it may have made the invoice.
        unanswered = !ErrorCode::tookNoEffect(error);
        refused = refusalText(s, error);
    } catch (const std::exception &error) {
        qDebug().noquote() << "INVOICE_ERROR:" << error.what();
    }
    if (!self) co_return;
    if (unanswered) {
        // The call may have reached the backend: the invoice it made counts. If it cannot be told,
        // the next press sends the same id and is answered that invoice.
        try {
            // An invoice found under the id turns the failed call into a success. If none is found
            // or the lookup fails, id stays empty and the message of the first error is shown.
            if (co_await made()) id = _invoiceId;
        } catch (const std::exception &error) {
            qDebug().noquote() << "INVOICE_ERROR:" << error.what();
        }
        if (!self) co_return;
    }
    // The id travels through the navigator to the wait in show. The dialog stays busy on this
    // path, and nothing of it is used after the pop.
    if (id) {
        Navigator::pop(this, std::any(*id));
        co_return;
    }
    // Busy ends first, so the buttons work again when the message appears. Errors that did not
    // come as a BackendError have no text of their own and show the general one.
    setBusy(false);
    setError(refused.value_or(s.somethingWrong()));
}

} // namespace tesmaro
