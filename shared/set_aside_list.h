#pragma once

#include "engine/json.h"
#include "l10n/s.h"

#include <QString>
#include <QWidget>

#include <map>

class QVBoxLayout;

namespace tesmaro {

class VButton;
class VLabel;

// What this computer could not save, as the user sees it: one row per set-aside group of the
// signed-in user (which quote, what change, why it was refused) with "Try again" and
// "Discard". It mirrors the offline layer: a group that leaves it (sent or discarded) leaves the
// list; the other rows stay as they are.
class SetAsideList : public QWidget {
    Q_OBJECT
public:
    explicit SetAsideList(QWidget *parent = nullptr);

    // The group keys shown, in order.
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] VButton *retryButton(const QString &key) const;
    [[nodiscard]] VButton *discardButton(const QString &key) const;
    // The row's sentence as shown.
    [[nodiscard]] QString text(const QString &key) const;
    // Why the backend refused a group, in the user's words where its code says it (what was
    // deleted meanwhile, not allowed, a value not taken, …), else the server's own text.
    [[nodiscard]] static QString reasonOf(const S &s, const Json &group);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        QWidget *widget = nullptr;
        VLabel *text = nullptr;
        VButton *retry = nullptr;
        VButton *discard = nullptr;
    };
    void refresh();
    void decide(const QString &key, bool retry);
    // Looks up how the user's copy names the quote (number and title) and shows it.
    void nameQuote(const QString &quoteId);
    friend struct SetAsideNaming;

    QVBoxLayout *_rows = nullptr;
    VLabel *_empty = nullptr;
    std::map<QString, Row> _shown;
    QStringList _order;
    // How the user's copy names a quote, once read; worded in the screen's language when shown.
    struct QuoteName {
        QString number;  // as stored: the placeholder of a draft not numbered yet
        QString title;
    };
    // Quote id → its number and title from the user's copy.
    std::map<QString, QuoteName> _quoteNames;
};

} // namespace tesmaro
