/*
 * Stacks an upper-cased, single-line label above an optional content widget, flush with the
 * field's edges.
 */
#include "features/quotes/editor/header_field.h"

#include "core/v_colors.h"
#include "core/v_text.h"
#include "shared/v_label.h"

#include <QVBoxLayout>

namespace tesmaro {

HeaderField::HeaderField(QString label, QWidget *content, QWidget *parent)
    : QWidget(parent), _label(new VLabel(label.toUpper(), VText::label, &VColors::textMuted)), _content(content) {
    _label->setMaxLines(1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    column->addWidget(_label);
    // A null content leaves the label alone; AlignLeft keeps the content at its own width instead
    // of stretching it across the column.
    if (_content != nullptr) column->addWidget(_content, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString HeaderField::shownLabel() const { return _label->text(); }

} // namespace tesmaro
