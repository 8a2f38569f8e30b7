#include "root/suspended_notice.h"

#include "shared/v_icons.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_text_button.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kWidth = 380;
constexpr int kSuspendedMargin = 24; // from the window's edges, where the texts wrap on a narrow one

class LockMark final : public QWidget {
public:
    LockMark() { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), width() / 2.0, p.warningSoft);
        VIcons::lock().paint(painter, QRectF(rect()), 26, p.warning);
    }
};

} // namespace

SuspendedNotice::SuspendedNotice(QString supportEmail, std::function<QCoro::Task<>()> onSignOut, QWidget *parent)
    : QWidget(parent), _supportEmail(std::move(supportEmail)) {
    setObjectName(QStringLiteral("suspendedNotice"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kSuspendedMargin, kSuspendedMargin, kSuspendedMargin, kSuspendedMargin);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    column->addWidget(new LockMark, 0, Qt::AlignHCenter);
    _heading = new VLabel({}, VText::headingM, &VColors::text);
    _heading->setObjectName(QStringLiteral("suspendedHeading"));
    _heading->setAlignment(Qt::AlignHCenter);
    _heading->setMaximumWidth(kWidth);
    column->addWidget(_heading, 0, Qt::AlignHCenter);
    _line = new VLabel({}, VText::body, &VColors::textSecondary);
    _line->setObjectName(QStringLiteral("suspendedLine"));
    _line->setAlignment(Qt::AlignHCenter);
    _line->setMaximumWidth(kWidth);
    column->addWidget(_line, 0, Qt::AlignHCenter);
    _signOut = new VTextButton({.onPressed = [onSignOut = std::move(onSignOut)] {
                                    if (onSignOut) {
                                        [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
                                            try {
                                                co_await run();
                                            } catch (...) {
                                            }
                                        }(onSignOut);
                                    }
                                },
                                .foreground = [] { return VThemeX::v().accentInk; },
                                .height = 36});
    _signOut->setObjectName(QStringLiteral("signOut"));
    column->addWidget(_signOut, 0, Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);
    refresh();
}

void SuspendedNotice::refresh() {
    const S s = StringsX::s(this);
    _heading->setText(s.t(QStringLiteral("Llogaria e kompanisë është pezulluar"),
                          QStringLiteral("The company account is suspended"),
                          QStringLiteral("Nalog firme je suspendovan")));
    _line->setText(s.t(QStringLiteral("Na shkruani në"), QStringLiteral("Write to"), QStringLiteral("Pišite na")) +
                   QLatin1Char(' ') + _supportEmail + QLatin1Char(' ') +
                   s.t(QStringLiteral("për ta aktivizuar."), QStringLiteral("to reactivate it."),
                       QStringLiteral("za aktivaciju.")));
    _signOut->setLabel(s.signOut());
}

void SuspendedNotice::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
}

void SuspendedNotice::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    refresh();
}

void SuspendedNotice::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), VThemeX::v().bg);
}

} // namespace tesmaro
