#pragma once

#include "l10n/lang.h"
#include "shared/v_icon.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QVBoxLayout;

namespace tesmaro {

class VLabel;
class VTextButton;
template <typename T>
class VSegmented;

// What a launch shows in place of every screen when it cannot go on as usual: a round warning
// mark, a heading and a line centred in the window, and the notice's own choices under them.
// The texts are set anew when shown and on a change of language.
class StartNotice : public QWidget {
    Q_OBJECT
protected:
    static constexpr int kMargin = 24; // from the window's edges, where the texts wrap on a narrow one

    // How the heading and the line take their width.
    enum class TextBox {
        column, // as wide as the column, their lines wrapped at the text width and centred
        fitted, // at most the text width, centred in the column
    };

    // `name` leads the object names: <name>Notice, <name>Heading, <name>Line. The texts wrap
    // at `textWidth`; a narrow window wraps them sooner.
    StartNotice(const QString &name, VIcon mark, int textWidth, TextBox box, QWidget *parent = nullptr);

    // Sets the texts in the language of the screen.
    virtual void refresh() = 0;

    [[nodiscard]] VLabel *heading() const { return _heading; }
    [[nodiscard]] VLabel *line() const { return _line; }
    // The column under the line, for the choices.
    [[nodiscard]] QVBoxLayout *column() const { return _column; }

    // A "Sign out" choice (its label is the notice's to set): the sign-out runs on its own, and a
    // failure of it leaves the notice as it is.
    [[nodiscard]] static VTextButton *signOutButton(std::function<QCoro::Task<>()> onSignOut, std::function<QColor()> foreground);
    // Adds the interface languages under the choices, for whoever does not read the one shown;
    // `onLang` gets the one picked.
    VSegmented<Lang> *addLanguageSwitch(const QString &objectName, Lang lang, std::function<void(Lang)> onLang);

    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    VLabel *_heading;
    VLabel *_line;
    QVBoxLayout *_column;
};

} // namespace tesmaro
