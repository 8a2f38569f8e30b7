/*
 * Builds a yes-or-no dialog listing the articles the stock cannot cover, and waits for the answer
 * as a coroutine. The static text methods supply the title, lead line, amounts and button label,
 * each in the language of the S they are given. ask puts these into widgets, suspends while the
 * dialog is open and turns its optional result into a plain bool.
 */
#include "features/production/shortage_dialog.h"

#include "core/v_text.h"
#include "l10n/plural.h"
#include "l10n/strings_scope.h"
#include "shared/show_v_dialog.h"
#include "shared/v_button.h"
#include "shared/v_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tesmaro {

QString ShortageDialog::title(const S &s) {
    return s.t(QStringLiteral("Mungon material në stok"), QStringLiteral("Material is missing from stock"),
               QStringLiteral("Nedostaje materijal na zalihama"));
}

QString ShortageDialog::intro(const S &s, int count) {
    // Serbian counts them here in the genitive: "1 artikla", "5 artikala".
    const QString articles =
        countOf(s, count, {QStringLiteral("artikull"), QStringLiteral("artikuj")}, {QStringLiteral("article"), QStringLiteral("articles")},
                {QStringLiteral("artikla"), QStringLiteral("artikala"), QStringLiteral("artikla")});
    // The counted noun is built first and goes in as one piece, since each language places it
    // differently in the sentence.
    return s.t(QStringLiteral("Për këtë porosi nuk ka mjaftueshëm nga %1:"), QStringLiteral("There is not enough of %1 for this order:"),
               QStringLiteral("Za ovaj nalog nema dovoljno %1:"))
        .arg(articles);
}

QString ShortageDialog::amounts(const S &s, const OrderMaterial::Shortage &shortage) {
    // Only "m2" is rewritten for display; other units appear as they are stored.
    const QString unit = shortage.unit == QLatin1String("m2") ? QStringLiteral("m²") : shortage.unit;
    // The unit is written once, after the second figure, and applies to both.
    return s.t(QStringLiteral("duhen"), QStringLiteral("need"), QStringLiteral("treba")) + u' ' +
           OrderMaterial::quantityText(shortage.need) + QStringLiteral(" · ") +
           s.t(QStringLiteral("ka"), QStringLiteral("have"), QStringLiteral("ima")) + u' ' +
           OrderMaterial::quantityText(shortage.have) + u' ' + unit;
}

QString ShortageDialog::continueText(const S &s) {
    return s.t(QStringLiteral("Vazhdo gjithsesi"), QStringLiteral("Continue anyway"), QStringLiteral("Ipak nastavi"));
}

// The list is taken by value, so the coroutine holds its own copy and does not depend on the
// caller's.
QCoro::Task<bool> ShortageDialog::ask(const QWidget *context, std::vector<OrderMaterial::Shortage> shortages) {
    // Without a context there is no widget to read the language from, so the fallback texts are
    // used. The cast only satisfies the non-const parameter of StringsX::s.
    const S s = context != nullptr ? StringsX::s(const_cast<QWidget *>(context)) : S::fallback();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("shortageDialog"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *lead = new VLabel(intro(s, static_cast<int>(shortages.size())), VText::body, &VColors::text);
    lead->setObjectName(QStringLiteral("shortageIntro"));
    column->addWidget(lead);
    // Fifteen shortages give twelve rows and a closing "… +3"; exactly twelve give twelve rows and
    // no closing line. The lead line above still counts all fifteen.
    const int shown = std::min<int>(kRows, static_cast<int>(shortages.size()));
    for (int i = 0; i < shown; ++i) {
        const OrderMaterial::Shortage &shortage = shortages[static_cast<std::size_t>(i)];
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("shortageRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto *name = new VLabel(shortage.name, VText::bodyS, &VColors::text);
        name->setMaxLines(1);
        // The name gives way when space is tight: it takes what the amount leaves over, whatever
        // its own text would need.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *amount = new VLabel(amounts(s, shortage), VText::bodyS, &VColors::danger);
        amount->setObjectName(QStringLiteral("shortageAmount"));
        amount->setMaxLines(1);
        line->addWidget(name, 1);
        line->addWidget(amount, 0, Qt::AlignRight);
        column->addWidget(row);
    }
    if (static_cast<int>(shortages.size()) > kRows) {
        auto *more = new VLabel(QStringLiteral("… +") + QString::number(static_cast<int>(shortages.size()) - kRows),
                                VText::bodyS, &VColors::textMuted);
        more->setObjectName(QStringLiteral("shortageMore"));
        column->addWidget(more);
    }
    auto *cancel = new VButton({.label = s.cancel(), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("shortageCancel"));
    // Each button passes itself to popVDialog together with its answer, so the lambda needs
    // nothing but the button's pointer.
    cancel->setOnPressed([cancel] { popVDialog(cancel, false); });
    auto *go = new VButton({.label = continueText(s), .kind = VButtonKind::primary});
    go->setObjectName(QStringLiteral("shortageContinue"));
    go->setOnPressed([go] { popVDialog(go, true); });
    const std::vector<QWidget *> actions{cancel, go};
    // Execution stops here until the dialog has closed; all widgets are built before this point.
    const std::optional<bool> answer = co_await showVDialog<bool>(context, body, title(s), actions);
    // An empty result means no button gave an answer, and that counts as a refusal to continue.
    co_return answer.value_or(false);
}

} // namespace tesmaro
