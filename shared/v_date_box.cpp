/*
 * Shows a date in a field frame and runs the picker as a coroutine. A tap starts openPicker, which
 * waits for the dialog and passes a picked day to the callback; the shown date changes only
 * through setDate. While the picker is open, one flag blocks a second one and keeps the frame
 * drawn as focused.
 */
#include "shared/v_date_box.h"

#include "core/clock.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/form_values.h"
#include "shared/show_date_picker.h"
#include "shared/v_field_frame.h"
#include "shared/v_icon.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QPointer>

namespace tesmaro {
namespace {

VIcon calendarIcon() {
    return VIcon(QStringLiteral(R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/>)"
                                R"(<path d="M3.5 10h17"/><path d="M8 3v4"/><path d="M16 3v4"/>)"));
}

} // namespace

VDateBox::VDateBox(Config config, QWidget *parent) : VFieldBox(config.label, parent), _config(std::move(config)) {}

void VDateBox::setDate(std::optional<QDate> date) {
    _config.date = date;
    update();
}

QString VDateBox::text() const { return formDateText(_config.date); }

QCoro::Task<> VDateBox::openPicker() {
    if (_picking) {
        co_return;
    }
    // The box may be destroyed while the picker is open, so members may be touched after the wait
    // only once this pointer is checked.
    QPointer<VDateBox> self(this);
    _picking = true;
    update();
    const QDate today = Clock::current().now().toLocalTime().date();
    const std::optional<QDate> picked =
        co_await showDatePicker(this, _config.label.value_or(QString()), pickerStartDate(_config.date, today),
                                firstFormDate(), lastFormDate());
    if (!self) {
        co_return;
    }
    // Cleared before the callback and also after a cancel, so the box can open the picker again.
    _picking = false;
    update();
    if (picked.has_value() && _config.onPicked) {
        // A local copy keeps the function alive if the callback deletes the box; no member is used
        // after the call.
        const auto onPicked = _config.onPicked;
        onPicked(*picked);
    }
}

// The returned task is not awaited: the coroutine starts at once and carries on by itself when the
// picker closes.
void VDateBox::activate() { openPicker(); }

void VDateBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF b = box();
    VFieldFrame::paint(painter, b, _config.label, true, hasFocus() || _picking);
    const VColors p = VThemeX::v();
    constexpr double icon = 18;
    // Leaves room for both paddings, the 18 px icon and an 8 px gap, so the text ends before the
    // icon.
    const QRectF text(VFieldFrame::kPaddingX, b.top(), width() - 2 * VFieldFrame::kPaddingX - icon - 8, b.height());
    VPaint::text(painter, text, VText::num, _config.date.has_value() ? p.text : p.textMuted, this->text());
    calendarIcon().paint(painter, QRectF(width() - VFieldFrame::kPaddingX - icon, b.top(), icon, b.height()), icon,
                         p.textMuted);
}

} // namespace tesmaro
