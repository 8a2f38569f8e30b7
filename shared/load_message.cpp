/*
 * Builds the whole widget in the constructor and picks one of its two faces there, so going from
 * loading to failed takes a new LoadMessage rather than a call on this one.
 */
#include "shared/load_message.h"

#include "core/v_text.h"
#include "l10n/s.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_spinner.h"

#include <QVBoxLayout>

namespace tesmaro {

LoadMessage::LoadMessage(const S &s, std::optional<QString> error, std::function<void()> retry, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    // This stretch and its equal at the end share the spare height and keep the content in the
    // middle.
    column->addStretch(1);
    // Presence decides, not content: an error holding an empty text still shows the retry button.
    if (error.has_value()) {
        setObjectName(QStringLiteral("loadError"));
        auto *text = new VLabel(*error, VText::body, &VColors::danger);
        text->setObjectName(QStringLiteral("loadErrorText"));
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text, 0, Qt::AlignHCenter);
        auto *again = new VButton({.label = s.t(QStringLiteral("Provo përsëri"), QStringLiteral("Try again"),
                                                QStringLiteral("Pokušaj ponovo")),
                                   .onPressed = std::move(retry),
                                   .kind = VButtonKind::secondary,
                                   .icon = VIcons::refresh()});
        again->setObjectName(QStringLiteral("retry"));
        column->addWidget(again, 0, Qt::AlignHCenter);
    } else {
        setObjectName(QStringLiteral("loading"));
        column->addWidget(new VSpinner(kSpinner, 2, &VColors::textMuted), 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace tesmaro
