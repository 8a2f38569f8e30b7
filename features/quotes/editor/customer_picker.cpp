/*
 * Lets the user choose a customer by searching, choose none, or create one, and closes itself with
 * the result. Typing stores the search text and gives the loader a new key; the loader then
 * queries the repository and builds a fresh list of rows. A row, the button for no customer and
 * the dialog for a new one all end by popping the navigator with a value, which is how the choice
 * reaches whoever opened the picker. Callbacks that can outlive the picker hold it by a guarded
 * pointer.
 */
#include "features/quotes/editor/customer_picker.h"

#include "shared/hairline.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/customers/show_customer_dialog.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_search_field.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kGap = 16;
constexpr int kRowPaddingX = 10;
constexpr int kRowPaddingY = 9;

// One customer: the name over the phone and city. A tap closes the picker with the customer.
class CustomerRow : public VAbstractButton {
public:
    CustomerRow(Customer customer, QWidget *parent = nullptr) : VAbstractButton(parent), _customer(std::move(customer)) {
        setObjectName(QStringLiteral("pickerCustomer"));
        // A click on a row leaves the keyboard focus where it is, for instance in the search
        // field.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Both texts are made once here, as painting runs on each hover change.
        _name = QString::fromStdString(_customer.name);
        _detail = CustomerPicker::detailLine(_customer);
        setAccessibleName(_name);
        // Padding above and below plus one line of each text style; the detail line keeps its
        // space even when it is empty, so all rows are equally high.
        setFixedHeight(static_cast<int>(2 * kRowPaddingY + VText::body.lineHeightPx() + VText::bodyS.lineHeightPx()));
        // The popped value is a whole customer, copied from the row, so it does not depend on the
        // row living on.
        setOnClick([this] { Navigator::pop(this, std::any(_customer)); });
    }

    [[nodiscard]] const Customer &customer() const { return _customer; }
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &detail() const { return _detail; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        if (state().hovered || state().pressed) {
            // One pixel short at the top and bottom, so the highlight keeps clear of the hairlines
            // between rows.
            VPaint::box(painter, QRectF(rect()).adjusted(0, 1, 0, -1), 8, p.sunken);
        }
        const double width = this->width() - 2 * kRowPaddingX;
        const double nameHeight = VText::body.lineHeightPx();
        VPaint::text(painter, QRectF(kRowPaddingX, kRowPaddingY, width, nameHeight), VText::body, p.text, _name);
        VPaint::text(painter, QRectF(kRowPaddingX, kRowPaddingY + nameHeight, width, VText::bodyS.lineHeightPx()),
                     VText::bodyS, p.textMuted, _detail);
    }

private:
    Customer _customer;
    QString _name;
    QString _detail;
};

QWidget *customerList(const std::vector<Customer> &customers) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pickerList"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    for (const Customer &customer : customers) {
        // Lines go between rows only: three customers get two, and a single one gets none.
        if (!first) column->addWidget(new Hairline());
        first = false;
        column->addWidget(new CustomerRow(customer));
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    column->addStretch(1);
    auto *scroll = new VScrollArea;
    scroll->setObjectName(QStringLiteral("pickerScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setContent(content);
    return scroll;
}

} // namespace

CustomerPicker::CustomerPicker(Repo repo, QWidget *parent) : QWidget(parent), _repo(std::move(repo)) {
    setObjectName(QStringLiteral("customerPicker"));
    const S s = StringsX::s(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kGap);

    auto *title = new VLabel(s.chooseCustomer(), VText::headingM, &VColors::text);
    title->setObjectName(QStringLiteral("pickerTitle"));
    column->addWidget(title);

    QPointer<CustomerPicker> self(this);
    _field = new VSearchField({.hint = s.searchCustomers(), .onChanged = [self](const QString &text) {
                                   if (!self) return;
                                   // Stored before the key changes, because the load function
                                   // reads the search text from the picker when it runs and gets
                                   // no argument.
                                   self->_search = text;
                                   // A new identity discards the load of the text before.
                                   self->_loader->setKey(text);
                               }});
    _field->setObjectName(QStringLiteral("pickerSearch"));
    column->addWidget(_field);

    // The load function holds its own copy of the repository, so it needs the picker only for the
    // search text and falls back to an empty search once the picker is gone.
    _loader = new Loader<std::vector<Customer>>(
        [self, loading = _repo]() { return loading.customers(self ? self->_search : QString()); },
        [](QWidget *, const std::vector<Customer> &customers, std::function<void()>) { return customerList(customers); },
        QString());
    _loader->setObjectName(QStringLiteral("pickerLoader"));
    // The stretch gives the list the height left by the title, the search field and the buttons.
    column->addWidget(_loader, 1);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    auto *none = new VButton({.label = s.noCustomer(), .kind = VButtonKind::ghost});
    none->setObjectName(QStringLiteral("pickerNoCustomer"));
    // Set after construction because the callback needs the button's own pointer to find the
    // navigator. Having no customer is a choice with its own value, kNone, and not an empty
    // customer.
    none->setOnPressed([none] { Navigator::pop(none, std::any(CustomerPicker::kNone)); });
    buttons->addWidget(none);
    buttons->addStretch(1);
    auto *add = new VButton({.label = s.newCustomer(),
                             .onPressed = [self] { if (self) self->newCustomer(); },
                             .kind = VButtonKind::secondary,
                             .icon = VIcons::plus()});
    add->setObjectName(QStringLiteral("pickerNewCustomer"));
    buttons->addWidget(add);
    column->addLayout(buttons);
}

QRect CustomerPicker::placeIn(const QRect &area) {
    const QRect room = area.adjusted(kInset, kInset, -kInset, -kInset);
    // The size is the maximum or the room inside the insets, whichever is smaller, and 0 when the
    // area is narrower than both insets together.
    const int width = std::max(0, std::min(kMaxWidth, room.width()));
    const int height = std::max(0, std::min(kMaxHeight, room.height()));
    // Centred in the room: with 100 pixels to spare in width, 50 go to the left. An odd pixel ends
    // up on the right or at the bottom.
    return {room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2, width, height};
}

QString CustomerPicker::detailLine(const Customer &customer) {
    QStringList parts;
    for (const auto &part : {customer.phone, customer.city}) {
        // Missing and empty parts are both skipped, so the separator appears only between two real
        // values; with a city alone the line is just the city.
        if (part.has_value() && !part->empty()) parts << QString::fromStdString(*part);
    }
    return parts.join(QStringLiteral(" · "));
}

// The button drops the returned task; the coroutine still runs on after the dialog closes.
QCoro::Task<> CustomerPicker::newCustomer() {
    QPointer<CustomerPicker> self(this);
    const std::optional<Customer> created = co_await showCustomerDialog(this, _repo);
    // The picker may have been deleted while the dialog was open, so the guard is tested before
    // anything of it is used. A cancelled dialog leaves the picker open.
    if (!self || !created.has_value()) co_return;
    // Closes the picker with it, unless the picker was closed meanwhile.
    Navigator::pop(this, std::any(*created));
}

void CustomerPicker::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);
}

} // namespace tesmaro
