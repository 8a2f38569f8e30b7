/*
 * Checks the texts that S returns in six languages, along two paths: getters called through member
 * pointers, and openingName called with an index. Three hand-written tables split the getters by
 * how much wording they carry: all six languages, three with English standing in for the rest, or
 * English alone spelled out. A second source, the entries of StringTables::getters(), is walked to
 * check the count, unique names, presence in the interface languages and real translation. The
 * tests share only constant tables, so they can run in any order. A new getter needs a row in one
 * table and new totals in the counting test.
 */
#include "l10n/s.h"
#include "l10n/string_tables.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using Getter = QString (S::*)() const;

// One expected row for a getter with its own text in six languages. Rows are filled by position
// and the texts share one type, so two swapped languages still compile and show up only as a
// failed comparison.
struct GermanGetter {
    // Labels a failure through SCOPED_TRACE and is not compared with anything, so it has to be
    // kept in step with the getter beside it by hand.
    const char *name;
    // Pointer to a const member of S without arguments. It is bound to no object, which lets one
    // row be called on an S built for each language in turn.
    Getter get;
    // Column order is Albanian, English, Serbian, German, Italian, French. The tests read the
    // columns by these names, so a reordering here means reordering the values in each row too.
    const char *sq, *en, *sr, *de, *it, *fr;
};

// Expected row for a getter with three texts of its own. There are no German, Italian or French
// columns because the English text is expected for those languages.
struct MessageGetter {
    const char *name;
    Getter get;
    const char *sq, *en, *sr;
};

// Expected row where only the English is spelled out. That one text serves four languages: English
// itself, then German, Italian and French.
struct EnglishGetter {
    const char *name;
    Getter get;
    const char *en;
};

// Expected names for one opening, in the same language order as the getter rows. It holds a number
// instead of a member pointer because the names come from a single function, openingName, that
// takes the index as its argument.
struct OpeningRow {
    int index;
    const char *sq, *en, *sr, *de, *it, *fr;
};

// The tables hold UTF-8 bytes, and letters such as "ë" or "č" take more than one byte, so they are
// decoded before being compared with a QString. A null pointer gives a null QString, which
// compares equal to an empty one.
QString u(const char *text) { return QString::fromUtf8(text); }

// Getters that carry a German wording: all six languages.
const GermanGetter kGermanGetters[] = {
    {"amount", &S::amount, "Vlera", "Amount", "Iznos", "Betrag", "Importo", "Montant"},
    {"balconyDoor", &S::balconyDoor, "Derë ballkoni", "Balcony door", "Balkonska vrata", "Balkontür", "Portafinestra", "Porte-fenêtre"},
    {"bankAccount", &S::bankAccount, "Llogaria bankare (IBAN)", "Bank account (IBAN)", "Račun (IBAN)", "Bankverbindung (IBAN)", "Coordinate bancarie (IBAN)", "Coordonnées bancaires (IBAN)"},
    {"cancel", &S::cancel, "Anulo", "Cancel", "Otkaži", "Abbrechen", "Annulla", "Annuler"},
    {"colorIn", &S::colorIn, "Ngjyra brenda", "Colour inside", "Boja unutra", "Farbe innen", "Colore interno", "Couleur intérieure"},
    {"colorOut", &S::colorOut, "Ngjyra jashtë", "Colour outside", "Boja spolja", "Farbe außen", "Colore esterno", "Couleur extérieure"},
    {"date", &S::date, "Data", "Date", "Datum", "Datum", "Data", "Date"},
    {"description", &S::description, "Përshkrimi", "Description", "Opis", "Beschreibung", "Descrizione", "Description"},
    {"discount", &S::discount, "Zbritja", "Discount", "Popust", "Rabatt", "Sconto", "Remise"},
    {"door", &S::door, "Derë", "Door", "Vrata", "Tür", "Porta", "Porte"},
    {"fieldsShort", &S::fieldsShort, "fusha", "fields", "polja", "Felder", "campi", "champs"},
    {"fixedWindow", &S::fixedWindow, "Fikse", "Fixed", "Fiksni", "Festelement", "Fisso", "Fixe"},
    {"glass", &S::glass, "Xhami", "Glass", "Staklo", "Glas", "Vetro", "Vitrage"},
    {"notes", &S::notes, "Shënime", "Notes", "Beleške", "Anmerkungen", "Note", "Remarques"},
    {"offerNo", &S::offerNo, "Oferta nr.", "Quote no.", "Ponuda br.", "Angebot Nr.", "Offerta n.", "Offre n°"},
    {"opening", &S::opening, "Hapja", "Opening", "Otvaranje", "Öffnung", "Apertura", "Ouverture"},
    {"pageOf", &S::pageOf, "Faqe", "Page", "Strana", "Seite", "Pagina", "Page"},
    {"pos", &S::pos, "Poz.", "Pos.", "Poz.", "Pos.", "Pos.", "Pos."},
    {"positions", &S::positions, "Pozicionet", "Positions", "Pozicije", "Positionen", "Posizioni", "Positions"},
    {"preparedFor", &S::preparedFor, "Për", "For", "Za", "Für", "Per", "Pour"},
    {"quantity", &S::quantity, "Sasia", "Quantity", "Količina", "Menge", "Q.tà", "Qté"},
    {"quote", &S::quote, "Oferta", "Quote", "Ponuda", "Angebot", "Offerta", "Offre"},
    {"signatureCustomer", &S::signatureCustomer, "Nënshkrimi i klientit", "Customer signature", "Potpis kupca", "Unterschrift Kunde", "Firma del cliente", "Signature du client"},
    {"sliding", &S::sliding, "Rrëshqitëse", "Sliding", "Klizna", "Schiebeelement", "Scorrevole", "Coulissant"},
    {"somethingWrong", &S::somethingWrong, "Diçka shkoi keq. Provoni përsëri.", "Something went wrong. Please try again.", "Nešto nije u redu. Pokušajte ponovo.", "Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut.", "Qualcosa è andato storto. Riprovi.", "Une erreur s'est produite. Veuillez réessayer."},
    {"subtotal", &S::subtotal, "Nëntotali", "Subtotal", "Međuzbir", "Zwischensumme", "Subtotale", "Sous-total"},
    {"system", &S::system, "Sistemi", "System", "Sistem", "System", "Sistema", "Système"},
    {"termsTitle", &S::termsTitle, "Kushtet", "Terms", "Uslovi", "Bedingungen", "Condizioni", "Conditions"},
    {"thanks", &S::thanks, "Faleminderit për besimin.", "Thank you for your trust.", "Hvala na poverenju.", "Vielen Dank für Ihr Vertrauen.", "Grazie per la Sua fiducia.", "Merci de votre confiance."},
    {"total", &S::total, "Totali", "Total", "Ukupno", "Gesamt", "Totale", "Total"},
    {"unitPrice", &S::unitPrice, "Çmimi", "Unit price", "Cena", "Einzelpreis", "Prezzo unitario", "Prix unitaire"},
    {"validUntil", &S::validUntil, "Vlen deri", "Valid until", "Važi do", "Gültig bis", "Valida fino al", "Valable jusqu'au"},
    {"vat", &S::vat, "TVSH", "VAT", "PDV", "MwSt.", "IVA", "TVA"},
    {"viewFromInside", &S::viewFromInside, "Pamje nga brenda", "View from inside", "Pogled iznutra", "Ansicht von innen", "Vista dall'interno", "Vue de l'intérieur"},
    {"window", &S::window, "Dritare", "Window", "Prozor", "Fenster", "Finestra", "Fenêtre"},
};

// Twelve getters whose Albanian and Serbian are pinned word for word along with the English.
// Moving one to the six-language table also means raising the German total of 35 in the counting
// test.
const MessageGetter kMessageGetters[] = {
    {"saved", &S::saved, "U ruajt", "Saved", "Sačuvano"},
    {"linkCopied", &S::linkCopied, "Linku u kopjua", "Link copied", "Link kopiran"},
    {"orderCreated", &S::orderCreated, "Porosia u krijua", "Order created", "Nalog kreiran"},
    {"nameRequired", &S::nameRequired, "Shkruani emrin.", "Enter a name.", "Unesite ime."},
    {"passwordRule", &S::passwordRule, "Së paku 8 shkronja", "At least 8 characters", "Najmanje 8 znakova"},
    {"wrongLogin", &S::wrongLogin, "Email ose fjalëkalim i gabuar.", "Wrong email or password.", "Pogrešan email ili lozinka."},
    {"emailTaken", &S::emailTaken, "Ky email ka llogari. Hyni.", "This email already has an account. Sign in.", "Ovaj email već ima nalog. Prijavite se."},
    {"emailNotConfirmed", &S::emailNotConfirmed, "Emaili ende nuk është konfirmuar. Hapni linkun në email.", "Email not confirmed yet. Open the link in the email.", "Email još nije potvrđen. Otvorite link iz emaila."},
    {"weakPassword", &S::weakPassword, "Fjalëkalimi duhet të ketë së paku 8 shkronja.", "Password must be at least 8 characters.", "Lozinka mora imati bar 8 znakova."},
    {"badCode", &S::badCode, "Kodi është i gabuar ose ka skaduar.", "The code is wrong or has expired.", "Kod je pogrešan ili je istekao."},
    {"tooManyRequests", &S::tooManyRequests, "Shumë kërkesa. Provoni pas pak minutash.", "Too many attempts. Try again in a few minutes.", "Previše pokušaja. Pokušajte za nekoliko minuta."},
    {"demoCatalog", &S::demoCatalog, "Katalog demo: çmimet janë ilustruese", "Demo catalogue: prices are illustrative", "Demo katalog: cene su ilustrativne"},
};

// The remaining 109 getters. Their Albanian and Serbian are not pinned here: the walks over
// StringTables check that both are present and that they differ from the English, apart from a few
// listed names.
const EnglishGetter kEnglishGetters[] = {
    {"activeOrders", &S::activeOrders, "Orders in progress"},
    {"addPosition", &S::addPosition, "Add position"},
    {"address", &S::address, "Address"},
    {"addTopLight", &S::addTopLight, "Add top light"},
    {"addToQuote", &S::addToQuote, "Add to quote"},
    {"back", &S::back, "Back"},
    {"bar", &S::bar, "Bar"},
    {"breakdown", &S::breakdown, "Price breakdown"},
    {"business", &S::business, "Business"},
    {"businessNo", &S::businessNo, "Business no."},
    {"chooseCustomer", &S::chooseCustomer, "Choose customer"},
    {"city", &S::city, "City"},
    {"close", &S::close, "Close"},
    {"commandHint", &S::commandHint, "Search or jump to…"},
    {"companyName", &S::companyName, "Company name"},
    {"companySettings", &S::companySettings, "Company details"},
    {"confirm", &S::confirm, "Confirm"},
    {"continueLabel", &S::continueLabel, "Continue"},
    {"copyLink", &S::copyLink, "Copy customer link"},
    {"cost", &S::cost, "Cost"},
    {"customer", &S::customer, "Customer"},
    {"cutList", &S::cutList, "Cutting list"},
    {"cuts", &S::cuts, "Cuts"},
    {"deleteLabel", &S::deleteLabel, "Delete"},
    {"dimensions", &S::dimensions, "Dimensions"},
    {"dueDate", &S::dueDate, "Due"},
    {"duplicate", &S::duplicate, "Duplicate"},
    {"edit", &S::edit, "Edit"},
    {"editCustomer", &S::editCustomer, "Edit customer"},
    {"email", &S::email, "Email"},
    {"enterCode", &S::enterCode, "Enter the code"},
    {"field", &S::field, "Field"},
    {"forgotHint", &S::forgotHint, "Enter your email. We will send you a code to set a new password."},
    {"forgotPassword", &S::forgotPassword, "Forgot your password?"},
    {"fullName", &S::fullName, "Full name"},
    {"glassList", &S::glassList, "Glass list"},
    {"haveAccount", &S::haveAccount, "Already have an account?"},
    {"height", &S::height, "Height"},
    {"legalName", &S::legalName, "Legal name"},
    {"margin", &S::margin, "Margin"},
    {"markAccepted", &S::markAccepted, "Customer accepted"},
    {"markSent", &S::markSent, "Mark as sent"},
    {"materials", &S::materials, "Materials (norms)"},
    {"mCatalog", &S::mCatalog, "Catalogue"},
    {"mCustomers", &S::mCustomers, "Customers"},
    {"mDashboard", &S::mDashboard, "Dashboard"},
    {"mergeField", &S::mergeField, "Merge field"},
    {"mField", &S::mField, "Field"},
    {"mFinance", &S::mFinance, "Finance"},
    {"moveTo", &S::moveTo, "Move to"},
    {"mProduction", &S::mProduction, "Production"},
    {"mQuotes", &S::mQuotes, "Quotes"},
    {"mStock", &S::mStock, "Stock & purchasing"},
    {"name", &S::name, "Name"},
    {"newCustomer", &S::newCustomer, "New customer"},
    {"newPassword", &S::newPassword, "New password"},
    {"noAccount", &S::noAccount, "No account yet?"},
    {"noCustomer", &S::noCustomer, "No customer"},
    {"noCustomers", &S::noCustomers, "No customers yet"},
    {"noCustomersBody", &S::noCustomersBody, "Add your first customer, then make them a quote."},
    {"noOrders", &S::noOrders, "No orders yet"},
    {"noOrdersBody", &S::noOrdersBody, "When a customer accepts a quote, send it to production in one click."},
    {"noPositions", &S::noPositions, "No positions yet. Add the first window."},
    {"noQuotes", &S::noQuotes, "No quotes yet"},
    {"noQuotesBody", &S::noQuotesBody, "Draw the first window and the price follows."},
    {"number", &S::number, "Number"},
    {"offcut", &S::offcut, "Offcut"},
    {"openQuotes", &S::openQuotes, "Open quotes"},
    {"order", &S::order, "Order"},
    {"orders", &S::orders, "Orders"},
    {"panel", &S::panel, "Panel"},
    {"password", &S::password, "Password"},
    {"pdf", &S::pdf, "PDF"},
    {"perPiece", &S::perPiece, "per piece"},
    {"person", &S::person, "Person"},
    {"phone", &S::phone, "Phone"},
    {"printCutList", &S::printCutList, "Print cutting list"},
    {"printLabels", &S::printLabels, "Print labels"},
    {"product", &S::product, "Product"},
    {"quoteTerms", &S::quoteTerms, "Quote terms"},
    {"readyOrders", &S::readyOrders, "Ready to install"},
    {"recentQuotes", &S::recentQuotes, "Recent quotes"},
    {"redo", &S::redo, "Redo"},
    {"resendCode", &S::resendCode, "Send the code again"},
    {"save", &S::save, "Save"},
    {"searchCustomers", &S::searchCustomers, "Search name, phone, city"},
    {"selectField", &S::selectField, "Select a field on the drawing"},
    {"sendCode", &S::sendCode, "Send code"},
    {"setupCompany", &S::setupCompany, "Set up your company"},
    {"setupCompanyBody", &S::setupCompanyBody, "You are the owner. Later you invite your team and choose who sees what."},
    {"signIn", &S::signIn, "Sign in"},
    {"signOut", &S::signOut, "Sign out"},
    {"signUp", &S::signUp, "Create account"},
    {"splitColumns", &S::splitColumns, "Split into columns"},
    {"splitRows", &S::splitRows, "Split into rows"},
    {"status", &S::status, "Status"},
    {"structure", &S::structure, "Structure"},
    {"threshold", &S::threshold, "Low threshold (door)"},
    {"thresholdWindow", &S::thresholdWindow, "Aluminium threshold (balcony door)"},
    {"today", &S::today, "Today"},
    {"toProduction", &S::toProduction, "Send to production"},
    {"tryConfigurator", &S::tryConfigurator, "Try the configurator"},
    {"undo", &S::undo, "Undo"},
    {"vatNo", &S::vatNo, "VAT number"},
    {"waste", &S::waste, "Waste"},
    {"welcomeBody", &S::welcomeBody, "Drawing, pricing, production, installation and money, in one place."},
    {"welcomeTitle", &S::welcomeTitle, "Every window, from measurement to invoice."},
    {"width", &S::width, "Width"},
    {"wonValue", &S::wonValue, "Won value"},
};

// Thirteen rows with indexes 0 to 12 and no gaps; the boundary test relies on 13 being the first
// index without a name. The wording is separate from that of similar getters: row 0 is
// "Festverglasung" in German, while fixedWindow is "Festelement", so neither can be filled from
// the other.
const OpeningRow kOpenings[] = {
    {0, "Fikse", "Fixed", "Fiksno", "Festverglasung", "Vetrata fissa", "Vitrage fixe"}, // fixed
    {1, "Hapje majtas", "Turn, hinge left", "Otvaranje levo", "Dreh, Anschlag links", "Anta, cerniere a sinistra", "Ouvrant, paumelles à gauche"}, // turnLeft
    {2, "Hapje djathtas", "Turn, hinge right", "Otvaranje desno", "Dreh, Anschlag rechts", "Anta, cerniere a destra", "Ouvrant, paumelles à droite"}, // turnRight
    {3, "Hap-kip majtas", "Tilt-turn left", "Okretno-nagibno levo", "Dreh-Kipp links", "Anta-ribalta sinistra", "Oscillo-battant gauche"}, // tiltTurnLeft
    {4, "Hap-kip djathtas", "Tilt-turn right", "Okretno-nagibno desno", "Dreh-Kipp rechts", "Anta-ribalta destra", "Oscillo-battant droite"}, // tiltTurnRight
    {5, "Kip", "Tilt", "Nagibno", "Kipp", "Vasistas", "Soufflet"}, // tilt
    {6, "Hapje lart", "Top hung", "Gornje vešanje", "Klapp", "Apertura a sporgere", "Projetant"}, // topHung
    {7, "Rrëshqet majtas", "Slides left", "Klizi levo", "Schiebe links", "Scorrevole a sinistra", "Coulissant à gauche"}, // slideLeft
    {8, "Rrëshqet djathtas", "Slides right", "Klizi desno", "Schiebe rechts", "Scorrevole a destra", "Coulissant à droite"}, // slideRight
    {9, "Derë brenda, majtas", "Door in, left", "Vrata unutra, levo", "Tür nach innen, links", "Porta verso l'interno, sinistra", "Porte ouvrant vers l'intérieur, gauche"}, // doorInLeft
    {10, "Derë brenda, djathtas", "Door in, right", "Vrata unutra, desno", "Tür nach innen, rechts", "Porta verso l'interno, destra", "Porte ouvrant vers l'intérieur, droite"}, // doorInRight
    {11, "Derë jashtë, majtas", "Door out, left", "Vrata spolja, levo", "Tür nach außen, links", "Porta verso l'esterno, sinistra", "Porte ouvrant vers l'extérieur, gauche"}, // doorOutLeft
    {12, "Derë jashtë, djathtas", "Door out, right", "Vrata spolja, desno", "Tür nach außen, rechts", "Porta verso l'esterno, destra", "Porte ouvrant vers l'extérieur, droite"}, // doorOutRight
};

// Ties the two sources together by number: 156 entries in StringTables, and 35 + 12 + 109 = 156
// rows here. A getter added on one side alone breaks one of the two sums.
TEST(Getters, ThereAre156WithUniqueNames) {
    const auto getters = StringTables::getters();
    EXPECT_EQ(getters.size(), 156u);
    EXPECT_EQ(std::size(kGermanGetters) + std::size(kMessageGetters) + std::size(kEnglishGetters), 156u);
    // A set keeps one copy of each name, so two entries sharing a name would leave 155 and fail
    // the size check below even though the entry count is still 156.
    QSet<QString> names;
    int german = 0;
    for (const auto &g : getters) {
        names.insert(u(g.name));
        // A null German text marks an entry that has no German wording of its own. The total of 35
        // therefore has to equal the number of rows in kGermanGetters.
        german += g.wording.de != nullptr ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 156);
    EXPECT_EQ(german, 35);
}

// Walks the entries of StringTables rather than the tables above, so a getter is covered here as
// soon as it has an entry, with no row to write.
TEST(Getters, EachIsPresentAndNotEmptyInAlbanianEnglishAndSerbian) {
    for (const auto &g : StringTables::getters()) {
        SCOPED_TRACE(g.name);
        for (const Lang lang : Lang::interfaceValues()) {
            // Builds a temporary S for the language and calls the getter on it. The parentheses
            // around the member access are required, because the call operator binds tighter than
            // .* does.
            const QString text = (S(lang).*g.get)();
            // Trimming first makes a text of nothing but spaces count as empty.
            EXPECT_FALSE(text.trimmed().isEmpty()) << lang.code().toStdString();
        }
        // Compares the getter with the wording stored in the same entry. An entry that pairs one
        // getter's pointer with another's texts fails here, even though its text is not empty.
        EXPECT_EQ((S(Lang::sq).*g.get)(), u(g.wording.sq));
        EXPECT_EQ((S(Lang::en).*g.get)(), u(g.wording.en));
        EXPECT_EQ((S(Lang::sr).*g.get)(), u(g.wording.sr));
    }
}

// Pins the exact text for each language, so a getter with German wording must have Italian and
// French as well: vat gives "MwSt." in German, "IVA" in Italian and "TVA" in French, with no
// fallback to "VAT".
TEST(Getters, WithGermanWordingInAllSixLanguages) {
    for (const auto &g : kGermanGetters) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ((S(Lang::sq).*g.get)(), u(g.sq));
        EXPECT_EQ((S(Lang::en).*g.get)(), u(g.en));
        EXPECT_EQ((S(Lang::sr).*g.get)(), u(g.sr));
        EXPECT_EQ((S(Lang::de).*g.get)(), u(g.de));
        EXPECT_EQ((S(Lang::it).*g.get)(), u(g.it));
        EXPECT_EQ((S(Lang::fr).*g.get)(), u(g.fr));
    }
}

// Pins the three own texts, then the fallback. For saved, Albanian gives "U ruajt" and Serbian
// "Sačuvano", while German, Italian and French all give the English "Saved".
TEST(Getters, MessagesFallBackToEnglishInDocumentLanguages) {
    for (const auto &g : kMessageGetters) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ((S(Lang::sq).*g.get)(), u(g.sq));
        EXPECT_EQ((S(Lang::en).*g.get)(), u(g.en));
        EXPECT_EQ((S(Lang::sr).*g.get)(), u(g.sr));
        for (const Lang lang : {Lang::de, Lang::it, Lang::fr}) {
            // The expected text stays the English column while the language changes. The language
            // code is added to the message because the trace names only the getter, not which of
            // the three failed.
            EXPECT_EQ((S(lang).*g.get)(), u(g.en)) << lang.code().toStdString();
        }
    }
}

// Checks four languages against one text: back must read "Back" in English and also in German,
// Italian and French.
TEST(Getters, OthersHaveTheirEnglishWordingAndEnglishForDocuments) {
    for (const auto &g : kEnglishGetters) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ((S(Lang::en).*g.get)(), u(g.en));
        for (const Lang lang : {Lang::de, Lang::it, Lang::fr}) {
            EXPECT_EQ((S(lang).*g.get)(), u(g.en)) << lang.code().toStdString();
        }
    }
}

// Albanian and Serbian are translations, not copies of the English; only words that read the
// same in the language stay.
TEST(Getters, AlbanianAndSerbianAreTranslated) {
    // Holds getter names, not wordings: the entry is "pdf" although the text is "PDF". A name
    // belongs here only if its Albanian text equals the English exactly, capitals included.
    const QSet<QString> sameInAlbanian{QStringLiteral("email"), QStringLiteral("pdf")};
    // Serbian has its own list, two names longer: panel and status may read as in English there,
    // but must differ in Albanian.
    const QSet<QString> sameInSerbian{QStringLiteral("email"), QStringLiteral("pdf"), QStringLiteral("panel"),
                                      QStringLiteral("status")};
    for (const auto &g : StringTables::getters()) {
        SCOPED_TRACE(g.name);
        const QString name = u(g.name);
        // Works in both directions. An unlisted name whose text equals the English fails, and so
        // does a listed name whose text differs, so the lists cannot go stale. For pos, "Poz."
        // differs from "Pos." and the name is unlisted: false equals false, and it passes.
        EXPECT_EQ(u(g.wording.sq) == u(g.wording.en), sameInAlbanian.contains(name));
        EXPECT_EQ(u(g.wording.sr) == u(g.wording.en), sameInSerbian.contains(name));
    }
}

// Covers each index from 0 to 12 in six languages, with no English fallback: index 5 is "Tilt" in
// English, "Kipp" in German and "Vasistas" in Italian. The trace shows the index, as the rows
// carry no name.
TEST(OpeningName, ByIndexInAllSixLanguages) {
    for (const auto &row : kOpenings) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(S(Lang::sq).openingName(row.index), u(row.sq));
        EXPECT_EQ(S(Lang::en).openingName(row.index), u(row.en));
        EXPECT_EQ(S(Lang::sr).openingName(row.index), u(row.sr));
        EXPECT_EQ(S(Lang::de).openingName(row.index), u(row.de));
        EXPECT_EQ(S(Lang::it).openingName(row.index), u(row.it));
        EXPECT_EQ(S(Lang::fr).openingName(row.index), u(row.fr));
    }
}

// A stand-alone enumeration, declared only here, to show that openingName accepts an enumeration
// by its value and is not tied to one particular type. The order matters: the enumerators count
// from 0, so tiltTurnLeft is 3 and has to line up with row 3 of kOpenings.
enum class SampleOpening { fixed, turnLeft, turnRight, tiltTurnLeft };

// An enum class does not convert to int by itself, so these calls need openingName to take the
// enumerator directly. tiltTurnLeft becomes 3, "Tilt-turn left", and fixed becomes 0, "Vitrage
// fixe" in French.
TEST(OpeningName, TakesTheOpeningEnumeration) {
    EXPECT_EQ(S(Lang::en).openingName(SampleOpening::tiltTurnLeft), QStringLiteral("Tilt-turn left"));
    EXPECT_EQ(S(Lang::fr).openingName(SampleOpening::fixed), QStringLiteral("Vitrage fixe"));
}

// Tries the nearest index on each side of the valid range: 13 is one past the last row, -1 one
// before the first. Both must give an empty string, not the name of a neighbouring opening. If an
// opening is added, 13 becomes valid and this bound has to move up.
TEST(OpeningName, AnIndexOutsideTheEnumerationHasNoName) {
    EXPECT_TRUE(S(Lang::en).openingName(13).isEmpty());
    EXPECT_TRUE(S(Lang::en).openingName(-1).isEmpty());
}

} // namespace
} // namespace tesmaro
