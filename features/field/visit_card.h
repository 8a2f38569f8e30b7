#pragma once

#include "engine/format_error.h"
#include "shared/v_abstract_button.h"
#include "shared/v_color_ref.h"

#include <QHash>
#include <QString>

#include <functional>
#include <utility>

class QHBoxLayout;

namespace tesmaro {

class S;
class VButton;
class VChip;
class VLabel;

// The card of one visit in the agenda: start and end time, a stripe by kind, kind and customer
// with the status chip, address, phone and who goes, the notes, and Start or Finish on the right.
// A row read again (the visit changed elsewhere) is shown in place.
class VisitCard : public VAbstractButton {
    Q_OBJECT
public:
    // `onStatus` is given the visit as the card shows it and the new status ("in_progress" or
    // "done"); none: no buttons.
    using OnStatus = std::function<void(const Json &row, QString status)>;

    VisitCard(const S &s, Json row, const QHash<QString, QString> &names, OnStatus onStatus, QWidget *parent = nullptr);

    // Shows the visit as `row` has it now, in place: texts, chip, and Start or Finish as its
    // status asks (a button is made or dropped only when that changes).
    void setRow(const S &s, Json row);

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
    // The status chip's ink and ground (Planned's for one not known).
    [[nodiscard]] static std::pair<VColorRef, VColorRef> statusColors(const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showRow(const S &s);
    void showAction(const S &s, const QString &status);

    Json _row;
    QHash<QString, QString> _names;
    OnStatus _onStatus;
    QString _title;
    QString _details;
    QString _time;
    bool _installation = false;
    QString _actionStatus; // the status the button sets ("" for none)
    VLabel *_startLabel = nullptr;
    VLabel *_endLabel = nullptr;
    QWidget *_stripe = nullptr;
    VLabel *_titleLabel = nullptr;
    VChip *_chip = nullptr;
    VLabel *_detailsLabel = nullptr;
    VLabel *_notesLabel = nullptr;
    QHBoxLayout *_line = nullptr;
    VButton *_action = nullptr;
};

} // namespace tesmaro
