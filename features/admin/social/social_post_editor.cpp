/*
 * Builds the form in which a post's due time, channels and two captions are changed, and turns
 * what it holds into the columns to write. The constructor fills the fields from the post once and
 * doesn't keep the post; after that the widgets and `_day` hold the edit. save() reads them
 * together and passes them to SocialCalendar::checkEdit. An error from there keeps the dialog
 * open, otherwise the columns leave as the dialog's result through Navigator::pop, and the editor
 * writes nothing itself.
 */
#include "features/admin/social/social_post_editor.h"

#include "core/clock.h"
#include "core/v_text.h"
#include "features/admin/social/social_calendar.h"
#include "features/admin/social/social_icons.h"
#include "shared/navigator.h"
#include "shared/show_date_picker.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "shared/v_toggle_switch.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>

#include <any>

namespace tesmaro {

SocialPostEditor::SocialPostEditor(const Json &post, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("socialEditor"));
    const QDateTime due = SocialCalendar::due(post);
    // A post without a valid due time starts on today's local date, with the time field left empty
    // further down.
    _day = due.isValid() ? due.date() : Clock::current().now().toLocalTime().date();
    // These two flags set how the switches start. Later toggles don't reach them, so save() asks
    // the switches.
    _fb = SocialCalendar::flag(post, "to_fb");
    _ig = SocialCalendar::flag(post, "to_ig");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *when = new QHBoxLayout;
    when->setSpacing(12);
    auto *dayColumn = new QVBoxLayout;
    dayColumn->setSpacing(4);
    dayColumn->addWidget(new VLabel(QStringLiteral("Data"), VText::label, &VColors::textSecondary, this));
    _dayButton = new VButton({.label = SocialCalendar::dayName(_day),
                              .onPressed =
                                  [this] {
                                      // The lambda captures nothing and takes the editor as a
                                      // parameter, because a coroutine keeps its parameters across
                                      // a suspension while captures die with the lambda object.
                                      // The QPointer turns null if the editor is deleted while the
                                      // picker is open.
                                      [](QPointer<SocialPostEditor> self) -> QCoro::Task<> {
                                          const std::optional<QDate> picked =
                                              co_await showDatePicker(self, QStringLiteral("Data"), self->_day, QDate(2026, 1, 1), QDate(2100, 1, 1));
                                          // An empty result leaves the day as it was.
                                          if (self && picked) self->setDay(*picked);
                                      }(QPointer<SocialPostEditor>(this));
                                  },
                              .kind = VButtonKind::secondary,
                              .icon = SocialIcons::calendar(),
                              .expand = true,
                              .height = 40},
                             this);
    _dayButton->setObjectName(QStringLiteral("socialEditorDay"));
    dayColumn->addWidget(_dayButton);
    when->addLayout(dayColumn, 1);
    _time = new VTextInput({.text = due.isValid() ? SocialCalendar::clock(due) : QString(),
                            .label = QStringLiteral("Ora"),
                            .hint = QStringLiteral("07:30"),
                            .style = VText::num},
                           this);
    _time->setObjectName(QStringLiteral("socialEditorTime"));
    _time->setFixedWidth(120);
    // The day column has its label above the button, so aligning to the bottom puts the time field
    // level with the button. The day takes the width beyond the 120 px.
    when->addWidget(_time, 0, Qt::AlignBottom);
    column->addLayout(when);

    auto *channels = new QHBoxLayout;
    channels->setSpacing(10);
    // `out` is the address of the member pointer, since the switch doesn't exist yet when its
    // callback is made. The callback copies that address and reads the member when toggled, long
    // after this lambda's own references have gone.
    const auto channel = [&](const QString &name, bool on, VToggleSwitch **out) {
        // The switch reports the wanted state; the editor holds it.
        auto *toggle = new VToggleSwitch(on, [out](bool wanted) { (*out)->setOn(wanted); }, this);
        toggle->setObjectName(QStringLiteral("socialEditor") + name);
        *out = toggle;
        channels->addWidget(toggle);
        channels->addWidget(new VLabel(name, VText::body, &VColors::text, this));
        channels->addSpacing(18);
    };
    channel(QStringLiteral("Facebook"), _fb, &_fbSwitch);
    channel(QStringLiteral("Instagram"), _ig, &_igSwitch);
    channels->addStretch(1);
    column->addLayout(channels);

    _instagram = new VTextInput({.text = SocialCalendar::text(post, "caption_ig"),
                                 .label = QStringLiteral("Teksti për Instagram"),
                                 .multiline = true,
                                 .maxRows = 12},
                                this);
    _instagram->setObjectName(QStringLiteral("socialEditorInstagramText"));
    column->addWidget(_instagram);
    _facebook = new VTextInput({.text = SocialCalendar::text(post, "caption_fb"),
                                .label = QStringLiteral("Teksti për Facebook"),
                                .multiline = true,
                                .maxRows = 12},
                               this);
    _facebook->setObjectName(QStringLiteral("socialEditorFacebookText"));
    column->addWidget(_facebook);
    _error = new VLabel(QString(), VText::bodyS, &VColors::danger, this);
    _error->setObjectName(QStringLiteral("socialEditorError"));
    // Hidden, it takes no room in the column until save() has an error to show.
    _error->hide();
    column->addWidget(_error);

    // Unlike the fields, the two buttons get no parent and stay out of the column: actions() hands
    // them to the frame. Their callbacks hold the editor's plain address, so they must not be
    // pressed after it is gone.
    _cancel = new VButton({.label = QStringLiteral("Anulo"), .onPressed = [this] { Navigator::dismiss(this); }, .kind = VButtonKind::secondary});
    _cancel->setObjectName(QStringLiteral("socialEditorCancel"));
    _save = new VButton({.label = QStringLiteral("Ruaj"), .onPressed = [this] { save(); }, .kind = VButtonKind::primary});
    _save->setObjectName(QStringLiteral("socialEditorSave"));
}

std::vector<QWidget *> SocialPostEditor::actions() const { return {_cancel, _save}; }

void SocialPostEditor::setDay(QDate day) {
    _day = day;
    _dayButton->setLabel(SocialCalendar::dayName(day));
}

// isVisible() is false while a parent is hidden, so a text that has been set counts too. The
// result is empty until a save() has failed.
QString SocialPostEditor::error() const { return _error->isVisible() || !_error->text().isEmpty() ? _error->text() : QString(); }

void SocialPostEditor::save() {
    const SocialCalendar::Edit edit = SocialCalendar::checkEdit(_day, _time->text(), _instagram->text(), _facebook->text(), _fbSwitch->isOn(),
                                                                _igSwitch->isOn(), QTimeZone::systemTimeZone(), Clock::current().now());
    if (!edit.error.isEmpty()) {
        _error->setText(edit.error);
        _error->show();
        return;
    }
    // std::any keeps the exact type of `columns`, and the receiver has to cast to that same type.
    Navigator::pop(this, std::any(edit.columns));
}

} // namespace tesmaro
