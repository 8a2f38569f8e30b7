/*
 * Shows one post in a dialog: its time and state, media, work left to do by hand, outcome per
 * channel, captions, and the buttons its state allows. The dialog works on its own copy of the
 * post. A press that changes the post goes through act() to the desk; when that ends, rebuild()
 * fetches the post from the desk again and makes content and buttons anew. Both builders ask the
 * desk for the state, so it follows the clock as well as the data. Handlers hold the post as it
 * was shown, which lets the desk refuse a write over a row changed meanwhile.
 */
#include "features/admin/social/social_post_dialog.h"

#include "core/clock.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/admin/social/social_calendar.h"
#include "features/admin/social/social_desk.h"
#include "features/admin/social/social_icons.h"
#include "shared/navigator.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_selectable_text.h"
#include "shared/v_wrap_layout.h"
#include "shared/web_image_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// A box filled with a palette colour, holding a column.
class FilledBox : public QWidget {
public:
    FilledBox(VColorRef fill, QWidget *parent) : QWidget(parent), _fill(std::move(fill)) {
        column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
    }
    QVBoxLayout *column;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour reference is resolved at each paint, not once in the constructor, so the box
        // follows the palette in force at that moment.
        VPaint::box(painter, QRectF(rect()), 8, _fill.resolve());
    }

private:
    VColorRef _fill;
};

VLabel *label(const QString &text, const VTextStyle &style, VColorRef color, QWidget *parent, const QString &name = {}) {
    auto *out = new VLabel(text, style, std::move(color), parent);
    if (!name.isEmpty()) out->setObjectName(name);
    return out;
}


// The present time in the text form written to the columns li_done_at and published_at.
QString nowText() { return SocialCalendar::utcText(Clock::current().now()); }

} // namespace

// Members are initialised in the order the class declares them, so _id must stay declared ahead of
// _post, whose initialiser moves the post away.
SocialPostDialog::SocialPostDialog(std::shared_ptr<SocialDesk> desk, Json post, QWidget *parent)
    : QWidget(parent), _desk(std::move(desk)), _id(SocialCalendar::text(post, "id")), _post(std::move(post)) {
    setObjectName(QStringLiteral("socialDialog"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The buttons stay out of `_column`, so rebuilding the content does not touch them.
    _actions = new QWidget;
    _actions->setObjectName(QStringLiteral("socialActions"));
    new VWrapLayout(8, 8, VWrapLayout::Alignment::end, _actions);
    // Publishing this post elsewhere (the list, another dialog) holds its button here too.
    connect(_desk.get(), &SocialDesk::busyChanged, this, [this](const QString &id, bool busy) {
        if (id == _id) setBusy(busy);
    });
    buildContent();
    buildActions();
}

void SocialPostDialog::rebuild() {
    // When the desk no longer has the post, or has nothing loaded, the last known copy stays on
    // show.
    if (const std::optional<Json> found = _desk->post(_id)) _post = *found;
    // The frame's title is the post's title.
    for (QWidget *up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        // Stops at the nearest frame, and looks only at its direct children, so a title belonging
        // to an outer dialog or to nested content is left alone.
        if (auto *frame = qobject_cast<VDialogFrame *>(up)) {
            if (auto *title = frame->findChild<VLabel *>(QStringLiteral("dialogTitle"), Qt::FindDirectChildrenOnly)) {
                title->setText(SocialCalendar::text(_post, "title"));
            }
            break;
        }
    }
    buildContent();
    buildActions();
}

void SocialPostDialog::setBusy(bool busy) {
    // States that offer no publishing have no such button; the signal then changes nothing.
    if (_publish) _publish->setBusy(busy);
}

void SocialPostDialog::act(std::function<QCoro::Task<>()> action) {
    // One action at a time: a second press while one runs does nothing.
    if (_acting) return;
    _acting = true;
    // `run` is a parameter so that the closure lives in this coroutine's frame: the inner
    // coroutine reads its captures from that closure until it ends. The dialog is held weakly,
    // since it may be closed while the action is still running.
    [](QPointer<SocialPostDialog> self, std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
        co_await run();
        if (!self) co_return;
        self->_acting = false;
        // Done after a cancelled or failed action as well, because the desk may have loaded newer
        // data in the meantime.
        self->rebuild();
    }(QPointer<SocialPostDialog>(this), std::move(action));
}

void SocialPostDialog::buildContent() {
    if (_content != nullptr) {
        _column->removeWidget(_content);
        // Hidden at once, so old and new content never show together, but deleted only from the
        // event loop: an action that finishes immediately gets here while the pressed button's
        // handler is still running.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const Json &post = _post;
    const SocialStand stand = _desk->standOf(post);
    const QDateTime due = SocialCalendar::due(post);
    const QString kind = SocialCalendar::text(post, "kind");

    // Header: when and what, with the state at the right.
    auto *head = new QHBoxLayout;
    head->addWidget(label(SocialCalendar::dayName(due.date()) + QStringLiteral(" · ") + SocialCalendar::clock(due) + QStringLiteral(" · ") +
                              SocialCalendar::kindName(post),
                          VText::bodyS, &VColors::textMuted, _content, QStringLiteral("socialDialogMeta")),
                    1);
    const SocialStandLook look = SocialStandLook::of(stand);
    auto *chip = new VChip(look.label, look.color, look.background, _content);
    chip->setObjectName(QStringLiteral("socialDialogChip"));
    head->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(head);

    // The media strip.
    auto *strip = new VScrollArea(_content);
    strip->setObjectName(QStringLiteral("socialMedia"));
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 240 of the pictures' box plus room for the horizontal scroll bar, so that the bar does
    // not cover them. Change it together with the box height below.
    strip->setFixedHeight(240 + VScrollArea::kThickness + 4);
    strip->setWidgetResizable(true);
    auto *items = new QWidget;
    auto *row = new QHBoxLayout(items);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QStringList media = SocialCalendar::strings(post.is_object() ? post.value("media", Json()) : Json());
    // The width comes from the loaded image, within 480. Until then 135 stands in, which at a
    // height of 240 is a 9:16 portrait (240 × 9 / 16 = 135).
    const auto item = [&](const QString &address) {
        auto *view = new WebImageView({.address = address,
                                       .box = QSize(480, 240),
                                       .fit = WebImages::Fit::contain,
                                       .radius = 8,
                                       .widthFromImage = true,
                                       .placeholderWidth = 135},
                                      items);
        view->setObjectName(QStringLiteral("socialMediaItem"));
        return view;
    };
    // For a reel, `media` holds the video, so the picture shown is the cover, or the thumbnail
    // when there is no cover.
    if (kind == QLatin1String("reel")) {
        QString address = SocialCalendar::text(post, "cover");
        if (address.isEmpty()) address = SocialCalendar::text(post, "thumb");
        auto *cell = new QWidget(items);
        auto *stack = new QGridLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(item(address), 0, 0);
        if (!media.isEmpty()) {
            const QString video = media.front();
            auto *play = new VButton({.label = QStringLiteral("Hap videon"),
                                      .onPressed = [video] { SocialDesk::open(video); },
                                      .kind = VButtonKind::primary,
                                      .icon = SocialIcons::play()},
                                     cell);
            play->setObjectName(QStringLiteral("socialOpenVideo"));
            // Placed in the same grid cell as the picture, which puts the button over its centre.
            // A reel without media shows the picture alone.
            stack->addWidget(play, 0, 0, Qt::AlignCenter);
        }
        row->addWidget(cell);
    } else {
        for (const QString &address : media) row->addWidget(item(address));
    }
    row->addStretch(1);
    strip->setContent(items);
    // A post without photos has no strip to show.
    if (kind == QLatin1String("reel") || !media.isEmpty()) {
        column->addWidget(strip);
    } else {
        // The strip is already a child of `_content` but in no layout, so unless hidden it would
        // appear in the top left corner over the rest. It is deleted with `_content`.
        strip->hide();
    }

    // What is done by hand.
    const QStringList stickers = SocialCalendar::strings(post.is_object() ? post.value("stickers", Json()) : Json());
    const bool anySticker = std::any_of(stickers.begin(), stickers.end(), [](const QString &s) { return !s.isEmpty(); });
    // A manual post gets the box even without stickers, and a post with stickers gets it in any
    // state.
    if (stand == SocialStand::manual || anySticker) {
        auto *box = new FilledBox(&VColors::warningSoft, _content);
        box->setObjectName(QStringLiteral("socialByHand"));
        box->column->addWidget(label(QStringLiteral("Postohet me dorë nga aplikacioni i Instagramit, sepse sondazhi dhe linku shtohen vetëm aty. "
                                                    "Fotot janë te dosja e ditës në paketën e planit."),
                                     VText::bodyS, &VColors::text, box));
        for (int i = 0; i < stickers.size(); ++i) {
            // Empty entries hold the place of photos without a sticker, so the numbers still match
            // the photos: with an empty first entry and a text in the second, only "Foto 2" is
            // written, named socialSticker2.
            if (stickers[i].isEmpty()) continue;
            box->column->addWidget(label(QStringLiteral("Foto ") + QString::number(i + 1) + QStringLiteral(": ") + stickers[i], VText::bodyS,
                                         &VColors::textSecondary, box, QStringLiteral("socialSticker%1").arg(i + 1)));
        }
        column->addWidget(box);
    }
    const QString note = SocialCalendar::text(post, "note");
    if (!note.isEmpty()) column->addWidget(label(note, VText::bodyS, &VColors::textSecondary, _content, QStringLiteral("socialNote")));

    // The outcome per channel.
    if (!SocialCalendar::flag(post, "manual")) {
        for (const auto &[name, key] : {std::pair{QStringLiteral("Facebook"), QStringLiteral("fb")}, std::pair{QStringLiteral("Instagram"), QStringLiteral("ig")}}) {
            // The key is the stem of the column names: "fb" leads to to_fb, fb_state, fb_error and
            // fb_url. Each joined string lives until the call it is passed to has returned, which
            // keeps c_str() valid there.
            const std::string k = key.toStdString();
            if (!SocialCalendar::flag(post, ("to_" + k).c_str())) continue;
            auto *line = new QWidget(_content);
            line->setObjectName(QStringLiteral("socialResult-") + key);
            auto *lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(0, 0, 0, 0);
            auto *caption = label(name, VText::bodyS, &VColors::textMuted, line);
            caption->setFixedWidth(92);
            lineRow->addWidget(caption);
            const QString state = SocialCalendar::text(post, (k + "_state").c_str());
            // Kept for a missing state and for any value not named below.
            QString outcome = QStringLiteral("Në pritje");
            if (state == QLatin1String("done")) outcome = QStringLiteral("U postua");
            if (state == QLatin1String("processing")) outcome = QStringLiteral("Po përpunohet te Meta");
            if (state == QLatin1String("failed")) {
                // The stored error text is shown as it is; the general word is used only when that
                // column is missing or null.
                outcome = SocialCalendar::present(post, (k + "_error").c_str()) ? SocialCalendar::text(post, (k + "_error").c_str())
                                                                                : QStringLiteral("Dështoi");
            }
            lineRow->addWidget(label(outcome, VText::bodyS, state == QLatin1String("failed") ? VColorRef(&VColors::danger) : VColorRef(&VColors::text),
                                     line, QStringLiteral("socialOutcome-") + key),
                               1);
            const QString url = SocialCalendar::text(post, (k + "_url").c_str());
            if (!url.isEmpty()) {
                auto *open = new VButton({.label = QStringLiteral("Hape"),
                                          .onPressed = [url] { SocialDesk::open(url); },
                                          .kind = VButtonKind::ghost,
                                          .icon = SocialIcons::openNew(),
                                          .height = 28},
                                         line);
                open->setObjectName(QStringLiteral("socialOpen-") + key);
                lineRow->addWidget(open);
            }
            column->addWidget(line);
        }
    }

    // The captions, each ready to copy.
    const auto caption = [&](const QString &name, const QString &text) {
        auto *top = new QHBoxLayout;
        top->addWidget(label(name.toUpper(), VText::overline, &VColors::textMuted, _content), 1);
        auto *copy = new VButton({.label = QStringLiteral("Kopjo"),
                                  .onPressed = [this, text, name] { _desk->copy(text, name, this); },
                                  .kind = VButtonKind::ghost,
                                  .icon = SocialIcons::copy(),
                                  .height = 28},
                                 _content);
        copy->setObjectName(QStringLiteral("socialCopy-") + name);
        top->addWidget(copy);
        column->addLayout(top);
        auto *box = new FilledBox(&VColors::sunken, _content);
        auto *shown = new VSelectableText(text, VText::bodyS, &VColors::text, box);
        shown->setObjectName(QStringLiteral("socialCaption-") + name);
        box->column->addWidget(shown);
        column->addWidget(box);
    };
    if (!SocialCalendar::text(post, "caption_ig").isEmpty()) caption(QStringLiteral("Instagram"), SocialCalendar::text(post, "caption_ig"));
    if (!SocialCalendar::text(post, "caption_fb").isEmpty()) caption(QStringLiteral("Facebook"), SocialCalendar::text(post, "caption_fb"));
    // Here the column only has to be there: unlike the two captions above, an empty LinkedIn text
    // still brings the block with its button or its done line.
    if (SocialCalendar::present(post, "caption_li")) {
        caption(QStringLiteral("LinkedIn"), SocialCalendar::text(post, "caption_li"));
        // A person posts to LinkedIn and then marks it here, so an empty li_done_at means still to
        // do; once it is set, the button gives way to a plain line.
        if (!SocialCalendar::present(post, "li_done_at")) {
            auto *done = new VButton({.label = QStringLiteral("E postova në LinkedIn"),
                                      .onPressed =
                                          [this] {
                                              const Json shown = _post;
                                              // The action holds its own share of the desk, so the
                                              // write and its message are carried through even if
                                              // the dialog is closed meanwhile.
                                              act([desk = _desk, shown, self = QPointer<QWidget>(this)]() -> QCoro::Task<> {
                                                  const Json done{{"li_done_at", nowText().toStdString()}};
                                                  // Passed as `expected`: the mark is written only
                                                  // while li_done_at is still null, so one set
                                                  // elsewhere in the meantime keeps its time.
                                                  const Json undone{{"li_done_at", nullptr}};
                                                  co_await desk->update(shown, done, QStringLiteral("LinkedIn u shënua."), undone,
                                                                        self.data());
                                              });
                                          },
                                      .kind = VButtonKind::secondary,
                                      .icon = VIcons::check()},
                                     _content);
            done->setObjectName(QStringLiteral("socialLinkedIn"));
            auto *line = new QHBoxLayout;
            line->addWidget(done);
            line->addStretch(1);
            column->addLayout(line);
        } else {
            column->addWidget(label(QStringLiteral("LinkedIn: u postua"), VText::bodyS, &VColors::success, _content, QStringLiteral("socialLinkedInDone")));
        }
    }
    _column->addWidget(_content);
}

void SocialPostDialog::buildActions() {
    // The cast relies on the layout the constructor installs on `_actions`; a change of layout
    // there must be made here too.
    auto *row = static_cast<VWrapLayout *>(_actions->layout());
    // Direct children only, meaning the buttons themselves; their inner widgets go with them.
    // Deletion waits for the event loop because one of these buttons may be the one just pressed.
    for (QWidget *old : _actions->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        row->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // Cleared before new buttons are made, so that setBusy() cannot reach the old one while it
    // awaits deletion.
    _publish = nullptr;
    const Json shown = _post;
    const SocialStand stand = _desk->standOf(shown);
    const bool busy = _desk->busy().contains(_id);
    const auto add = [&](const QString &name, const QString &text, VButtonKind kind, VIcon icon, std::function<void()> press) {
        auto *button = new VButton({.label = text, .onPressed = std::move(press), .kind = kind, .icon = std::move(icon)}, _actions);
        button->setObjectName(name);
        row->addWidget(button);
        // Qt does not show a child by itself when it is added to a parent already on screen, which
        // is the case at every rebuild of an open dialog.
        button->show();
        return button;
    };
    // Makes a press handler and writes nothing yet. On the press the columns go through act() to
    // update(), along with the post as shown; without `expected`, only its status guards the
    // write.
    const auto write = [this, shown](Json columns, QString done, Json expected = Json::object()) {
        return [this, shown, columns, done, expected] {
            act([desk = _desk, shown, columns, done, expected, self = QPointer<QWidget>(this)]() -> QCoro::Task<> {
                co_await desk->update(shown, columns, done, expected, self.data());
            });
        };
    };
    const auto is = [stand](std::initializer_list<SocialStand> stands) { return std::find(stands.begin(), stands.end(), stand) != stands.end(); };
    if (is({SocialStand::manual})) {
        add(QStringLiteral("socialDone"), QStringLiteral("E postova me dorë"), VButtonKind::accent, VIcons::check(),
            write(Json{{"status", "published"}, {"published_at", nowText().toStdString()}}, QStringLiteral("U shënua si i postuar.")));
    }
    // Publishing is offered only in these three states. A failed post gets the retry name, text
    // and icon, but the same call: the desk reads the stored status itself to decide whether to
    // force.
    if (is({SocialStand::planned, SocialStand::late, SocialStand::failed})) {
        const bool retry = stand == SocialStand::failed;
        _publish = add(retry ? QStringLiteral("socialRetry") : QStringLiteral("socialPublish"),
                       retry ? QStringLiteral("Provo prapë") : QStringLiteral("Posto tani"), VButtonKind::accent,
                       retry ? VIcons::refresh() : SocialIcons::send(), [this, shown] {
                           act([desk = _desk, shown, self = QPointer<QWidget>(this)]() -> QCoro::Task<> {
                               co_await desk->publish(shown, self.data());
                           });
                       });
        // A new button starts out free, so the hold is copied from the desk. Without this, a
        // dialog opened during a publish would offer it again, as busyChanged() was sent before
        // the dialog existed.
        _publish->setBusy(busy);
    }
    if (is({SocialStand::planned, SocialStand::late, SocialStand::manual, SocialStand::failed})) {
        add(QStringLiteral("socialEdit"), QStringLiteral("Ndrysho"), VButtonKind::secondary, SocialIcons::edit(), [this, shown] {
            act([desk = _desk, shown, self = QPointer<QWidget>(this)]() -> QCoro::Task<> {
                co_await desk->edit(shown, self.data());
            });
        });
        add(QStringLiteral("socialSkip"), QStringLiteral("Kapërce"), VButtonKind::secondary, VIcon(),
            write(Json{{"status", "skipped"}}, QStringLiteral("U kapërcye.")));
    }
    // Tells a post marked as published by a person from one the backend sent; only the first may
    // return to the plan.
    const bool manualPublished = stand == SocialStand::published && SocialCalendar::flag(shown, "manual");
    if (stand == SocialStand::skipped || manualPublished) {
        // A post the backend published by itself is never put back: it would go out twice.
        add(QStringLiteral("socialBack"), QStringLiteral("Ktheje në plan"), VButtonKind::secondary, VIcon(),
            write(Json{{"status", "planned"}, {"published_at", nullptr}}, QStringLiteral("U kthye në plan."),
                  manualPublished ? Json{{"manual", true}} : Json::object()));
    }
    // Offered in every state and not run through act(), so the dialog can be closed while an
    // action is still under way.
    add(QStringLiteral("socialClose"), QStringLiteral("Mbyll"), VButtonKind::ghost, VIcon(), [this] { Navigator::dismiss(this); });
}

} // namespace tesmaro
