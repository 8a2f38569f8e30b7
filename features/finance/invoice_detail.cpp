#include "features/finance/invoice_detail.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/repo.h"
#include "engine/money.h"
#include "features/finance/finance_page.h"
#include "features/finance/invoice_line.h"
#include "features/finance/invoice_pdf.h"
#include "features/finance/invoice_row.h"
#include "features/finance/invoices_view.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/save_file.h"
#include "shared/show_form.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "shared/v_wrap_layout.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace tesmaro {
namespace {

QString detailMethodLabel(const S &s, const QString &method) {
    if (method == QLatin1String("cash")) return s.t(QStringLiteral("Para në dorë"), QStringLiteral("Cash"), QStringLiteral("Gotovina"));
    if (method == QLatin1String("bank")) return s.t(QStringLiteral("Bankë"), QStringLiteral("Bank"), QStringLiteral("Banka"));
    if (method == QLatin1String("card")) return s.t(QStringLiteral("Kartelë"), QStringLiteral("Card"), QStringLiteral("Kartica"));
    if (method == QLatin1String("other")) return s.t(QStringLiteral("Tjetër"), QStringLiteral("Other"), QStringLiteral("Ostalo"));
    return {};
}

QString detailDeposit(const S &s) { return s.t(QStringLiteral("Paradhënie"), QStringLiteral("Deposit"), QStringLiteral("Avans")); }
QString detailPayment(const S &s) { return s.t(QStringLiteral("Pagesë"), QStringLiteral("Payment"), QStringLiteral("Uplata")); }
QString detailRecord(const S &s) {
    return s.t(QStringLiteral("Regjistro pagesë"), QStringLiteral("Record payment"), QStringLiteral("Evidentiraj uplatu"));
}

QWidget *detailRow(const QString &name, const QString &label, const QString &value, bool strong, VColorRef valueColor) {
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *left = new VLabel(label, strong ? VText::headingS : VText::bodyS, strong ? &VColors::text : &VColors::textSecondary);
    left->setObjectName(QStringLiteral("label"));
    auto *right = new VLabel(value, strong ? VText::numM : VText::num, valueColor);
    right->setObjectName(QStringLiteral("value"));
    layout->addWidget(left, 1);
    layout->addWidget(right, 0, Qt::AlignRight);
    return row;
}

// The totals' divider: 16 px high, a 1 px rule in the strong line colour across its middle.
class DetailRule : public QWidget {
public:
    DetailRule() { setFixedHeight(16); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() / 2, width(), 1), VColorRef(&VColors::lineStrong).resolve(VThemeX::v()));
    }
};

double detailNumber(const Json &row, const char *key) { return financeNumber(row, key); }

// The invoice's lines as stored; none when it has no list.
std::vector<Json> storedLines(const Json &invoice) {
    const Json stored = invoice.value("lines", Json::array());
    return stored.is_array() ? std::vector<Json>(stored.begin(), stored.end()) : std::vector<Json>();
}

} // namespace

QString InvoiceDetail::quantity(double qty) {
    if (qty == std::floor(qty)) return QString::number(static_cast<qint64>(qty));
    return QString::number(roundCents(qty), 'f', 2).replace(u'.', u',');
}

int InvoiceDetail::priceDecimals(double price) {
    const qint64 tenThousandths = static_cast<qint64>(std::abs(roundHalfAway(price * 10000.0)));
    if (tenThousandths % 100 == 0) return 2;
    return tenThousandths % 10 == 0 ? 3 : 4;
}

QString InvoiceDetail::rate(double rate) {
    QString text = QString::number(roundCents(rate), 'f', 2);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text.replace(u'.', u',');
}

VTable::Cell InvoiceDetail::lineCell(const InvoiceLine &line, int column) {
    switch (column) {
    case 0: return {.text = line.position, .style = VText::numS, .color = &VColors::textSecondary};
    case 1: return {.text = line.description};
    case 2: return {.text = line.qty ? quantity(*line.qty) : QString(), .style = VText::numS};
    case 3: {
        if (!line.unitPrice) return {.text = QString(), .style = VText::numS, .color = &VColors::textSecondary};
        return {.text = euro(*line.unitPrice, priceDecimals(*line.unitPrice)), .style = VText::numS, .color = &VColors::textSecondary};
    }
    default: return {.text = euro(line.total), .style = VText::num};
    }
}

QCoro::Task<InvoiceDetail::Data> InvoiceDetail::load(Repo repo, QString id) {
    // Options named, not braced inside the co_await expression, which GCC 12 cannot compile.
    Repo::RowsOptions invoiceOptions{.select = QStringLiteral("*, customers(*)")};
    invoiceOptions.eq.emplace_back(QStringLiteral("id"), Json(id.toStdString()));
    const std::vector<Json> invoices = co_await repo.rows(QStringLiteral("invoices"), invoiceOptions);
    if (invoices.empty()) throw std::runtime_error("invoice not found");
    Data data{invoices.front(), {}};
    Repo::RowsOptions paymentOptions{.order = QStringLiteral("paid_at"), .ascending = true};
    paymentOptions.eq.emplace_back(QStringLiteral("invoice_id"), Json(id.toStdString()));
    data.payments = co_await repo.rows(QStringLiteral("payments"), paymentOptions);
    co_return data;
}

LoaderBase *InvoiceDetail::build(FinancePage *page, const QString &id) {
    const Repo repo = page->repo();
    QPointer<FinancePage> self(page);
    auto *loader = new Loader<Data>(
        // Not a coroutine itself: the read keeps its own copies of the repository and the id,
        // which outlive this function object when the page goes while the read is under way.
        [repo, id]() { return load(repo, id); },
        [self](QWidget *, const Data &data, std::function<void()>) -> QWidget * {
            if (!self) return new QWidget;
            return view(self, data);
        },
        QVariant(QStringLiteral("id") + id + QString::number(page->reloadCounter())));
    loader->setObjectName(QStringLiteral("invoiceDetail"));
    return loader;
}

QWidget *InvoiceDetail::view(FinancePage *page, const Data &data) {
    const S s = StringsX::s(page);
    const Json &invoice = data.invoice;
    const InvoiceRow row = InvoiceRow::fromJson(invoice);
    // Status, button, what is left and the form's amount all go by the same cents.
    const bool open = row.open();
    QPointer<FinancePage> self(page);

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("invoiceDetailView"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    auto *wrap = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, header);
    auto *back = new VIconButton(VIcons::back(), [self] {
        if (self) self->closeInvoice();
    });
    back->setObjectName(QStringLiteral("invoiceBack"));
    wrap->addWidget(back);
    auto *title = new VLabel(s.t(QStringLiteral("Fatura"), QStringLiteral("Invoice"), QStringLiteral("Faktura")) + u' ' + row.number,
                             VText::headingS, &VColors::text);
    title->setObjectName(QStringLiteral("invoiceTitle"));
    wrap->addWidget(title);
    const InvoicesView::Chip chip = InvoicesView::chip(s, row.statusOn(financeToday()));
    auto *status = new VChip(chip.label, chip.color, chip.background);
    status->setObjectName(QStringLiteral("invoiceStatus"));
    wrap->addWidget(status);
    auto *pdfButton = new VButton({.label = QStringLiteral("PDF"), .kind = VButtonKind::secondary, .icon = VIcons::document()});
    pdfButton->setObjectName(QStringLiteral("invoicePdf"));
    QPointer<QWidget> pdfGuard(pdfButton);
    pdfButton->setOnPressed([self, data, pdfGuard] { InvoiceDetail::pdf(self, data, pdfGuard); });
    wrap->addWidget(pdfButton);
    if (open) {
        auto *pay = new VButton({.label = detailRecord(s), .kind = VButtonKind::accent, .icon = VIcons::plus()});
        pay->setObjectName(QStringLiteral("recordPayment"));
        QPointer<VButton> payGuard(pay);
        pay->setOnPressed([self, data, payGuard] {
            if (self) self->openOnce(payGuard, [self, data]() -> QCoro::Task<> { co_await InvoiceDetail::pay(self, data); });
        });
        wrap->addWidget(pay);
    }
    column->addWidget(header);

    QString subline = row.hasCustomer && !row.customerName.isEmpty() ? row.customerName : QStringLiteral("–");
    if (row.issueDate) subline += QStringLiteral(" · ") + _date(*row.issueDate);
    if (row.dueDate) {
        subline += QStringLiteral(" · ") + s.t(QStringLiteral("afati"), QStringLiteral("due"), QStringLiteral("rok")) + u' ' +
                   _date(*row.dueDate);
    }
    column->addSpacing(8);
    auto *sub = new VLabel(subline, VText::body, &VColors::textSecondary);
    sub->setObjectName(QStringLiteral("invoiceSubline"));
    column->addWidget(sub);

    auto lines = std::make_shared<std::vector<InvoiceLine>>(InvoiceLine::of(storedLines(invoice), s));
    std::vector<VCol> columns{
        {.label = s.pos(), .width = 60.0},
        {.label = s.description(), .flex = 4},
        {.label = s.quantity(), .width = 80.0, .numeric = true},
        {.label = s.unitPrice(), .width = 110.0, .numeric = true},
        {.label = s.amount(), .width = 120.0, .numeric = true},
    };
    auto cells = [lines](int r, int c) { return lineCell((*lines)[static_cast<std::size_t>(r)], c); };
    auto *table = new VTable(std::move(columns), static_cast<int>(lines->size()), std::move(cells));
    table->setObjectName(QStringLiteral("invoiceLines"));
    column->addSpacing(16);
    column->addWidget(table);

    auto *totals = new QWidget;
    totals->setObjectName(QStringLiteral("invoiceTotals"));
    totals->setFixedWidth(340);
    auto *rows = new QVBoxLayout(totals);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(detailRow(QStringLiteral("net"), s.t(QStringLiteral("Baza"), QStringLiteral("Net"), QStringLiteral("Osnovica")),
                              euro(detailNumber(invoice, "subtotal")), false, &VColors::text));
    const double vatRate = detailNumber(invoice, "vat_rate");
    rows->addWidget(detailRow(QStringLiteral("vat"),
                              vatRate > 0 ? s.vat() + u' ' + rate(vatRate) + u'%'
                                          : s.t(QStringLiteral("Pa TVSH"), QStringLiteral("Without VAT"), QStringLiteral("Bez PDV")),
                              euro(detailNumber(invoice, "vat")), false, &VColors::text));
    rows->addWidget(new DetailRule);
    rows->addWidget(detailRow(QStringLiteral("total"), s.total(), euro(detailNumber(invoice, "total")), true, &VColors::text));
    int index = 0;
    for (const Json &payment : data.payments) {
        const QString kind = financeText(payment, "kind") == QLatin1String("deposit") ? detailDeposit(s) : detailPayment(s);
        const auto paidAt = financeDate(payment, "paid_at");
        const QString label = kind + QStringLiteral(" · ") + (paidAt ? _date(*paidAt) : QString()) + QStringLiteral(" · ") +
                              detailMethodLabel(s, financeText(payment, "method"));
        rows->addWidget(detailRow(QStringLiteral("payment-%1").arg(index++), label,
                                  QString(QChar(0x2212)) + euro(detailNumber(payment, "amount")), false, &VColors::success));
    }
    rows->addWidget(new DetailRule);
    rows->addWidget(detailRow(QStringLiteral("left"),
                              s.t(QStringLiteral("Mbetet për pagesë"), QStringLiteral("Left to pay"), QStringLiteral("Preostalo")),
                              euro(std::max(0.0, row.balance())), true,
                              row.balanceCents() > 0 ? &VColors::danger : &VColors::success));
    column->addSpacing(16);
    column->addWidget(totals, 0, Qt::AlignRight);
    return box;
}

QVariantMap InvoiceDetail::paymentStart(const Data &data, const QDate &today) {
    const InvoiceRow row = InvoiceRow::fromJson(data.invoice);
    const bool first = detailNumber(data.invoice, "paid") == 0 && data.payments.empty();
    return {{QStringLiteral("amount"), financeAmountText(std::max(0.0, row.balance()))},
            {QStringLiteral("method"), QStringLiteral("cash")},
            {QStringLiteral("kind"), first ? QStringLiteral("deposit") : QStringLiteral("payment")},
            {QStringLiteral("paid_at"), today}};
}

std::optional<QString> InvoiceDetail::paymentError(const S &s, const QVariantMap &form) {
    const QVariant amount = form.value(QStringLiteral("amount"));
    if (amount.isValid() && amount.toDouble() > 0) return std::nullopt;
    return s.t(QStringLiteral("Shuma duhet të jetë mbi zero."), QStringLiteral("Amount must be above zero."),
               QStringLiteral("Iznos mora biti veći od nule."));
}

QCoro::Task<> InvoiceDetail::pay(QPointer<FinancePage> page, Data data) {
    if (!page) co_return;
    const S s = StringsX::s(page);
    std::vector<std::pair<QString, QString>> methods;
    for (const char *method : {"cash", "bank", "card", "other"}) {
        methods.emplace_back(QString::fromLatin1(method), detailMethodLabel(s, QString::fromLatin1(method)));
    }
    std::vector<F> fields{
        {.key = QStringLiteral("amount"), .label = s.t(QStringLiteral("Shuma"), QStringLiteral("Amount"), QStringLiteral("Iznos")),
         .kind = FKind::number, .required = true, .suffix = QStringLiteral("€"), .half = true},
        {.key = QStringLiteral("paid_at"), .label = s.date(), .kind = FKind::date, .half = true},
        {.key = QStringLiteral("method"), .label = s.t(QStringLiteral("Mënyra"), QStringLiteral("Method"), QStringLiteral("Način")),
         .kind = FKind::select, .options = std::move(methods), .half = true},
        {.key = QStringLiteral("kind"), .label = s.t(QStringLiteral("Lloji"), QStringLiteral("Type"), QStringLiteral("Vrsta")),
         .kind = FKind::select,
         .options = {{QStringLiteral("deposit"), detailDeposit(s)}, {QStringLiteral("payment"), detailPayment(s)}},
         .half = true},
        {.key = QStringLiteral("notes"), .label = s.notes()},
    };
    FormOptions options{.initial = paymentStart(data, financeToday()),
                        .validate = [s](const QVariantMap &form) { return paymentError(s, form); }};
    const Repo repo = page->repo();
    // One id per entry: a repeat after a lost answer, or after a failure, is the same payment.
    const QString id = Repo::newId();
    const Json &invoice = data.invoice;
    for (;;) {
        const std::optional<QVariantMap> form = co_await showForm(page, fields, detailRecord(s), options);
        if (!form || !page) co_return;
        const QDate paidAt = form->value(QStringLiteral("paid_at")).toDate();
        const QVariant notes = form->value(QStringLiteral("notes"));
        Json values{{"id", id.toStdString()},
                    {"invoice_id", invoice.value("id", Json())},
                    {"customer_id", invoice.value("customer_id", Json())},
                    {"order_id", invoice.value("order_id", Json())},
                    {"amount", form->value(QStringLiteral("amount")).toDouble()},
                    {"method", form->value(QStringLiteral("method")).toString().toStdString()},
                    {"kind", form->value(QStringLiteral("kind")).toString().toStdString()},
                    {"paid_at", (paidAt.isValid() ? paidAt : financeToday()).toString(Qt::ISODate).toStdString()},
                    {"notes", notes.isValid() && !notes.toString().isEmpty() ? Json(notes.toString().toStdString()) : Json()}};
        if (const auto user = repo.userId()) values["created_by"] = user->toStdString();
        FinancePage::Action insertion = [repo, values]() -> QCoro::Task<> {
            co_await repo.insert(QStringLiteral("payments"), values);
        };
        const bool saved = co_await page->run(
            std::move(insertion),
            s.t(QStringLiteral("Pagesa u regjistrua."), QStringLiteral("Payment recorded."), QStringLiteral("Uplata evidentirana.")));
        if (saved || !page) co_return;
        // The insert failed: the form comes back with what was typed, under the same id.
        options.initial = *form;
    }
}

QCoro::Task<> InvoiceDetail::pdf(QPointer<FinancePage> page, Data data, QPointer<QWidget> button) {
    if (!page) co_return;
    auto *pressed = qobject_cast<VButton *>(button.data());
    if (pressed != nullptr && pressed->busy()) co_return;
    if (pressed != nullptr) pressed->setBusy(true);
    const Repo repo = page->repo();
    const S s = StringsX::s(page);
    bool failed = false;
    try {
        const CompanyInfo company = co_await repo.company();
        const std::map<QString, QByteArray> images = co_await repo.assets();
        CompanyAssets assets;
        for (const auto &[kind, bytes] : images) assets.insert(kind, bytes);
        const QByteArray bytes = InvoicePdf::build(company, data.invoice, storedLines(data.invoice), s, assets);
        co_await saveFile(bytes, QStringLiteral("fatura-") + financeText(data.invoice, "number") + QStringLiteral(".pdf"));
    } catch (const std::exception &) {
        failed = true;
    }
    if (button) {
        if (auto *again = qobject_cast<VButton *>(button.data())) again->setBusy(false);
    }
    if (failed && page && button) showVToast(page, s.somethingWrong(), true);
}

} // namespace tesmaro
