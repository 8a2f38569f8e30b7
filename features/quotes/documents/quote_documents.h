#pragma once

#include "data/records/quote_item.h"
#include "data/records/quote_row.h"
#include "data/repo.h"
#include "engine/format_error.h"
#include "l10n/s.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tesmaro {

// A document or e-mail asked of a quote the backend has not numbered yet (a draft made offline):
// nothing leaves with a placeholder for its number.
class UnnumberedQuote : public std::runtime_error {
public:
    UnnumberedQuote() : std::runtime_error("the quote has no number yet") {}
};

// How a quote leaves the company: its PDF and sketch sheet, always in the quote's own language,
// the e-mail that carries the PDF, and the link to the customer portal.
class QuoteDocuments {
public:
    QuoteDocuments() = delete;

    // A multi-megabyte attachment on a slow line needs far longer than an ordinary call.
    static constexpr std::chrono::milliseconds kEmailTimeLimit{90000};

    // The strings of the quote's language (an unknown code gives Albanian).
    [[nodiscard]] static S stringsOf(const QuoteRow &quote);
    // "oferta-" + the number made safe for a file name + ".pdf".
    [[nodiscard]] static QString fileName(const QuoteRow &quote);
    // The web-app address, "/?oferta=" and the quote's public token (nothing after "=" without one).
    [[nodiscard]] static QString customerLink(const QString &webApp, const QuoteRow &quote);
    // One at sign with text free of blanks on both sides, and a dot inside the part after it.
    [[nodiscard]] static bool validEmail(const QString &address);

    // Raises UnnumberedQuote unless the backend has numbered the quote.
    static void requireNumber(const QuoteRow &quote);

    // Each of the three below raises UnnumberedQuote for a quote without its number.
    // The quote PDF: the company's profile and images, then the document in the quote's design
    // and language, drawn with the company's switched-off entries too.
    [[nodiscard]] static QCoro::Task<QByteArray> quotePdf(Repo repo, std::vector<QuoteItem> items, QuoteRow quote);
    // The sketch sheet of the quote's positions, in the quote's language.
    [[nodiscard]] static QCoro::Task<QByteArray> sketchesPdf(Repo repo, std::vector<QuoteItem> items, QuoteRow quote);
    // Asks the backend to e-mail the PDF to the address (trimmed); a blank message goes as null.
    // Sent once (Repo::rpcOnce): after a lost answer the same sending again answers how it went.
    // Answers the procedure's answer as it came.
    [[nodiscard]] static QCoro::Task<Json> sendEmail(Repo repo, QuoteRow quote, QString to,
                                                     std::optional<QString> message, QByteArray pdf);
};

} // namespace tesmaro
