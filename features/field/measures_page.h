#pragma once

#include "data/catalog/catalog.h"
#include "data/repo.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class MeasureCard;
class S;
class VButton;
class VIconButton;

// The site measurements of the company. The office view lists every measurement sent to the
// office and makes or opens its quote; the field view lists the measurements made by or given
// to the signed-in user (the visits the office planned for them too) and starts new ones. Both
// open a measurement in the editor.
class MeasuresPage : public QWidget {
    Q_OBJECT
public:
    struct Config {
        Repo repo;
        bool office = true;
        // The office's role makes quotes: a sent measurement offers "Create quote".
        bool makesQuotes = true;
        std::function<void(QString)> onOpenQuote = {}; // none: "Open quote" does nothing
        // The catalogue a quote is priced with; none: the current one when the quote is made.
        std::function<std::shared_ptr<const Catalog>()> catalog = {};
    };

    static constexpr const char *kSelect =
        "id, status, address, notes, measurements, contact_name, contact_phone, sent_at, quote_id, created_by, "
        "assignees, created_at, starts_at, ends_at";

    explicit MeasuresPage(Config config, QWidget *parent = nullptr);

    enum class Face { loading, error, list };
    [[nodiscard]] Face face() const { return _face; }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] std::vector<MeasureCard *> cards() const;
    [[nodiscard]] const std::optional<std::vector<Json>> &rows() const { return _rows; }

    // Loads the rows again; what is shown stays until the load ends. The reload button and F5 or
    // Ctrl+R do it too.
    void reload();
    [[nodiscard]] VIconButton *reloadButton() const { return _reloadButton; }
    // Opens the row in the editor (none: a new measurement) and reloads when it saved.
    QCoro::Task<> open(std::optional<Json> row);
    // The office's Create quote for the row.
    QCoro::Task<> toQuote(Json row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The texts follow a change of language in place of the scope above.
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> load();
    void showRows();
    void showError();
    void setBusy(bool busy);
    void placeNewButton();
    void retextReload(const S &s);

    Config _config;
    Face _face = Face::loading;
    bool _busy = false;
    bool _started = false;
    quint64 _generation = 0;
    std::optional<std::vector<Json>> _rows;
    QWidget *_progress;
    QVBoxLayout *_column;
    QPointer<QWidget> _body;
    std::vector<QPointer<MeasureCard>> _cards;
    std::map<QString, QString> _quoteIds; // measurement → the id its quote is made under
    VButton *_newButton = nullptr;
    VIconButton *_reloadButton = nullptr;
};

} // namespace tesmaro
