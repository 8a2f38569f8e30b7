#include "shared/overline.h"

#include "core/v_text.h"
#include "shared/v_label.h"

#include <QHBoxLayout>

namespace tesmaro {

Overline::Overline(QString text, QWidget *trailing, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _label = new VLabel(text.toUpper(), VText::overline, &VColors::textMuted);
    _label->setMaxLines(1);
    row->addWidget(_label, 1, Qt::AlignVCenter);
    if (trailing != nullptr) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

QString Overline::shownText() const {
    return _label->text();
}

void Overline::setText(const QString &text) {
    _label->setText(text.toUpper());
}

} // namespace tesmaro
