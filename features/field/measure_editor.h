#pragma once

#include "data/repo.h"
#include "features/field/measure_line.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class MeasureLineCard;
class Overline;
class VIconButton;
class VButton;
class VLabel;
class VTextInput;

// The full screen in which a site measurement is recorded: the customer, one card per measured
// opening, the notes for the office, and Save or Send to office. It writes one `visits` row: a
// new measurement under an id made once when the editor opens (so a repeated Save after a lost
// answer cannot make a second row), an existing draft only while it is still unsent. Read-only
// for the office and for a measurement already sent.
class MeasureEditor : public QWidget {
    Q_OBJECT
public:
    struct Config {
        Repo repo;
        std::optional<Json> visit; // the row as the list loaded it; none for a new measurement
        bool readOnly = false;
        // Closes the editor: true after a successful save, false from the back button.
        std::function<void(bool)> onClose;
    };

    // The notes for the office start two lines tall and grow to six.
    static constexpr int kNotesMinRows = 2;
    static constexpr int kNotesMaxRows = 6;

    explicit MeasureEditor(Config config, QWidget *parent = nullptr);
    ~MeasureEditor() override;

    [[nodiscard]] const std::vector<MeasureLine> &lines() const { return _lines; }
    [[nodiscard]] bool readOnly() const { return _readOnly; }
    // A save runs: the body takes no presses and no keys, and the back arrow and Escape wait.
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] const QString &visitId() const { return _id; }
    [[nodiscard]] std::vector<MeasureLineCard *> cards() const;

    // Save (send false) and Send to office (send true).
    QCoro::Task<> save(bool send);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Built when first shown, inside the strings of the screen it is shown in.
    void showEvent(QShowEvent *event) override;
    // A change of language while it is open: every text anew, in place.
    void changeEvent(QEvent *event) override;
    // While busy, the keys and input of its fields and presses on its body.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void retext();
    void rebuildCards();
    void refresh();
    void setBusy(bool busy);
    [[nodiscard]] Json values(bool send, const QString &now) const;
    // Writes the row: a new one on its id, a draft (or a new one tried before) only while unsent;
    // raises NoRowError when the row was sent meanwhile.
    static QCoro::Task<> write(Repo repo, QString id, Json row, bool isNew, bool retry);
    // The row was sent meanwhile from elsewhere: show it as it is stored now, read-only.
    QCoro::Task<> reopenReadOnly();

    Config _config;
    QString _id;
    bool _isNew;
    bool _readOnly;
    bool _busy = false;
    std::optional<QString> _firstSave; // when the first save was tried: the row's start
    std::vector<MeasureLine> _lines;
    QWidget *_body = nullptr;
    QPointer<QWidget> _content; // the scrolling body: fields and cards
    VLabel *_title = nullptr;
    QPointer<VIconButton> _back;
    Overline *_customerTitle = nullptr;
    VLabel *_sizesTitle = nullptr;
    QVBoxLayout *_cardColumn = nullptr;
    std::vector<QPointer<MeasureLineCard>> _cards;
    VTextInput *_name = nullptr;
    VTextInput *_phone = nullptr;
    VTextInput *_address = nullptr;
    VTextInput *_notes = nullptr;
    QWidget *_addSize = nullptr;
    QWidget *_bottomBar = nullptr;
    VButton *_save = nullptr;
    VButton *_send = nullptr;
};

// Opens the editor over the whole window and answers true once it saved.
QCoro::Task<bool> openMeasureEditor(QWidget *context, Repo repo, std::optional<Json> visit, bool readOnly);

} // namespace tesmaro
