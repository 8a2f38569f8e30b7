#pragma once

#include "l10n/lang.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace tesmaro {

class StringsScope;
class VButton;

// The customer portal of a quote link, under a bar that leads back to what the program showed
// before ("Back to Tesmaro"). It keeps a language of its own, the quote's or the one the reader
// picks, so that opening a customer's quote beside the user's work leaves the user's language
// alone; `onLang`, when given, hears each pick too.
class LinkedPortal : public QWidget {
    Q_OBJECT
public:
    LinkedPortal(QString token, Lang lang, std::function<void()> onBack, std::function<void(Lang)> onLang = {},
                 QWidget *parent = nullptr);

    [[nodiscard]] const QString &token() const { return _token; }
    [[nodiscard]] Lang lang() const;
    [[nodiscard]] VButton *back() const { return _back; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _token;
    StringsScope *_scope;
    VButton *_back;
};

} // namespace tesmaro
