#pragma once

#include "features/portal/portal_data.h"
#include "features/portal/portal_page_state.h"
#include "l10n/lang.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace tesmaro {

class CountingText;
class VScrollArea;

// The customer portal of one quote, reached by its public token without signing in: the
// company, the quote's figures, every position drawn and described, the totals, the terms and
// the contact data, and the customer's actions on it: the document, declining with a reason and
// accepting with name and signature. It builds itself from its state on every change, on a
// change of language (keeping its state: the quote is not loaded again) and when the window
// crosses the narrow width.
class PortalPage : public QWidget {
    Q_OBJECT
public:
    // The portal's outside steps; tests put stand-ins here.
    struct Services {
        std::function<QCoro::Task<QByteArray>(std::shared_ptr<const PortalData>)> document;
        std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString name)> save;

        [[nodiscard]] static Services real();
    };

    static constexpr int kNarrowBelow = 720;
    static constexpr int kContentWidth = 920;

    PortalPage(QString token, Lang lang, std::function<void(Lang)> onLang, Services services = Services::real(),
               QWidget *parent = nullptr);

    [[nodiscard]] PortalPageState *state() const { return _state; }
    // The window is narrower than 720.
    [[nodiscard]] bool narrow() const;

    // The actions, as their buttons start them.
    QCoro::Task<> decline();
    QCoro::Task<> accept();
    QCoro::Task<> pdf();
    QCoro::Task<> pickLanguage();

    // The rebuilds so far, for tests that a change of language keeps the state.
    [[nodiscard]] int builds() const { return _builds; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    [[nodiscard]] QWidget *portalView(const PortalData &data);
    [[nodiscard]] QWidget *topBar(const PortalData &data);
    [[nodiscard]] QWidget *body(const PortalData &data);
    [[nodiscard]] QWidget *actionBar(const PortalData &data);
    [[nodiscard]] QWidget *hero(const PortalData &data);
    [[nodiscard]] QWidget *totals(const PortalData &data);
    [[nodiscard]] QWidget *contact(const PortalData &data);

    QString _token;
    std::function<void(Lang)> _onLang;
    Services _services;
    PortalPageState *_state;
    QVBoxLayout *_layout;
    QPointer<QWidget> _view;
    QPointer<VScrollArea> _scroll;
    bool _loadStarted = false;
    bool _cardsDrawn = false;
    std::optional<bool> _builtNarrow;
    std::optional<double> _shownTotal;
    int _builds = 0;
};

} // namespace tesmaro
