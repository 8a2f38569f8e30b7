#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tesmaro {

// A person's or company's initials on a tinted square; the colour follows the text, the same in
// every run (FNV-1a over the UTF-8 of the trimmed text).
class AdminAvatar : public QWidget {
    Q_OBJECT
public:
    AdminAvatar(QString text, int size, QWidget *parent = nullptr);

    [[nodiscard]] static QString initials(const QString &text);
    [[nodiscard]] static quint32 hash(const QString &text);
    [[nodiscard]] static QColor colour(const QString &text);
    [[nodiscard]] QString shownInitials() const { return initials(_text); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    int _size;
};

} // namespace tesmaro
