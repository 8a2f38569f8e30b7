/*
 * Shows two photo slots for each system, the outside and the inside view, and lets an editor
 * upload or remove the pictures. The stored pictures are held by _assets, which starts on showing
 * and calls rebuild. The rebuild throws away the whole content and makes it again from the current
 * images and busy marks, so the boxes themselves never change state. Taps go through upload or
 * remove to _assets under a key made from system and view.
 */
#include "features/catalog/system_photos.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/file_picker.h"
#include "shared/overline.h"
#include "shared/show_v_toast.h"
#include "shared/shrink_photo.h"
#include "shared/v_abstract_button.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_spinner.h"
#include "shared/v_text_button.h"
#include "shared/v_wrap_layout.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// The box of a slot: a spinner while busy, the photo cut to the rounded corners, or the text.
class PhotoBox final : public VAbstractButton {
public:
    // Picture, text and busy state are fixed here for the life of the box. A change is shown by a
    // new box from the next rebuild, so there are no setters.
    PhotoBox(QImage image, QString empty, bool waiting, std::function<void()> onTap)
        : _image(std::move(image)), _empty(std::move(empty)), _waiting(waiting) {
        setFixedSize(SystemPhotos::kSlotWidth, SystemPhotos::kSlotHeight);
        setOnClick(std::move(onTap));
        // Only a waiting box asks for the repeated repaints that the spinner needs.
        if (_waiting) VSpinner::keepTurning(this, [this] { return _waiting; });
    }
    [[nodiscard]] bool showsImage() const { return !_waiting && !_image.isNull(); }
    [[nodiscard]] bool waiting() const { return _waiting; }
    [[nodiscard]] const QString &emptyText() const { return _empty; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const VColors p = VThemeX::v();
        // The inset of half a pixel puts the outline, which is 1 wide, on whole pixels: it covers
        // 0 to 1 at the left edge instead of being spread over two columns.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        painter.fillPath(clip, state().hovered && state().enabled ? p.sunken : p.surface);
        if (_waiting) {
            VSpinner::paint(painter, QRectF(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18), 1.5, p.textMuted);
        } else if (!_image.isNull()) {
            // The clip holds for the picture only. Without the restore it would also cut off the
            // outer half of the outline drawn at the end.
            painter.save();
            painter.setClipPath(clip);
            QSizeF size = _image.size();
            // Scales the picture until it covers the box, then centres it and lets the clip cut
            // the rest. In a box of 200 × 100 a square photo becomes 200 × 200 and loses 50 at the
            // top and 50 at the bottom.
            size.scale(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                                     size.height()),
                              _image);
            painter.restore();
        } else {
            VPaint::text(painter, box, VText::label, p.textMuted, _empty, Qt::AlignCenter, true);
        }
        // The outline comes last so that the photo doesn't cover it.
        painter.setPen(QPen(p.line, 1));
        painter.drawPath(clip);
    }

private:
    QImage _image;
    QString _empty;
    bool _waiting;
};

} // namespace

// Only the empty column is made here. The content comes from rebuild, which _assets calls through
// the function it is given.
SystemPhotos::SystemPhotos(Repo repo, std::vector<CatalogSystem> systems, bool canEdit, QWidget *parent)
    : QWidget(parent), _systems(std::move(systems)), _canEdit(canEdit),
      _assets(std::move(repo), this, [this] { rebuild(); }, true) {
    setObjectName(QStringLiteral("systemPhotos"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

// The same key serves for looking up, saving and removing a photo and for naming the widgets:
// system "a1" with view 2 gives "sys:a1:2". With another format, photos already stored would no
// longer be found.
QString SystemPhotos::kindOf(const std::string &systemId, int view) {
    return QStringLiteral("sys:") + QString::fromStdString(systemId) + QLatin1Char(':') + QString::number(view);
}

// As long as _assets has no images a shared empty map is returned. It is static because the
// function returns a reference, which must not point to a local.
const std::map<QString, QByteArray> &SystemPhotos::images() const {
    static const std::map<QString, QByteArray> none;
    return _assets.images() ? *_assets.images() : none;
}

// Runs on every show event, so also when the widget is shown again after being hidden.
void SystemPhotos::showEvent(QShowEvent *event) {
    _assets.start();
    QWidget::showEvent(event);
}

void SystemPhotos::rebuild() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The old content is deleted later and not at once, because a rebuild can be set off by a
    // press on one of its own buttons, whose handler may still be running. Hiding it keeps it from
    // showing beside the new content until then.
    if (_content != nullptr) {
        column->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    const S s = StringsX::s(this);
    // The handlers below hold this guarded pointer and test it before use, so a press does nothing
    // once the widget is gone.
    QPointer<SystemPhotos> self(this);
    _content = new QWidget;
    auto *rows = new QVBoxLayout(_content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    rows->addWidget(new Overline(s.t(QStringLiteral("Fotot e profileve · dalin në çdo ofertë"),
                                     QStringLiteral("Profile photos · printed on every quote"),
                                     QStringLiteral("Fotografije profila · na svakoj ponudi"))));
    const QString views[2] = {s.t(QStringLiteral("Pamja nga jashtë"), QStringLiteral("Outside view"), QStringLiteral("Spolja")),
                              s.t(QStringLiteral("Pamja nga brenda"), QStringLiteral("Inside view"), QStringLiteral("Iznutra"))};
    // Read from the defaults of the text button, so that the spacer below follows if that height
    // changes.
    const int removeHeight = VTextButton::Config{}.height;
    for (const CatalogSystem &system : _systems) {
        auto *card = new QWidget;
        card->setObjectName(QStringLiteral("photos-") + QString::fromStdString(system.id));
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(8);
        cardColumn->addWidget(new VLabel(QString::fromStdString(system.name), VText::weight(VText::body, 500), &VColors::text));
        auto *slots = new QWidget;
        auto *flow = new VWrapLayout(kGap, kGap, VWrapLayout::Alignment::start, slots);
        flow->setContentsMargins(0, 0, 0, 0);
        // Views count from 1 because the number is part of the stored key, hence the view - 1 for
        // the array of titles.
        for (int view = 1; view <= 2; ++view) {
            const QString kind = kindOf(system.id, view);
            auto *slot = new QWidget;
            slot->setObjectName(QStringLiteral("slot-") + kind);
            slot->setFixedWidth(kSlotWidth);
            auto *slotColumn = new QVBoxLayout(slot);
            slotColumn->setContentsMargins(0, 0, 0, 0);
            slotColumn->setSpacing(6);
            slotColumn->addWidget(new VLabel(views[view - 1], VText::bodyS, &VColors::textSecondary));
            const bool stored = images().count(kind) > 0;
            const bool waiting = busy(kind);
            std::function<void()> tap;
            // Left empty for readers and while the slot is busy, so a second upload cannot be
            // started for a slot that is still working.
            if (_canEdit && !waiting) tap = [self, kind] { if (self) self->upload(kind); };
            auto *box = new PhotoBox(_assets.image(kind), _canEdit ? s.t(QStringLiteral("+ Ngarko foto"), QStringLiteral("+ Upload photo"),
                                                           QStringLiteral("+ Dodaj sliku"))
                                                     : QStringLiteral("—"),
                                     waiting, std::move(tap));
            box->setObjectName(QStringLiteral("box-") + kind);
            slotColumn->addWidget(box);
            if (_canEdit && stored) {
                std::function<void()> remove;
                // During a running operation the button stays in place without a handler, so the
                // layout doesn't jump.
                if (!waiting) remove = [self, kind] { if (self) self->remove(kind); };
                auto *removeButton = new VTextButton({.label = s.t(QStringLiteral("Hiqe"), QStringLiteral("Remove"), QStringLiteral("Ukloni")),
                                                      .onPressed = std::move(remove),
                                                      .foreground = [] { return VThemeX::v().danger; }});
                removeButton->setObjectName(QStringLiteral("remove-") + kind);
                slotColumn->addWidget(removeButton, 0, Qt::AlignLeft);
            } else if (_canEdit) {
                // The room of "Remove", so that the slots of a row stand level.
                auto *room = new QWidget;
                room->setFixedHeight(removeHeight);
                slotColumn->addWidget(room);
            }
            flow->addWidget(slot);
        }
        cardColumn->addWidget(slots);
        rows->addWidget(card);
    }
    column->addWidget(_content);
}

// The key is taken by value: the button whose handler passed it may be deleted by a rebuild while
// the coroutine waits.
QCoro::Task<> SystemPhotos::upload(QString kind) {
    QPointer<SystemPhotos> self(this);
    QStringList any;
    const std::optional<PickedFile> file = co_await FilePicker::pick(std::move(any), 0, true);
    // The widget can be destroyed while the file picker is open, so self is tested before any
    // member is used. A cancelled choice and an empty file end here without a message.
    if (!self || !file || file->bytes.isEmpty()) co_return;
    const ShrunkPhoto photo = shrinkPhoto(file->bytes);
    if (!photo.decoded) {
        // A file that is no photo would print as a broken image on every quote.
        const S s = StringsX::s(this);
        showVToast(this, s.t(QStringLiteral("Fotoja nuk u lexua."), QStringLiteral("The photo could not be read."),
                             QStringLiteral("Fotografija nije pročitana."), QStringLiteral("Das Foto konnte nicht gelesen werden."),
                             QStringLiteral("Impossibile leggere la foto."), QStringLiteral("La photo n'a pas pu être lue.")),
                   true);
        co_return;
    }
    // What is stored is the result of shrinkPhoto with its own mime type, not the file as picked.
    co_await _assets.save(std::move(kind), photo.bytes, photo.mime);
}

// Takes the key by value for the same reason as upload.
QCoro::Task<> SystemPhotos::remove(QString kind) { co_await _assets.remove(std::move(kind)); }

} // namespace tesmaro
