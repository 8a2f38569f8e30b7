#pragma once

#include "app/company.h"
#include "data/repo.h"
#include "features/quotes/editor/commit_text.h"
#include "features/quotes/editor/open_configurator.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class BusyControls;
class CountingText;
class MmField;
class PositionEditing;
class QuoteEditorPageState;
class QuoteSettings;
class ServicesBlock;
class Overline;
class VAbstractButton;
class VButton;
class VScrollArea;
class VToggleSwitch;

// The editor of one quote: header data, the banners of an online answer and of sketch readings
// waiting for review, the positions, the two quote texts, the services and the totals, with
// every action the user's role may take on it. A converted quote is read-only but for its design
// and documents; so is every quote for a role that reads quotes but changes none (production).
// The screen follows its state: what changed is shown again, while a text field or the discount
// being typed in stays as it is. Below 760 px of window width the layout is narrow.
class QuoteEditorPage : public QWidget {
    Q_OBJECT
public:
    struct Config {
        Repo repo;
        Company company;
        QString quoteId;
        std::function<void()> onBack = {};
        std::function<void(QString orderId)> onOrder = {};
        // Where new and changed positions are designed, and where sketch readings are reviewed.
        OpenConfigurator openConfigurator = tesmaro::openConfigurator;
        ReviewSketch reviewSketch = tesmaro::reviewSketch;
    };

    static constexpr int kNarrowWidth = 760;
    static constexpr int kWidePadding = 24;
    static constexpr int kNarrowPadding = 16;
    static constexpr int kTotalsWidth = 360;

    explicit QuoteEditorPage(Config config, QWidget *parent = nullptr);

    [[nodiscard]] QuoteEditorPageState *state() const { return _state; }
    [[nodiscard]] PositionEditing *positions() const { return _positions; }
    [[nodiscard]] QuoteSettings *settings() const { return _settings; }
    [[nodiscard]] bool narrow() const { return _narrow; }
    [[nodiscard]] CommitText *introField() const { return _intro; }
    [[nodiscard]] CommitText *notesField() const { return _notes; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // Shows the state: everything that changed since it was last shown.
    void follow(bool force = false);
    void showState(bool force);
    void showHeader();
    void showMessage();
    void buildUpper();
    void showUpper(bool force);
    // Puts `parts` into `holder` in place of what it held, each with the gaps given.
    void refill(QWidget *holder, std::vector<QWidget *> parts, int gapBefore = 0, int gapAfter = 0);
    // `action` runs on the control's press while not busy; `enabled`: whether it may at all.
    void bindBusy(VAbstractButton *control, std::function<void()> action, bool enabled);
    void keepScrolled(int value);
    void showTexts();
    void showServices();
    void buildTotals();
    void showTotals();
    [[nodiscard]] QWidget *headerFields();
    [[nodiscard]] QWidget *answerBanner();
    // Why the documents wait: the quote has no number yet (a draft made offline).
    [[nodiscard]] QWidget *numberNote();
    // "Quote" and, once loaded, its number.
    [[nodiscard]] QString headerTitle() const;
    // The backend has numbered the quote.
    [[nodiscard]] bool numbered() const;
    // The title and the document buttons follow the number, in place.
    void showNumber();
    // Without its number nothing leaves: says why and answers true.
    bool refuseUnnumbered();
    [[nodiscard]] QWidget *sketchBanner(const Json &read);
    [[nodiscard]] QWidget *positionsBox();
    [[nodiscard]] std::vector<QWidget *> headerActions();
    // A text field, kept while the user types in it even when the stored text changed.
    void placeText(QPointer<CommitText> &field, int slot, const QString &key, const QString &stored, const QString &label,
                   int lines, const char *column);
    // Nothing of the quote changes here: it was converted, or the role changes no quotes.
    [[nodiscard]] bool readOnly() const;
    [[nodiscard]] bool busy() const;
    [[nodiscard]] int padding() const { return _narrow ? kNarrowPadding : kWidePadding; }
    bool followWidth();

    // The documents, e-mail, customer link, hand-off and cost view of the quote.
    void _pdf(bool preview);
    void _sketches();
    void _email();
    void _toProduction();
    void _copyLink();
    void _showCost();
    // One coroutine per action; each leaves at once while the editor is busy, so the same send
    // or hand-off never runs twice at a time.
    QCoro::Task<> makePdf(bool preview);
    QCoro::Task<> makeSketches();
    // Makes a document off the interface thread while `button` turns: previews it, or with a
    // file name saves it.
    QCoro::Task<> makeDocument(std::function<QCoro::Task<QByteArray>()> build, QString button, QString saveAs);
    QCoro::Task<> sendEmail();
    QCoro::Task<> handOff();

    Config _config;
    QuoteEditorPageState *_state;
    PositionEditing *_positions;
    QuoteSettings *_settings;
    bool _built = false;
    bool _narrow = false;
    QString _upperKey;
    QString _headerKey;
    QString _fieldsKey;
    QString _numberKey;
    QString _answerKey;
    QString _sketchKey;
    QString _positionsKey;
    BusyControls *_controls;
    struct HeaderBound {
        VButton *button;
        std::function<void()> action;
        bool enabled;
    };
    std::vector<HeaderBound> _headerBound;  // the actions of the header being made

    QVBoxLayout *_column = nullptr;       // header, busy bar, body
    QPointer<QWidget> _header;
    QWidget *_busyBar = nullptr;
    QPointer<QWidget> _message;           // spinner or failed load
    VScrollArea *_scroll = nullptr;
    QVBoxLayout *_content = nullptr;      // upper part, texts, services, totals
    QPointer<QWidget> _upper;
    QWidget *_fieldsHolder = nullptr;
    QWidget *_numberHolder = nullptr;
    QWidget *_answerHolder = nullptr;
    QWidget *_sketchHolder = nullptr;
    QWidget *_positionsHolder = nullptr;
    Overline *_positionsHeading = nullptr;
    Overline *_textsHeading = nullptr;
    VButton *_photo = nullptr;
    VButton *_add = nullptr;
    VButton *_saveStandard = nullptr;
    QPointer<CommitText> _intro;
    QPointer<CommitText> _notes;
    QString _introKey;
    QString _notesKey;
    QString _introSaved; // typed text saved while its field kept the focus
    QString _notesSaved;
    bool _following = false;
    bool _followAgain = false;
    bool _followForced = false;
    bool _endsWithTexts = false; // without prices: a stretch after the texts, added once
    ServicesBlock *_services = nullptr;
    QWidget *_totals = nullptr;
    MmField *_discount = nullptr;
    VToggleSwitch *_vatSwitch = nullptr;
    CountingText *_total = nullptr;
    bool _totalOpen = false; // a tap on the total opens "Change the total"
    // The id of the production order this editor makes: every press sends the same one, so that a
    // press after one whose answer was lost opens the order that one made.
    QString _orderId;
};

} // namespace tesmaro
