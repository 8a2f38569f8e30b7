/*
 * Stacks an optional spinner, the text and an optional control in one column, centred between two
 * stretches; everything is set up in the constructor and nothing changes later.
 */
#include "features/quotes/editor/draft_message.h"

#include "core/v_colors.h"
#include "core/v_text.h"
#include "shared/v_label.h"
#include "shared/v_spinner.h"

#include <QVBoxLayout>

namespace tesmaro {

DraftMessage::DraftMessage(QString text, QWidget *action, bool busy, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("draftMessage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kSpace, kSpace, kSpace, kSpace);
    column->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the content in
    // the middle.
    column->addStretch(1);
    if (busy) {
        auto *spinner = new VSpinner(22, 1.6, &VColors::textSecondary);
        spinner->setObjectName(QStringLiteral("draftSpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(16);
    }
    auto *label = new VLabel(std::move(text), VText::body, &VColors::textSecondary);
    label->setObjectName(QStringLiteral("draftMessageText"));
    label->setAlignment(Qt::AlignHCenter);
    label->setMaxTextWidth(480);
    column->addWidget(label);
    if (action != nullptr) {
        column->addSpacing(16);
        // Adding the control to the layout makes this widget its parent, so it is deleted along
        // with the message.
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace tesmaro
