/*
 * Lets the user type a unit price and answers it as a PriceChoice. PriceSet::fromText is the one
 * judge of the text: refresh() asks it after each change to update the lines below and the "Save"
 * handler, and submit() asks it again before popping the dialog. The "Save" button is made outside
 * the body and must be handed over with setSave() before the dialog opens. The button back to the
 * catalogue price skips the input and pops priceReset.
 */
#include "shared/show_price_dialog.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "shared/navigator.h"
#include "shared/price_deviation.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"

#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kInputWidth = 220;

// Judges one character at a time, so a minus sign or a letter is refused, while a text such as
// "1,,2" passes here and is left to PriceSet::fromText.
bool amountCharacter(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u','; }

// The input and the two lines under it, read again after every keystroke; "Save" follows.
class PriceBody final : public QWidget {
public:
    PriceBody(const S &s, std::optional<double> cataloguePrice, int qty, double current)
        : _s(s), _cataloguePrice(cataloguePrice), _qty(qty) {
        setObjectName(QStringLiteral("priceDialog"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        _input = new VTextInput({.text = PriceSet::inputText(current),
                                 .suffix = QStringLiteral("€"),
                                 .style = VText::numM,
                                 .accepts = amountCharacter,
                                 .inputHints = Qt::ImhFormattedNumbersOnly,
                                 .onChanged = [this](const QString &) { refresh(); },
                                 .onSubmit = [this] { submit(); }});
        _input->setObjectName(QStringLiteral("priceInput"));
        _input->setFixedWidth(kInputWidth);
        column->addWidget(_input);
        _info = new VLabel(QString(), VText::bodyS, &VColors::textMuted);
        _info->setObjectName(QStringLiteral("priceInfo"));
        column->addWidget(_info);
        _deviation = new VLabel(QString(), VText::numS, &VColors::success);
        _deviation->setObjectName(QStringLiteral("priceDeviation"));
        column->addWidget(_deviation);
    }

    [[nodiscard]] VTextInput *input() const { return _input; }
    // Also does the first refresh(): the constructor leaves both labels empty and visible, and
    // until this call "Save" has no handler.
    void setSave(VButton *save) {
        _save = save;
        refresh();
    }

    // Enter does what "Save" does, and nothing while the text is no amount.
    void submit() {
        // Wrapped in PriceChoice because showVDialog<PriceChoice> matches the exact type; a bare
        // PriceSet would be dropped and answered as none.
        if (const std::optional<PriceSet> price = PriceSet::fromText(_input->text())) {
            popVDialog(this, PriceChoice(*price));
        }
    }

private:
    // Derives everything from the current text and keeps no parsed price between calls, so the
    // lines and the button cannot disagree about the amount.
    void refresh() {
        const std::optional<PriceSet> price = PriceSet::fromText(_input->text());
        QStringList parts;
        if (_cataloguePrice.has_value()) {
            parts << _s.t(QStringLiteral("Sipas katalogut"), QStringLiteral("Catalogue price"),
                          QStringLiteral("Po katalogu"), QStringLiteral("Laut Katalog")) +
                         QStringLiteral(": ") + euro(*_cataloguePrice);
        }
        // The total appears only for several pieces and a readable price. With a catalogue price
        // of 100, a quantity of 3 and 90 typed, the line holds the catalogue price, then 3 × 90 =
        // 270, each amount formatted by euro(). With a quantity of 1 only the catalogue part
        // remains, and with neither part the label is hidden.
        if (_qty > 1 && price.has_value()) {
            parts << QString::number(_qty) + QStringLiteral(" × ") + euro(price->price()) + QStringLiteral(" = ") +
                         euro(price->price() * _qty);
        }
        _info->setText(parts.join(QStringLiteral(" · ")));
        _info->setVisible(!parts.isEmpty());

        // Without a readable price, or when PriceDeviation::of gives nothing, the label is hidden;
        // its old text and colour stay but are replaced the next time there is a deviation.
        const std::optional<PriceDeviation> deviation =
            price.has_value() ? PriceDeviation::of(price->price(), _cataloguePrice) : std::nullopt;
        _deviation->setVisible(deviation.has_value());
        if (deviation.has_value()) {
            _deviation->setText(deviation->text);
            _deviation->setColor(deviation->atOrAbove ? &VColors::success : &VColors::warning);
        }
        if (_save != nullptr) {
            // An unreadable text takes the handler away, so a press cannot submit. The lambda is
            // turned into a std::function explicitly because a capturing lambda and nullptr have
            // no common type for the conditional.
            _save->setOnPressed(price.has_value() ? std::function<void()>([this] { submit(); }) : nullptr);
        }
    }

    // A copy, since refresh() still words the info line on keystrokes long after showPriceDialog
    // and its local S are gone.
    S _s;
    std::optional<double> _cataloguePrice;
    int _qty;
    VTextInput *_input;
    VLabel *_info;
    VLabel *_deviation;
    // Null until setSave(). The button goes to the dialog as an action and is not a child of this
    // body, so the pointer clears itself if the button is destroyed first.
    QPointer<VButton> _save;
};

} // namespace

QCoro::Task<std::optional<PriceChoice>> showPriceDialog(const QWidget *context, std::optional<double> cataloguePrice,
                                                        bool overridden, int qty, double current) {
    const S s = stringsOf(context);
    auto *body = new PriceBody(s, cataloguePrice, qty, current);
    // Without a navigator showVDialog deletes the body before it returns; the guard then is null
    // and the focus step is skipped.
    QPointer<PriceBody> guard(body);

    std::vector<QWidget *> actions;
    if (overridden) {
        auto *reset = new VButton({.label = s.t(QStringLiteral("Kthe çmimin e katalogut"),
                                                QStringLiteral("Back to catalogue price"),
                                                QStringLiteral("Vrati cenu iz kataloga"), QStringLiteral("Katalogpreis")),
                                   .kind = VButtonKind::ghost});
        reset->setObjectName(QStringLiteral("backToCatalogue"));
        // Pops through the button itself, which lies in the same dialog, and wraps priceReset in
        // PriceChoice for the same exact match of types as in submit().
        reset->setOnPressed([reset] { popVDialog(reset, PriceChoice(priceReset)); });
        actions.push_back(reset);
    }
    auto *cancel = new VButton({.label = s.cancel(), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setOnPressed([cancel] { Navigator::dismiss(cancel); });
    actions.push_back(cancel);
    auto *save = new VButton({.label = s.save(), .kind = VButtonKind::accent});
    save->setObjectName(QStringLiteral("save"));
    actions.push_back(save);
    // Needs the finished button, and has to come before the dialog opens so that the first thing
    // shown already fits the current price.
    body->setSave(save);

    const QString title = s.t(QStringLiteral("Çmimi për copë"), QStringLiteral("Price per piece"),
                              QStringLiteral("Cena po komadu"), QStringLiteral("Preis pro Stück"));
    auto answer = showVDialog<PriceChoice>(context, body, title, std::move(actions));
    if (guard) {
        guard->input()->focusInput(true);
    }
    return answer;
}

} // namespace tesmaro
