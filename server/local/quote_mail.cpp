#include "server/local/quote_mail.h"

#include "app/build_settings.h"
#include "server/local/handled_requests.h"
#include "server/local/procedure_roles.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_values.h"
#include "server/local/value_sets.h"

#include <QDateTime>
#include <QRegularExpression>

#include <map>

namespace tesmaro::test {
namespace {

QString mailText(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The quote, of a company in which the caller's role makes quotes; another company's answers as
// one that does not exist.
Json mailedQuote(BackendServer &backend, const HttpRequest &request, const Json &params) {
    const Json id = RestTables::cast(ColumnType::Uuid, params.value("p_quote", Json()));
    const std::vector<Json> found = backend.tables().rowsWhere(QStringLiteral("quotes"), QStringLiteral("id"), id);
    ProcedureRoles::require(backend, request, QStringLiteral("send_quote_email"), found.empty() ? nullptr : &found[0],
                            RestRefusal(QStringLiteral("P0002"), QStringLiteral("quote not found")));
    return found[0];
}

// Quote e-mails since the start of today (UTC) whose column holds the value: of a company, or
// by a user.
int sentToday(const RestTables &tables, const char *column, const Json &value) {
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    int count = 0;
    for (const Json &row : tables.rowsWhere(QStringLiteral("quote_emails"), QString::fromLatin1(column), value)) {
        if (mailText(row.value("created_at", Json())).startsWith(today)) ++count;
    }
    return count;
}

// The words of the quote e-mail in one language; "%1" stands for the quote's number, "%2" for
// the company's name.
struct MailWords {
    const char *subject;        // with the company
    const char *subjectAlone;   // without it
    const char *greeting;       // where the user wrote no message
    const char *attached;
    const char *linkLine;
    const char *closing;
};

const MailWords &wordsFor(const QString &lang) {
    static const std::map<QString, MailWords> words{
        {QStringLiteral("sq"),
         {"Oferta %1 nga %2", "Oferta %1", "Përshëndetje,", "Bashkëngjitur gjeni ofertën tonë %1 në PDF.",
          "Ofertën mund ta shikoni dhe ta pranoni edhe online:", "Me respekt,"}},
        {QStringLiteral("sr"),
         {"Ponuda %1 od %2", "Ponuda %1", "Poštovani,", "U prilogu Vam šaljemo našu ponudu %1 u PDF formatu.",
          "Ponudu možete pogledati i prihvatiti i na internetu:", "Srdačan pozdrav,"}},
        {QStringLiteral("de"),
         {"Angebot %1 von %2", "Angebot %1", "Guten Tag,", "Im Anhang erhalten Sie unser Angebot %1 als PDF.",
          "Sie können das Angebot auch online ansehen und annehmen:", "Mit freundlichen Grüßen"}},
        {QStringLiteral("it"),
         {"Offerta %1 di %2", "Offerta %1", "Buongiorno,", "In allegato trova la nostra offerta %1 in formato PDF.",
          "Può anche visualizzare e accettare l'offerta online:", "Cordiali saluti"}},
        {QStringLiteral("fr"),
         {"Offre %1 de la part de %2", "Offre %1", "Bonjour,", "Veuillez trouver ci-joint notre offre %1 au format PDF.",
          "Vous pouvez également consulter et accepter l'offre en ligne :", "Cordialement,"}},
    };
    static const MailWords english{"Quote %1 from %2", "Quote %1", "Hello,", "Please find attached our quote %1 as a PDF.",
                                   "You can also view the quote online and accept it there:", "Kind regards,"};
    const auto found = words.find(lang);
    return found != words.end() ? found->second : english;
}

// Without the blanks at either end that the database's trim takes away (space, tab, line
// breaks, form feed, vertical tab), so that both backends write the same words.
QString trimmedBlanks(const QString &text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// The quote e-mail in the quote's language: the user's message where the greeting would stand,
// what is attached, the customer link, and the closing with the company's name (left out when
// blank).
MailOut::Mail quoteMail(const QString &to, const QString &lang, const QString &number, const QString &companyName,
                        const QString &message, const QString &link) {
    const MailWords &words = wordsFor(lang);
    const QString company = trimmedBlanks(companyName);
    // Both at once, so that a "%1" in the company's name stays as it is.
    const QString subject = company.isEmpty() ? QString::fromUtf8(words.subjectAlone).arg(number)
                                              : QString::fromUtf8(words.subject).arg(number, company);
    QStringList lines = message.isEmpty() ? QStringList{QString::fromUtf8(words.greeting)} : message.split(u'\n');
    lines << QString() << QString::fromUtf8(words.attached).arg(number) << QString::fromUtf8(words.linkLine) << link << QString()
          << QString::fromUtf8(words.closing);
    if (!company.isEmpty()) lines << company;
    return MailOut::Mail{to, subject, lines};
}

QString customerLink(const Json &quote) {
    QString base = BuildSettings::webAppUrl();
    while (base.endsWith(u'/')) base.chop(1);
    return base + QStringLiteral("/?oferta=") + mailText(quote.value("public_token", Json()));
}

} // namespace

QuoteMail::QuoteMail(BackendServer &backend, MailOut &mail) {
    BackendServer *const server = &backend;
    MailOut *const out = &mail;
    backend.onRpc(
        QStringLiteral("send_quote_email"),
        [server, out](const Json &params, const HttpRequest &request) {
            RestTables &tables = server->tables();
            const std::optional<QString> user = server->userOf(request);
            if (!user) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
            if (std::optional<Json> earlier = HandledRequests::earlier(tables, params, *user, QStringLiteral("send_quote_email"))) {
                return *earlier;
            }
            const Json quote = mailedQuote(*server, request, params);
            static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
            const QString to = mailText(params.value("p_to", Json())).trimmed();
            // Lengths in characters (not UTF-16 units), as the database counts them.
            if (rest::textLength(to.toStdString()) > std::size_t(textLimits::kEmail) || !address.match(to).hasMatch()) {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("not an e-mail address"));
            }
            const QString text = trimmedBlanks(mailText(params.value("p_message", Json())));
            if (rest::textLength(text.toStdString()) > std::size_t(textLimits::kNote)) {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("p_message must be at most %1 characters").arg(textLimits::kNote));
            }
            const Json language = params.value("p_lang", Json());
            if (!language.is_string() || !values::kLanguages.contains(mailText(language))) {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("p_lang must be one of %1").arg(values::kLanguages.join(QStringLiteral(", "))));
            }
            // The PDF as base64, checked before it is decoded: a mail's attachment stays below what
            // mail servers take (25 MB).
            const Json attachment = params.value("p_pdf", Json());
            if (attachment.is_string() && rest::textLength(attachment.get_ref<const std::string &>()) > std::size_t(kMostPdfCharacters)) {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("p_pdf must be at most %1 characters").arg(kMostPdfCharacters));
            }
            const QByteArray pdf = QByteArray::fromBase64(mailText(attachment).toLatin1());
            if (!pdf.startsWith("%PDF")) throw RestRefusal(QStringLiteral("22023"), QStringLiteral("the attachment is no PDF"));
            if (sentToday(tables, "company_id", quote["company_id"]) >= kDailyLimit ||
                sentToday(tables, "sent_by", Json(user->toStdString())) >= kDailyLimit) {
                return HandledRequests::keep(tables, params, Json{{"ok", false}, {"code", "limit"}});
            }

            const std::vector<Json> companies = tables.rowsWhere(QStringLiteral("companies"), QStringLiteral("id"), quote["company_id"]);
            MailOut::Mail message = quoteMail(to, mailText(language), mailText(quote.value("number", Json())),
                                              companies.empty() ? QString() : mailText(companies[0]["name"]), text,
                                              customerLink(quote));
            tables.insert(QStringLiteral("quote_emails"),
                          Json{{"company_id", quote["company_id"]},
                               {"quote_id", quote["id"]},
                               {"recipient", to.toStdString()},
                               {"sent_by", user->toStdString()}});
            Json changes{{"sent_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}};
            if (quote.value("status", Json()) == Json("draft")) changes["status"] = "sent";
            tables.update(QStringLiteral("quotes"), QStringLiteral("id"), quote["id"], changes);
            // Printed last: a refused call sends nothing.
            out->send(std::move(message));
            return HandledRequests::keep(tables, params, Json{{"ok", true}});
        },
        QStringList{"p_request", "p_quote", "p_to", "p_message", "p_pdf", "p_lang"});
}

} // namespace tesmaro::test
