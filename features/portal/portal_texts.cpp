/*
 * Supplies the wordings of the customer portal, from position labels and page notices to the
 * accept dialog and its messages. Each method hands its translations to S::t, which picks the one
 * to show, and nothing is stored between calls. The arguments go by position: Albanian, English,
 * Serbian, German, then Italian and French where they are given. A swapped pair still compiles and
 * simply shows the wrong language. Methods that take a value join it to the wording themselves, so
 * the spaces at the edges of those pieces are part of the text.
 */
#include "features/portal/portal_texts.h"

namespace tesmaro {
namespace {

// Decodes a literal as UTF-8, which keeps letters such as ë, š and ü intact. The arguments of a
// call are evaluated before the call itself, so every language's string is built even though one
// is shown.
QString pt(const char *text) {
    return QString::fromUtf8(text);
}

} // namespace

// With four texts, Italian and French are left to the fallback in S::t. The German wording is the
// dictionary key there, so changing "Wärmeschutz" here without changing the dictionary entry would
// lose those two translations. The same holds for every method below that passes four texts.
QString PortalTexts::insulation(const S &s) {
    return s.t(pt("Izolimi"), pt("Insulation"), pt("Izolacija"), pt("Wärmeschutz"));
}

QString PortalTexts::shutter(const S &s) {
    return s.t(pt("Roleta"), pt("Shutter"), pt("Roletna"), pt("Rollladen"));
}

QString PortalTexts::operation(const S &s) {
    return s.t(pt("Komandimi"), pt("Operation"), pt("Upravljanje"), pt("Antrieb"));
}

QString PortalTexts::extensionProfile(const S &s) {
    return s.t(pt("Profili shtesë"), pt("Extension profile"), pt("Proširni profil"), pt("Verbreiterung"));
}

QString PortalTexts::extra(const S &s) {
    return s.t(pt("Shtesë"), pt("Extra"), pt("Dodatak"), pt("Zubehör"));
}

// The capitals are typed into the literals; no code here raises the case, so a new translation has
// to be written in capitals too.
QString PortalTexts::dragToRotate(const S &s) {
    return s.t(pt("TËRHIQE PËR TA RROTULLUAR"), pt("DRAG TO ROTATE"), pt("PREVUCITE ZA ROTACIJU"),
               pt("ZIEHEN ZUM DREHEN"));
}

// Forms a pair with closeSashes: each names the action to take, not the state the sashes are in.
QString PortalTexts::openSashes(const S &s) {
    return s.t(pt("Hap krahët"), pt("Open sashes"), pt("Otvori krila"), pt("Flügel öffnen"));
}

QString PortalTexts::closeSashes(const S &s) {
    return s.t(pt("Mbyll krahët"), pt("Close sashes"), pt("Zatvori krila"), pt("Flügel schließen"));
}

QString PortalTexts::notFoundTitle(const S &s) {
    return s.t(pt("Kjo ofertë nuk u gjet"), pt("This quote was not found"), pt("Ova ponuda nije pronađena"),
               pt("Dieses Angebot wurde nicht gefunden"));
}

// PortalPageState sets notFound for a null answer and also for a failed first read, so the text
// says only that the link may be old.
QString PortalTexts::notFoundBody(const S &s) {
    return s.t(pt("Linku mund të jetë i vjetër. Kërkoni një link të ri nga kompania që jua dërgoi."),
               pt("The link may be old. Ask the company that sent it for a new one."),
               pt("Link je možda star. Zatražite novi od firme koja vam ga je poslala."),
               pt("Der Link ist möglicherweise veraltet. Bitten Sie die Firma um einen neuen."));
}

QString PortalTexts::declinedNotice(const S &s) {
    return s.t(pt("E keni refuzuar këtë ofertë. Nëse ndërroni mendje, na kontaktoni."),
               pt("You declined this quote. If you change your mind, contact us."),
               pt("Odbili ste ovu ponudu. Ako se predomislite, javite nam se."),
               pt("Sie haben dieses Angebot abgelehnt. Wenn Sie es sich anders überlegen, kontaktieren Sie uns."));
}

// The long form, which also tells the customer how to get a new quote; expired() is the short
// message that states just the fact.
QString PortalTexts::expiredNotice(const S &s) {
    return s.t(pt("Afati i kësaj oferte ka kaluar. Na kontaktoni për një ofertë të re."),
               pt("This quote has expired. Contact us for a new one."),
               pt("Rok ove ponude je istekao. Javite nam se za novu."),
               pt("Dieses Angebot ist abgelaufen. Kontaktieren Sie uns für ein neues."));
}

QString PortalTexts::yourQuote(const S &s) {
    return s.t(pt("Oferta juaj"), pt("Your quote"), pt("Vaša ponuda"), pt("Ihr Angebot"));
}

// The customer's name follows the wording in all six languages, so one append serves them all. The
// trailing space in each prefix separates the two; an empty name leaves the prefix alone.
QString PortalTexts::quoteFor(const S &s, const QString &customer) {
    return s.t(pt("Ofertë për "), pt("Quote for "), pt("Ponuda za "), pt("Angebot für "), pt("Offerta per "),
               pt("Offre pour ")) +
           customer;
}

// The rate arrives as finished text and is inserted unchanged, so its decimal sign is the caller's
// choice. The percent sign is added here and must not be in the rate. French puts a word after the
// number: "8,1" gives "TVA 8,1 % incluse", while Italian gives "IVA inclusa 8,1%". Because the
// rate is part of the German text, that text is no constant dictionary key; Italian and French are
// therefore passed directly.
QString PortalTexts::inclVat(const S &s, const QString &rate) {
    return s.t(pt("me TVSH ") + rate + u'%', pt("incl. VAT ") + rate + u'%', pt("sa PDV ") + rate + u'%',
               pt("inkl. MwSt. ") + rate + u'%', pt("IVA inclusa ") + rate + u'%', pt("TVA ") + rate + pt(" % incluse"));
}

QString PortalTexts::withoutVat(const S &s) {
    return s.t(pt("pa TVSH"), pt("without VAT"), pt("bez PDV"), pt("ohne MwSt."));
}

QString PortalTexts::accepted(const S &s) {
    return s.t(pt("Oferta është pranuar"), pt("The quote is accepted"), pt("Ponuda je prihvaćena"),
               pt("Das Angebot ist angenommen"));
}

QString PortalTexts::anyQuestions(const S &s) {
    // The French text has a no-break space before the question mark, so a line break cannot leave
    // the mark alone on the next line.
    return s.t(pt("Keni pyetje?"), pt("Any questions?"), pt("Imate pitanja?"), pt("Haben Sie Fragen?"), pt("Domande?"),
               pt("Des questions\u00a0?"));
}

QString PortalTexts::decline(const S &s) {
    return s.t(pt("Refuzo"), pt("Decline"), pt("Odbij"), pt("Ablehnen"));
}

// The short label; acceptQuote names the quote as well and brings its own Italian and French.
QString PortalTexts::accept(const S &s) {
    return s.t(pt("Prano"), pt("Accept"), pt("Prihvati"), pt("Annehmen"));
}

QString PortalTexts::acceptQuote(const S &s) {
    return s.t(pt("Prano ofertën"), pt("Accept the quote"), pt("Prihvati ponudu"), pt("Angebot annehmen"),
               pt("Accetta l'offerta"), pt("Accepter l'offre"));
}

QString PortalTexts::declineQuote(const S &s) {
    return s.t(pt("Refuzo ofertën"), pt("Decline the quote"), pt("Odbij ponudu"), pt("Angebot ablehnen"));
}

// The wording promises that the reason may be left out, so a decline with an empty reason has to
// stay possible as long as this text is shown.
QString PortalTexts::declineWhy(const S &s) {
    return s.t(pt("Na tregoni arsyen (nuk është e detyrueshme). Kjo na ndihmon t'ju bëjmë një ofertë më të mirë."),
               pt("Tell us why (optional). It helps us make you a better offer."),
               pt("Recite nam razlog (nije obavezno). To nam pomaže da napravimo bolju ponudu."),
               pt("Sagen Sie uns warum (optional). So können wir Ihnen ein besseres Angebot machen."));
}

QString PortalTexts::reason(const S &s) {
    return s.t(pt("Arsyeja"), pt("Reason"), pt("Razlog"), pt("Grund"));
}

// Fits the outcome keptAfterFailure of PortalPageState::load, where the old page stays visible
// although the reply was taken. It must not read like a failed reply, or the customer would send
// the answer again. The German text is two adjacent literals that the compiler joins; the space
// after "den" keeps the words apart.
QString PortalTexts::savedNotRefreshed(const S &s) {
    return s.t(pt("Përgjigja juaj u ruajt, por faqja nuk u rifreskua. Hapeni linkun përsëri."),
               pt("Your answer was saved, but the page could not be refreshed. Open the link again."),
               pt("Vaš odgovor je sačuvan, ali stranica nije osvežena. Ponovo otvorite link."),
               pt("Ihre Antwort wurde gespeichert, aber die Seite konnte nicht aktualisiert werden. Öffnen Sie den "
                  "Link erneut."),
               pt("La Sua risposta è stata salvata, ma la pagina non si è aggiornata. Riapra il link."),
               pt("Votre réponse a été enregistrée, mais la page n'a pas pu être actualisée. Rouvrez le lien."));
}

QString PortalTexts::fullName(const S &s) {
    return s.t(pt("Emri dhe mbiemri"), pt("Full name"), pt("Ime i prezime"), pt("Vor- und Nachname"),
               pt("Nome e cognome"), pt("Prénom et nom"));
}

// "FIRMA" is the Italian word for signature, not a company, and English and French share the same
// spelling, so the repeated entry is intended.
QString PortalTexts::signature(const S &s) {
    return s.t(pt("NËNSHKRIMI"), pt("SIGNATURE"), pt("POTPIS"), pt("UNTERSCHRIFT"), pt("FIRMA"), pt("SIGNATURE"));
}

QString PortalTexts::clear(const S &s) {
    return s.t(pt("Fshije"), pt("Clear"), pt("Obriši"), pt("Löschen"), pt("Cancella"), pt("Effacer"));
}

QString PortalTexts::padHint(const S &s) {
    return s.t(pt("Nënshkruani këtu me gisht ose me maus"), pt("Sign here with your finger or mouse"),
               pt("Potpišite se ovde prstom ili mišem"), pt("Hier mit Finger oder Maus unterschreiben"),
               pt("Firmi qui con il dito o il mouse"), pt("Signez ici avec le doigt ou la souris"));
}

// The sentence is split around the number because the words after it differ by language. German
// needs both halves for its verb: "A-7" gives "Mit Ihrer Unterschrift nehmen Sie das Angebot A-7
// zum angegebenen Preis und zu den Bedingungen an." Both halves are chosen with the same s, so
// they match in language. The first ends with a space and the second begins with one, so the
// number is passed without any.
QString PortalTexts::statement(const S &s, const QString &number) {
    const QString before = s.t(pt("Duke nënshkruar, e pranoni ofertën "), pt("By signing you accept quote "),
                               pt("Potpisom prihvatate ponudu "), pt("Mit Ihrer Unterschrift nehmen Sie das Angebot "),
                               pt("Firmando accetta l'offerta "), pt("En signant, vous acceptez l'offre "));
    const QString after = s.t(pt(" me çmimin dhe kushtet e shënuara."), pt(" with the price and terms shown."),
                              pt(" sa navedenom cenom i uslovima."), pt(" zum angegebenen Preis und zu den Bedingungen an."),
                              pt(" al prezzo e alle condizioni indicate."), pt(" au prix et aux conditions indiqués."));
    return before + number + after;
}

QString PortalTexts::cancel(const S &s) {
    return s.t(pt("Anulo"), pt("Cancel"), pt("Otkaži"), pt("Abbrechen"), pt("Annulla"), pt("Annuler"));
}

QString PortalTexts::acceptAndSign(const S &s) {
    return s.t(pt("Prano dhe nënshkruaj"), pt("Accept and sign"), pt("Prihvati i potpiši"),
               pt("Annehmen und unterschreiben"), pt("Accetta e firma"), pt("Accepter et signer"));
}

QString PortalTexts::enterName(const S &s) {
    return s.t(pt("Shkruani emrin tuaj."), pt("Enter your name."), pt("Unesite svoje ime."),
               pt("Geben Sie Ihren Namen ein."), pt("Inserisca il Suo nome."), pt("Indiquez votre nom."));
}

// Names the signature field by its colour, so the text depends on that field being drawn white.
QString PortalTexts::signInBox(const S &s) {
    return s.t(pt("Nënshkruani në kutinë e bardhë."), pt("Sign in the white box."), pt("Potpišite se u belom polju."),
               pt("Unterschreiben Sie im weißen Feld."), pt("Firmi nel riquadro bianco."), pt("Signez dans le cadre blanc."));
}

QString PortalTexts::expired(const S &s) {
    return s.t(pt("Afati i ofertës ka kaluar."), pt("The quote has expired."), pt("Rok ponude je istekao."),
               pt("Das Angebot ist abgelaufen."), pt("L'offerta è scaduta."), pt("L'offre a expiré."));
}

QString PortalTexts::notOpen(const S &s) {
    return s.t(pt("Kjo ofertë nuk është më e hapur."), pt("This quote is no longer open."),
               pt("Ova ponuda više nije otvorena."), pt("Dieses Angebot ist nicht mehr offen."),
               pt("Questa offerta non è più aperta."), pt("Cette offre n'est plus ouverte."));
}

// Takes no error detail, so the customer reads the same general sentence whatever the cause was.
QString PortalTexts::somethingWrong(const S &s) {
    return s.t(pt("Diçka shkoi keq. Provoni përsëri."), pt("Something went wrong. Please try again."),
               pt("Nešto nije u redu. Pokušajte ponovo."), pt("Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut."),
               pt("Qualcosa è andato storto. Riprovi."), pt("Une erreur s'est produite. Veuillez réessayer."));
}

QString PortalTexts::thanks(const S &s) {
    return s.t(pt("Oferta u pranua. Faleminderit!"), pt("Quote accepted. Thank you!"),
               pt("Ponuda je prihvaćena. Hvala!"), pt("Angebot angenommen. Vielen Dank!"),
               pt("Offerta accettata. Grazie!"), pt("Offre acceptée. Merci !"));
}

} // namespace tesmaro
