/*
 * Asks whether to start although another copy seems to be running, or to quit. Both buttons lead
 * to choose, which accepts the first press only and runs the matching callback later from the
 * event loop. refresh writes the heading, the explanation and the button labels in the language of
 * the scope above.
 */
#include "root/another_copy_notice.h"

#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kCopyNoticeWidth = 420;

} // namespace

AnotherCopyNotice::AnotherCopyNotice(std::function<void()> onStartAnyway, std::function<void()> onQuit, QWidget *parent)
    : StartNotice(QStringLiteral("anotherCopy"), VIcons::errorMark(), kCopyNoticeWidth, TextBox::column, parent),
      _onStartAnyway(std::move(onStartAnyway)), _onQuit(std::move(onQuit)) {
    // Created without a parent; addLayout below hands the row to the column, which then owns it.
    // The equal stretches at both ends keep the two buttons centred.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The handler passes the member itself, not a copy, so the callback stays in the notice and
    // the button holds only `this`.
    _quit = new VButton({.onPressed = [this] { choose(_onQuit); }, .kind = VButtonKind::secondary});
    _quit->setObjectName(QStringLiteral("quit"));
    buttons->addWidget(_quit);
    _start = new VButton({.onPressed = [this] { choose(_onStartAnyway); }, .kind = VButtonKind::primary});
    _start->setObjectName(QStringLiteral("startAnyway"));
    buttons->addWidget(_start);
    buttons->addStretch(1);
    column()->addSpacing(8);
    column()->addLayout(buttons);
    // Needs both buttons to exist, since refresh sets their labels.
    refresh();
}

// `choice` refers to a member of the notice, not to anything a button's handler holds, so it stays
// valid when the handlers are emptied below. The queued call carries its own copy, which lasts
// even if the callback deletes the notice. With `this` as its context, the call is dropped if the
// notice is destroyed before the event loop reaches it.
void AnotherCopyNotice::choose(const std::function<void()> &choice) {
    // The flag is set before anything else happens, so a second press, on either button, finds it
    // set and queues nothing: "Quit" after "Start anyway" has no effect.
    if (_chosen) return;
    _chosen = true;
    _start->setOnPressed({});
    _quit->setOnPressed({});
    // Run from the event loop: the choice may take this notice down.
    QMetaObject::invokeMethod(this, [choice] { if (choice) choice(); }, Qt::QueuedConnection);
}

void AnotherCopyNotice::refresh() {
    const S s = StringsX::s(this);
    heading()->setText(s.t(QStringLiteral("Një kopje tjetër e Tesmaro duket se është e hapur"),
                          QStringLiteral("Another copy of Tesmaro seems to be running"),
                          QStringLiteral("Izgleda da je druga kopija programa Tesmaro već otvorena"),
                          QStringLiteral("Eine andere Kopie von Tesmaro scheint zu laufen")));
    line()->setText(s.t(QStringLiteral("Ajo nuk përgjigjet. Nëse nuk është e hapur në këtë apo në një kompjuter tjetër, "
                                      "niseni gjithsesi. Dy kopje të hapura mund të mbishkruajnë ndryshimet e "
                                      "padërguara të njëra-tjetrës."),
                       QStringLiteral("It does not answer. If it is not open on this or another computer, start anyway. "
                                      "Two open copies can overwrite each other's unsent changes."),
                       QStringLiteral("Ne odgovara. Ako nije otvorena na ovom ili drugom računaru, ipak pokrenite. "
                                      "Dve otvorene kopije mogu da prepišu jedna drugoj neposlate izmene."),
                       QStringLiteral("Sie antwortet nicht. Wenn sie weder auf diesem noch auf einem anderen Computer "
                                      "geöffnet ist, starten Sie trotzdem. Zwei geöffnete Kopien können gegenseitig "
                                      "ungesendete Änderungen überschreiben.")));
    _start->setLabel(s.t(QStringLiteral("Nise gjithsesi"), QStringLiteral("Start anyway"), QStringLiteral("Ipak pokreni"),
                         QStringLiteral("Trotzdem starten")));
    _quit->setLabel(s.t(QStringLiteral("Mbyll"), QStringLiteral("Quit"), QStringLiteral("Zatvori"), QStringLiteral("Beenden")));
}

} // namespace tesmaro
