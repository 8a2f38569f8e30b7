/*
 * Builds the panel that lists the notifications and passes a tapped one on. Push is the source of
 * the content: at construction, on each change signal and on a language change, rebuild discards
 * the whole content widget and makes the header and the rows, or the empty text, anew. Labels and
 * rows are therefore not updated in place. A row asks NotificationBell for its icon, wording and
 * age, and keeps its own copy of the notification to hand to Push once the list is dismissed.
 */
#include "features/shell/notification_list.h"

#include "shared/hairline.h"
#include "app/push.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/shell/notification_bell.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kPadding = 16;
constexpr int kIconSize = 18;

// The icon of a notification's kind.
class KindIcon : public QWidget {
public:
    KindIcon(VIcon icon, VColorRef color, QWidget *parent = nullptr)
        : QWidget(parent), _icon(std::move(icon)), _color(color) {
        setFixedSize(kIconSize, kIconSize);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved on each paint, not when the icon is made, so after a palette
        // change a repaint is enough.
        _icon.paint(painter, QRectF(rect()), kIconSize, _color.resolve());
    }

private:
    VIcon _icon;
    VColorRef _color;
};

// One notification; an unread one on the accent-soft tint. A tap closes the list and then
// hands the notification on.
class Row : public QWidget {
public:
    Row(AppNotification notification, const S &s, QWidget *parent = nullptr)
        : QWidget(parent), _notification(std::move(notification)) {
        setObjectName(QStringLiteral("notification-row-") + _notification.id());
        setCursor(Qt::PointingHandCursor);
        // Taken from the row's own copy: when the notification is marked read, the change shows
        // through the new row that rebuild makes.
        const bool unread = _notification.isUnread();
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(kPadding, 12, kPadding, 12);
        layout->setSpacing(12);
        auto *icon = new KindIcon(NotificationBell::iconOf(_notification.kind()),
                                  unread ? &VColors::accentInk : &VColors::textMuted);
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *title = new VLabel(NotificationBell::titleOf(s, _notification), VText::label, &VColors::text);
        title->setObjectName(QStringLiteral("notification-title"));
        texts->addWidget(title);
        auto *body = new VLabel(NotificationBell::bodyOf(s, _notification), VText::bodyS, &VColors::textSecondary);
        body->setObjectName(QStringLiteral("notification-body"));
        texts->addWidget(body);
        layout->addLayout(texts, 1);
        // Worked out once, when the row is built; it stays the same until the next rebuild.
        auto *age = new VLabel(NotificationBell::_ago(s, _notification.createdAt()), VText::numS, &VColors::textMuted);
        age->setObjectName(QStringLiteral("notification-age"));
        age->setMaxLines(1);
        layout->addWidget(age, 0, Qt::AlignTop);
    }

    [[nodiscard]] bool tinted() const { return _notification.isUnread(); }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!tinted()) return;
        // A parent paints before its children, so the tint lies under the icon and the labels.
        QPainter(this).fillRect(rect(), VPaint::withOpacity(VThemeX::v().accentSoft, 0.5));
    }

    void mouseReleaseEvent(QMouseEvent *event) override {
        // Letting go outside the row calls the tap off.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        // Copied to the stack, because dismissing the list may destroy this row and _notification
        // with it. Nothing after the dismiss may touch a member.
        const AppNotification notification = _notification;
        Navigator::dismiss(this);
        Push::instance().open(notification);
    }

    // QWidget ignores a press by default, which passes it on to the parent, and the release would
    // then go there too. Accepting the press is what brings the release to this row.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    AppNotification _notification;
};

} // namespace

NotificationList::NotificationList(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notification-list"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&Push::instance(), &Push::changed, this, &NotificationList::rebuild);
    // Runs inside the constructor, so the parent passed in must already lead to the language
    // scope; the bell passes the scope itself.
    rebuild();
}

QRect NotificationList::placeIn(const QRect &area) {
    // In an area of 1280 x 800 the limits are 1280 - 16 - 16 = 1248 and 800 - 72 - 16 = 712, so
    // the list keeps its full 400 x 520. In one of 360 x 600 they are 328 and 512, and the list
    // shrinks to those.
    const int width = std::min(kWidth, area.width() - kLeft - kMargin);
    const int height = std::min(kHeight, area.height() - kTop - kMargin);
    // An area smaller than the offsets and margins would give negative sizes; they end at 0.
    return {area.left() + kLeft, area.top() + kTop, std::max(0, width), std::max(0, height)};
}

void NotificationList::rebuild() {
    // The old content may hold the button whose press led here: it goes once the event is over.
    if (_content != nullptr) {
        // Hidden at once, since deleteLater acts only back in the event loop. Until then the old
        // content is still in the layout and, if visible, would share the space with the new one.
        _content->hide();
        _content->deleteLater();
    }
    const S s = StringsX::s(this);
    const Push &push = Push::instance();
    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(kPadding + 4, 12, 12, 12);
    auto *heading = new VLabel(s.t(QStringLiteral("Njoftimet"), QStringLiteral("Notifications"),
                                   QStringLiteral("Obaveštenja")),
                               VText::headingS, &VColors::text);
    heading->setMaxLines(1);
    heading->setObjectName(QStringLiteral("notification-heading"));
    header->addWidget(heading, 1, Qt::AlignVCenter);
    // The row is as tall as the button whether or not it shows, so the title stays put once
    // everything is read.
    header->addStrut(VButton::Config{}.height);
    if (push.unread() > 0) {
        auto *markAll = new VButton({.label = s.t(QStringLiteral("Shëno të lexuara"), QStringLiteral("Mark all read"),
                                                  QStringLiteral("Označi pročitano")),
                                     .onPressed = [] { Push::instance().markAllRead(); },
                                     .kind = VButtonKind::ghost});
        markAll->setObjectName(QStringLiteral("notification-mark-all"));
        header->addWidget(markAll, 0, Qt::AlignVCenter);
    }
    column->addLayout(header);
    column->addWidget(new Hairline());

    if (push.items().empty()) {
        auto *empty = new VLabel(
            s.t(QStringLiteral("Ende asnjë njoftim. Këtu dalin matjet nga terreni dhe ofertat që klientët i pranojnë "
                               "online."),
                QStringLiteral("No notifications yet. Site measurements and quotes accepted online show up here."),
                QStringLiteral("Još nema obaveštenja.")),
            VText::bodyS, &VColors::textMuted);
        empty->setObjectName(QStringLiteral("notification-empty"));
        empty->setAlignment(Qt::AlignHCenter);
        auto *box = new QVBoxLayout();
        box->setContentsMargins(32, 0, 32, 0);
        // The equal stretches above and below centre the text vertically in what the header leaves
        // free.
        box->addStretch(1);
        box->addWidget(empty);
        box->addStretch(1);
        column->addLayout(box, 1);
    } else {
        auto *rows = new QWidget();
        auto *list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        bool first = true;
        for (const AppNotification &item : push.items()) {
            // The line goes before each row except the first, so three rows get two lines and none
            // trails at the end.
            if (!first) list->addWidget(new Hairline());
            first = false;
            list->addWidget(new Row(item, s));
        }
        // Takes up the spare height, so that a few rows stay together at the top instead of being
        // spread over the panel.
        list->addStretch(1);
        auto *scroll = new VScrollArea();
        scroll->setObjectName(QStringLiteral("notification-scroll"));
        scroll->setContent(rows);
        column->addWidget(scroll, 1);
    }
    layout()->addWidget(_content);
    // A child made while its parent is already visible starts out hidden, which is the case when a
    // change arrives with the list open.
    _content->show();
}

void NotificationList::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

void NotificationList::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);
}

} // namespace tesmaro
