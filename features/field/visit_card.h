#pragma once

#include "engine/format_error.h"
#include "shared/v_abstract_button.h"

#include <QHash>
#include <QString>

#include <functional>

namespace tesmaro {

class S;
class VButton;
class VChip;

// The card of one visit in the agenda: start and end time, a stripe by kind, kind and customer
// with the status chip, address, phone and who goes, the notes, and Start or Finish on the right.
class VisitCard : public VAbstractButton {
    Q_OBJECT
public:
    // `onStatus` is given the new status ("in_progress" or "done"); none: no buttons.
    VisitCard(const S &s, Json row, const QHash<QString, QString> &names, std::function<void(QString)> onStatus,
              QWidget *parent = nullptr);

    [[nodiscard]] const Json &row() const { return _row; }
    [[nodiscard]] const QString &title() const { return _title; }
    [[nodiscard]] const QString &details() const { return _details; }
    [[nodiscard]] const QString &timeText() const { return _time; }
    [[nodiscard]] QString chip() const;
    [[nodiscard]] VButton *action() const { return _action; }
    [[nodiscard]] bool installation() const { return _installation; }

    // The label of a kind ("" for one not known) and of a status (Planned for one not known).
    [[nodiscard]] static QString kindLabel(const S &s, const QString &kind);
    [[nodiscard]] static QString statusLabel(const S &s, const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Json _row;
    QString _title;
    QString _details;
    QString _time;
    bool _installation = false;
    VChip *_chip = nullptr;
    VButton *_action = nullptr;
};

} // namespace tesmaro
