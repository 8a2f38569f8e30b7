/*
 * Prepares a quote for leaving the program as a PDF, a sketch sheet, an e-mail or a portal link.
 * The three coroutines check the quote's number before they load or send anything. The two
 * document builders then fetch the company profile and a document catalogue and hand everything to
 * QuotePdf, while sendEmail takes a finished PDF and passes it to the backend procedure.
 */
#include "features/quotes/documents/quote_documents.h"

#include "data/catalog/catalog.h"
#include "data/catalog/document_catalog.h"
#include "features/quotes/documents/quote_pdf.h"
#include "l10n/lang.h"
#include "shared/pdf/pdf_file_name.h"
#include "shared/off_thread.h"

#include <QRegularExpression>

#include <functional>
#include <utility>

namespace tesmaro {

S QuoteDocuments::stringsOf(const QuoteRow &quote) {
    return S(Lang::fromCode(QString::fromStdString(quote.language)));
}

QString QuoteDocuments::fileName(const QuoteRow &quote) {
    return pdfFileName(QStringLiteral("oferta-"), QString::fromStdString(quote.number));
}

QString QuoteDocuments::customerLink(const QString &webApp, const QuoteRow &quote) {
    // All trailing slashes are cut because the appended part brings its own; a base ending in two
    // would otherwise yield three in a row.
    QString base = webApp;
    while (base.endsWith(u'/')) base.chop(1);
    return base + QStringLiteral("/?oferta=") + QString::fromStdString(quote.publicToken);
}

bool QuoteDocuments::validEmail(const QString &address) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(address.trimmed()).hasMatch();
}

void QuoteDocuments::requireNumber(const QuoteRow &quote) {
    if (!quote.numbered()) throw UnnumberedQuote();
}

// The parameters are taken by value because the coroutine outlives the call expression: references
// could dangle after the first co_await. An exception from requireNumber reaches the caller when
// the task is awaited.
QCoro::Task<QByteArray> QuoteDocuments::quotePdf(Repo repo, std::vector<QuoteItem> items, QuoteRow quote) {
    requireNumber(quote);
    CompanyInfo company = co_await repo.company();
    const std::map<QString, QByteArray> images = co_await repo.assets();
    CompanyAssets assets;
    for (const auto &[kind, bytes] : images) assets.insert(kind, bytes);
    std::shared_ptr<const Catalog> catalog = co_await DocumentCatalog::load(repo.companyId(), Catalog::current());
    // Must come before the quote is moved from in the next statement, since it reads the quote's
    // language.
    const S s = stringsOf(quote);
    co_return co_await QuotePdf::build(std::move(assets), std::move(company), std::move(items), std::move(quote), s,
                                       std::move(catalog));
}

QCoro::Task<QByteArray> QuoteDocuments::sketchesPdf(Repo repo, std::vector<QuoteItem> items, QuoteRow quote) {
    requireNumber(quote);
    CompanyInfo company = co_await repo.company();
    std::shared_ptr<const Catalog> catalog = co_await DocumentCatalog::load(repo.companyId(), Catalog::current());
    const S s = stringsOf(quote);
    // Laid out and painted off the interface thread, from copies the work owns.
    std::function<QByteArray()> work = [company = std::move(company), items = std::move(items), quote = std::move(quote),
                                        s, catalog = std::move(catalog)] {
        return QuotePdf::sketches(company, items, quote, s, *catalog);
    };
    co_return co_await OffThread::run(std::move(work));
}

QCoro::Task<Json> QuoteDocuments::sendEmail(Repo repo, QuoteRow quote, QString to, std::optional<QString> message,
                                            QByteArray pdf) {
    requireNumber(quote);
    const QString body = message.value_or(QString()).trimmed();
    // Address and message are trimmed before they enter the parameters, so the key built from them
    // is the same for "Hi" and " Hi ".
    const Json params{{"p_quote", quote.id},
                      {"p_to", to.trimmed().toStdString()},
                      {"p_message", body.isEmpty() ? Json() : Json(body.toStdString())},
                      {"p_pdf", pdf.toBase64().toStdString()},
                      {"p_lang", quote.language}};
    // Once per sending: the same quote to the same address with the same message, pressed again
    // before the first was answered, is that sending (its document is made anew each time).
    const QString key = QString::fromStdString(Json::array({params["p_quote"], params["p_to"], params["p_message"], params["p_lang"]}).dump());
    // The key is the text of a JSON array, whose quoting keeps the fields apart. Another message,
    // address or language gives another key and so counts as a new sending.
    co_return co_await repo.rpcOnce<Json>(QStringLiteral("send_quote_email"), params, key, kEmailTimeLimit);
}

} // namespace tesmaro
