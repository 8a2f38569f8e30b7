#pragma once

#include <QString>
#include <QStringList>

// The few values a column holds (a status, a kind, a language, a unit), in one place: the schema's
// checks (BackendSchema) and the procedures that take such a value draw on them. Each set holds
// every value the program writes or the backend sets, and the database's checks name the same.
namespace tesmaro::test::values {

// The languages of quotes, documents and e-mails.
inline const QStringList kLanguages{QStringLiteral("sq"), QStringLiteral("en"), QStringLiteral("sr"),
                                    QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("fr")};
// A quote's: made a draft, marked sent or accepted by its users, viewed, accepted or rejected on
// the portal, expired, converted by quote_to_order.
inline const QStringList kQuoteStatuses{QStringLiteral("draft"),    QStringLiteral("sent"),    QStringLiteral("viewed"),
                                        QStringLiteral("accepted"), QStringLiteral("rejected"), QStringLiteral("expired"),
                                        QStringLiteral("converted")};
// The designs of a quote's document.
inline const QStringList kQuoteTemplates{QStringLiteral("plan"),    QStringLiteral("klasik"),  QStringLiteral("modern"),
                                         QStringLiteral("minimal"), QStringLiteral("kompakt"), QStringLiteral("katalog")};
// An article's: the catalogue's kinds, and "glass" that the article import also writes.
inline const QStringList kArticleKinds{
    QStringLiteral("frame"),     QStringLiteral("sash"),     QStringLiteral("mullion"),      QStringLiteral("transom"),
    QStringLiteral("glazing_bead"), QStringLiteral("reinforcement"), QStringLiteral("threshold"), QStringLiteral("adapter"),
    QStringLiteral("panel"),     QStringLiteral("handle"),   QStringLiteral("hardware"),     QStringLiteral("hinge"),
    QStringLiteral("gasket"),    QStringLiteral("sill"),     QStringLiteral("shutter"),      QStringLiteral("mosquito_net"),
    QStringLiteral("accessory"), QStringLiteral("consumable"), QStringLiteral("other"),      QStringLiteral("glass")};
// An article's unit, which a purchase order's line copies: the catalogue's, and "bar" that the
// article import also writes.
inline const QStringList kUnits{QStringLiteral("m"),   QStringLiteral("bar"), QStringLiteral("pcs"), QStringLiteral("m2"),
                                QStringLiteral("kg"),  QStringLiteral("set"), QStringLiteral("l"),   QStringLiteral("pack")};
// The openings a norm counts: the families of the window engine's openings.
inline const QStringList kNormOpenings{QStringLiteral("fixed"), QStringLiteral("turn"),     QStringLiteral("tilt_turn"),
                                       QStringLiteral("tilt"),  QStringLiteral("top_hung"), QStringLiteral("sliding"),
                                       QStringLiteral("door")};
inline const QStringList kMaterials{QStringLiteral("pvc"), QStringLiteral("aluminium"), QStringLiteral("wood"),
                                    QStringLiteral("wood_alu")};
inline const QStringList kPurchaseOrderStatuses{QStringLiteral("draft"), QStringLiteral("sent"), QStringLiteral("partial"),
                                                QStringLiteral("received"), QStringLiteral("cancelled")};
inline const QStringList kStockMoveKinds{QStringLiteral("purchase"), QStringLiteral("consume"), QStringLiteral("adjust")};
inline const QStringList kSketchReadStatuses{QStringLiteral("open"), QStringLiteral("done"), QStringLiteral("dropped")};
inline const QStringList kVisitKinds{QStringLiteral("measurement"), QStringLiteral("installation"), QStringLiteral("service")};
inline const QStringList kVisitStatuses{QStringLiteral("planned"), QStringLiteral("on_the_way"), QStringLiteral("in_progress"),
                                        QStringLiteral("done"), QStringLiteral("cancelled")};
inline const QStringList kRecurrences{QStringLiteral("monthly"), QStringLiteral("yearly")};
// A position's product: the configurator's kinds, which a measurement's lines become too; a
// sketch's reading of another kind is saved as a window.
inline const QStringList kPositionKinds{QStringLiteral("window"),  QStringLiteral("balcony_door"), QStringLiteral("door"),
                                        QStringLiteral("sliding"), QStringLiteral("fixed"),        QStringLiteral("shutter")};
inline const QStringList kCustomerKinds{QStringLiteral("person"), QStringLiteral("business")};
// A company's pictures beside the system photos ("sys:" + a system's id + ":1" outside or ":2"
// inside).
inline const QStringList kBrandAssetKinds{QStringLiteral("logo"), QStringLiteral("signature"), QStringLiteral("stamp")};

} // namespace tesmaro::test::values
