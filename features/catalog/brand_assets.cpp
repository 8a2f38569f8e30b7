/*
 * Shows one card each for the logo, the signature and the stamp, and lets users with edit rights
 * replace or delete the stored image. The first show starts the load; from then on each change in
 * AssetUploads calls rebuild(), which throws the cards away and makes them anew from images() and
 * busy(). A picked file goes through check() and store(), a drawn signature straight to store(),
 * and both end in AssetUploads::save(). Since cards are replaced while coroutines wait, the
 * handlers and coroutines hold a guarded pointer to the page widget and keep their own copy of the
 * kind.
 */
#include "features/catalog/brand_assets.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/catalog/signature_dialog.h"
#include "l10n/strings_scope.h"
#include "shared/file_picker.h"
#include "shared/show_v_toast.h"
#include "shared/shrink_photo.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_spinner.h"
#include "shared/v_wrap_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kBrandMargin = 10;

// The white preview of a card: a spinner, the image fitted inside a margin, or the icon.
class BrandPreview final : public QWidget {
public:
    BrandPreview(QImage image, VIcon icon, bool waiting) : _image(std::move(image)), _icon(std::move(icon)), _waiting(waiting) {
        setFixedHeight(BrandAssets::kPreviewHeight);
        // _waiting is set only in the constructor: a card that stops waiting gets a new preview
        // from rebuild().
        if (_waiting) VSpinner::keepTurning(this, [this] { return _waiting; });
    }
    // False while waiting even if an image is held, which matches paintEvent(), where the spinner
    // comes before the image.
    [[nodiscard]] bool showsImage() const { return !_waiting && !_image.isNull(); }
    [[nodiscard]] bool waiting() const { return _waiting; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), 8, Qt::white, p.line, 1);
        if (_waiting) {
            VSpinner::paint(painter, QRectF(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18), 1.5, QColor(0x9A, 0x96, 0x8C));
        } else if (!_image.isNull()) {
            const QRectF room = QRectF(rect()).adjusted(kBrandMargin, kBrandMargin, -kBrandMargin, -kBrandMargin);
            QSizeF size = _image.size();
            // Fits the image to the tighter side and also enlarges small ones: 400 × 100 in a room
            // of 180 × 90 becomes 180 × 45, which the target then centres with equal space above
            // and below.
            size.scale(room.size(), Qt::KeepAspectRatio);
            const QRectF target(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2, size.width(),
                                size.height());
            painter.drawImage(target, _image);
        } else {
            _icon.paint(painter, QRectF(rect()), 32, QColor(0xC9, 0xC4, 0xB8));
        }
    }

private:
    QImage _image;
    VIcon _icon;
    bool _waiting;
};

// The kind is the key of the stored image and the ending of the card's object names. Titles and
// hints hold Albanian, English and Serbian, in the order brandT() passes them on. The icon is only
// the inner SVG markup, without an enclosing svg element.
struct BrandCard {
    const char *kind;
    const char *title[3];
    const char *hint[3];
    const char *icon;
};

// The cards appear in this order. The kind "signature" is also spelled out in rebuild(), for the
// draw button, and in draw(), so a change here has to be made there too.
const BrandCard kBrandCards[] = {
    {"logo",
     {"Logoja", "Logo", "Logo"},
     {"Del lart në çdo ofertë dhe faturë.", "Shown at the top of every quote and invoice.",
      "Prikazuje se na vrhu svake ponude i fakture."},
     R"(<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="9" cy="10" r="2"/><path d="M21 17l-5-5-9 8"/>)"},
    {"signature",
     {"Nënshkrimi", "Signature", "Potpis"},
     {"Ngarkoni një foto ose vizatojeni këtu.", "Upload a photo or draw it here.", "Otpremite sliku ili ga nacrtajte ovde."},
     R"(<path d="M4 20h4L19 9l-4-4L4 16v4z"/><path d="M13.5 6.5l4 4"/>)"},
    {"stamp",
     {"Vula", "Stamp", "Pečat"},
     {"PNG me sfond të tejdukshëm duket më së miri.", "A PNG with a transparent background looks best.",
      "PNG sa providnom pozadinom izgleda najbolje."},
     R"(<circle cx="12" cy="10" r="6"/><path d="M9 10l2 2 4-4"/><path d="M8.5 15.5 7 22l5-3 5 3-1.5-6.5"/>)"},
};

// The words contain letters outside ASCII, so they are read as UTF-8.
QString brandT(const S &s, const char *const words[3]) {
    return s.t(QString::fromUtf8(words[0]), QString::fromUtf8(words[1]), QString::fromUtf8(words[2]));
}

QString brandTooLarge(const S &s) {
    return s.t(QStringLiteral("Fotoja është shumë e madhe (më së shumti 500 KB)."),
               QStringLiteral("The image is too large (500 KB at most)."), QStringLiteral("Slika je prevelika (najviše 500 KB)."));
}

} // namespace

// The callback uses _flow, which exists only after the constructor's body has run; that holds
// because AssetUploads does not call it before start(). The false makes a failed load count as no
// images, so the spinners give way to icons instead of turning on.
BrandAssets::BrandAssets(Repo repo, bool canEdit, QWidget *parent)
    : QWidget(parent), _canEdit(canEdit), _assets(std::move(repo), this, [this] { rebuild(); }, false) {
    setObjectName(QStringLiteral("brandAssets"));
    _flow = new VWrapLayout(kGap, kGap, VWrapLayout::Alignment::start, this);
    _flow->setContentsMargins(0, 0, 0, 0);
}

// Runs on every show, but start() acts only on the first, so hiding and showing the widget again
// does not reload.
void BrandAssets::showEvent(QShowEvent *event) {
    _assets.start();
    QWidget::showEvent(event);
}

// Returns either a mime type with an empty error or no mime type with the text to show. The type
// comes from the file's header, not from its name. The size limit is tested before imageDecodes(),
// so an image with too many pixels is turned away without being decoded here; a side of exactly
// kMaxSide still passes.
BrandAssets::Checked BrandAssets::check(const QByteArray &bytes, const S &s) {
    const QString notImage = s.t(QStringLiteral("Skedari nuk është imazh PNG ose JPEG."),
                                 QStringLiteral("The file is not a PNG or JPEG image."),
                                 QStringLiteral("Fajl nije PNG ili JPEG slika."), QStringLiteral("Die Datei ist kein PNG- oder JPEG-Bild."),
                                 QStringLiteral("Il file non è un'immagine PNG o JPEG."),
                                 QStringLiteral("Le fichier n'est pas une image PNG ou JPEG."));
    const auto header = imageHeaderOf(bytes);
    if (!header || (header->format != QLatin1String("png") && header->format != QLatin1String("jpeg"))) {
        return {std::nullopt, notImage};
    }
    if (!header->size.isValid() || header->size.width() > kMaxSide || header->size.height() > kMaxSide) {
        return {std::nullopt, s.t(QStringLiteral("Imazhi ka shumë piksela (më së shumti 6000 × 6000)."),
                                  QStringLiteral("The image has too many pixels (6000 × 6000 at most)."),
                                  QStringLiteral("Slika ima previše piksela (najviše 6000 × 6000)."),
                                  QStringLiteral("Das Bild hat zu viele Pixel (höchstens 6000 × 6000)."),
                                  QStringLiteral("L'immagine ha troppi pixel (al massimo 6000 × 6000)."),
                                  QStringLiteral("L'image a trop de pixels (6000 × 6000 au plus)."))};
    }
    // A readable header does not prove that the rest is intact, so a damaged file ends with the
    // same message as a wrong format.
    if (!imageDecodes(bytes)) return {std::nullopt, notImage};
    return {header->format == QLatin1String("png") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"), QString()};
}

void BrandAssets::rebuild() {
    while (QLayoutItem *item = _flow->takeAt(0)) {
        // Deleted later, not at once: pressing Delete runs remove() and setBusy() straight into
        // this method, while the pressed button is still inside its own handler.
        if (QWidget *w = item->widget()) w->deleteLater();
        // takeAt() hands the layout item to the caller, and deleting it does not delete its
        // widget.
        delete item;
    }
    const S s = StringsX::s(this);
    QPointer<BrandAssets> self(this);
    for (const BrandCard &card : kBrandCards) {
        const QString kind = QString::fromLatin1(card.kind);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("card-") + kind);
        box->setFixedWidth(kCardWidth);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new VLabel(brandT(s, card.title).toUpper(), VText::overline, &VColors::textMuted));
        // Before the first load ends every card waits; after that only the busy one does, so
        // deleting the stamp leaves the logo visible.
        auto *preview = new BrandPreview(_assets.image(kind), VIcon(QString::fromUtf8(card.icon)), !images() || busy(kind));
        preview->setObjectName(QStringLiteral("preview-") + kind);
        column->addWidget(preview);
        auto *hint = new VLabel(brandT(s, card.hint), VText::bodyS, &VColors::textMuted);
        // Two lines for every hint, so that the cards of a row stand level.
        hint->setMinimumHeight(static_cast<int>(2 * VText::bodyS.lineHeightPx()));
        column->addWidget(hint);
        if (_canEdit) {
            auto *buttons = new QWidget;
            auto *row = new QHBoxLayout(buttons);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            auto *upload = new VButton({.label = s.t(QStringLiteral("Ngarko"), QStringLiteral("Upload"), QStringLiteral("Otpremi")),
                                        .onPressed = [self, kind] { if (self) self->upload(kind); },
                                        .kind = VButtonKind::secondary,
                                        .icon = VIcon(QStringLiteral(R"(<path d="M12 15V4"/><path d="M7 9l5-5 5 5"/><path d="M5 19h14"/>)"))});
            upload->setObjectName(QStringLiteral("upload-") + kind);
            row->addWidget(upload);
            if (kind == QLatin1String("signature")) {
                auto *drawButton = new VButton({.label = s.t(QStringLiteral("Vizato"), QStringLiteral("Draw"), QStringLiteral("Nacrtaj")),
                                                .onPressed = [self] { if (self) self->draw(); },
                                                .kind = VButtonKind::secondary,
                                                .icon = VIcon(QString::fromUtf8(card.icon))});
                drawButton->setObjectName(QStringLiteral("draw"));
                row->addWidget(drawButton);
            }
            // Depends on the stored entry and not on the preview, so bytes that do not decode into
            // an image can still be deleted.
            if (images() && images()->count(kind) > 0) {
                auto *remove = new VButton({.label = s.t(QStringLiteral("Fshi"), QStringLiteral("Delete"), QStringLiteral("Obriši")),
                                            .onPressed = [self, kind] { if (self) self->remove(kind); },
                                            .kind = VButtonKind::ghost});
                remove->setObjectName(QStringLiteral("delete-") + kind);
                row->addWidget(remove);
            }
            row->addStretch(1);
            column->addWidget(buttons);
        }
        _flow->addWidget(box);
    }
}

// The kind is taken by value because the button that passed it may be replaced while the file
// picker is open. Ends silently without a file or with an empty one; a file that is too large or
// fails check() gets a toast and nothing is stored.
QCoro::Task<> BrandAssets::upload(QString kind) {
    QPointer<BrandAssets> self(this);
    QStringList types{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
    const std::optional<PickedFile> file = co_await FilePicker::pick(std::move(types), kMaxBytes);
    if (!self || !file) co_return;
    const S s = StringsX::s(this);
    if (file->tooLarge) {
        showVToast(this, brandTooLarge(s), true);
        co_return;
    }
    if (file->bytes.isEmpty()) co_return;
    const Checked checked = check(file->bytes, s);
    if (!checked.mime) {
        showVToast(this, checked.error, true);
        co_return;
    }
    co_await store(kind, file->bytes, *checked.mime);
}

// The common end of upload() and draw(). The size is tested here as well because a drawing never
// passes the file picker's limit; exactly kMaxBytes is still accepted.
QCoro::Task<> BrandAssets::store(QString kind, QByteArray bytes, QString mime) {
    const S s = StringsX::s(this);
    if (bytes.size() > kMaxBytes) {
        showVToast(this, brandTooLarge(s), true);
        co_return;
    }
    co_await _assets.save(std::move(kind), std::move(bytes), std::move(mime));
}

QCoro::Task<> BrandAssets::remove(QString kind) { co_await _assets.remove(std::move(kind)); }

// Stores the drawing as the "signature" image, in place of an uploaded photo. It skips check() and
// names the type itself, as the dialog's result is taken to be PNG; without a result nothing
// changes.
QCoro::Task<> BrandAssets::draw() {
    QPointer<BrandAssets> self(this);
    const std::optional<QByteArray> png = co_await SignatureDialog::show(this);
    if (!self || !png) co_return;
    co_await store(QStringLiteral("signature"), *png, QStringLiteral("image/png"));
}

} // namespace tesmaro
