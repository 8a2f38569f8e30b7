/*
 * Lays out a mark, a heading and a line in the middle of the window and leaves the words to the
 * subclass. The subclass's constructor appends its choices to the shared column, which shows them
 * in the order of the calls. From then on showEvent() and a LanguageChange event call the
 * subclass's refresh(), so refresh() must bear being called again and again.
 */
#include "root/start_notice.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_segmented.h"
#include "shared/v_text_button.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

class NoticeMark final : public QWidget {
public:
    explicit NoticeMark(VIcon icon) : _icon(std::move(icon)) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        // Half the width of 56 is a corner radius of 28, which makes the square box a full disc.
        VPaint::box(painter, QRectF(rect()), width() / 2.0, p.warningSoft);
        _icon.paint(painter, QRectF(rect()), 26, p.warning);
    }

private:
    VIcon _icon;
};

} // namespace

StartNotice::StartNotice(const QString &name, VIcon mark, int textWidth, TextBox box, QWidget *parent)
    : QWidget(parent) {
    setObjectName(name + QStringLiteral("Notice"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // This stretch and the equal one at the end share the spare height, which keeps the column in
    // the vertical middle.
    outer->addStretch(1);
    _column = new QVBoxLayout;
    _column->setSpacing(12);
    _column->addWidget(new NoticeMark(std::move(mark)), 0, Qt::AlignHCenter);
    // Both labels start empty because refresh() is pure virtual here and the subclass does not
    // exist yet while this constructor runs.
    _heading = new VLabel({}, VText::headingM, &VColors::text);
    _heading->setObjectName(name + QStringLiteral("Heading"));
    _line = new VLabel({}, VText::body, &VColors::textSecondary);
    _line->setObjectName(name + QStringLiteral("Line"));
    for (VLabel *label : {_heading, _line}) {
        label->setAlignment(Qt::AlignHCenter);
        // A fitted label is capped and aligned as a widget; otherwise the label fills the column
        // and only its text is held to the width.
        if (box == TextBox::fitted) {
            label->setMaximumWidth(textWidth);
            _column->addWidget(label, 0, Qt::AlignHCenter);
        } else {
            label->setMaxTextWidth(textWidth);
            _column->addWidget(label);
        }
    }
    outer->addLayout(_column);
    outer->addStretch(1);
}

// The button comes without a parent or a label: the caller places it in a layout and sets its text
// in refresh().
VTextButton *StartNotice::signOutButton(std::function<QCoro::Task<>()> onSignOut, std::function<QColor()> foreground) {
    auto *button = new VTextButton({.onPressed = [onSignOut = std::move(onSignOut)] {
                                        if (onSignOut) {
                                            // The callback is a parameter, not a capture, so that
                                            // the coroutine's frame holds its own copy. A capture
                                            // would be gone with this temporary lambda, and the
                                            // button's copy with the button, while the sign-out
                                            // may still be waiting. A QCoro task starts at once
                                            // and runs on after its task object is dropped.
                                            [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
                                                try {
                                                    co_await run();
                                                } catch (...) {
                                                }
                                            }(onSignOut);
                                        }
                                    },
                                    .foreground = std::move(foreground),
                                    .height = 36});
    button->setObjectName(QStringLiteral("signOut"));
    return button;
}

// A pick is only reported through `onLang`; the notice's texts change when a LanguageChange event
// or a new show calls refresh().
VSegmented<Lang> *StartNotice::addLanguageSwitch(const QString &objectName, Lang lang, std::function<void(Lang)> onLang) {
    constexpr int kLangSwitchWidth = 150;
    auto *langSwitch = new VSegmented<Lang>(
        {{Lang::sq, QStringLiteral("SQ")}, {Lang::en, QStringLiteral("EN")}, {Lang::sr, QStringLiteral("SR")}}, lang,
        [onLang = std::move(onLang)](Lang picked) {
            if (onLang) onLang(picked);
        });
    langSwitch->setObjectName(objectName);
    langSwitch->setFixedWidth(kLangSwitchWidth);
    _column->addSpacing(8);
    _column->addWidget(langSwitch, 0, Qt::AlignHCenter);
    return langSwitch;
}

void StartNotice::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) refresh();
}

void StartNotice::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    refresh();
}

void StartNotice::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), VThemeX::v().bg);
}

} // namespace tesmaro
