#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace tesmaro {

// What every Loader shares, whatever it loads: the three faces (spinner, error line with a
// retry, the built view), the counter that tells the current load from superseded ones, the
// first load on first display and the identity key. Loader<T> adds the load and the builder.
class LoaderBase : public QWidget {
    Q_OBJECT
public:
    enum class Face { spinner, error, view };

    static constexpr int kSpinnerSize = 18;
    static constexpr double kSpinnerStroke = 1.5;
    static constexpr int kErrorTextWidth = 440; // a longer line wraps

    [[nodiscard]] Face face() const { return _face; }
    // The error line on screen (empty unless the face is the error).
    [[nodiscard]] QString errorLine() const { return _errorLine; }
    // The view built for the value on screen, or nullptr.
    [[nodiscard]] QWidget *view() const { return _view; }
    [[nodiscard]] const QVariant &key() const { return _key; }
    // Whether a load is running whose result will be shown.
    [[nodiscard]] bool loading() const { return _running; }

    // Starts the load again; what is on screen stays until it ends.
    void reload();
    // A new key throws the state away and loads afresh, with the spinner meanwhile; the same
    // key changes nothing.
    void setKey(const QVariant &key);

    // The text up to the first line break.
    [[nodiscard]] static QString firstLine(const QString &text);

protected:
    explicit LoaderBase(QVariant key, QWidget *parent);

    // Starts load number `generation`; the subclass reports its end through the finish calls.
    virtual void startLoad(quint64 generation) = 0;
    // Drops the value kept for the view.
    virtual void discardValue() = 0;

    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == _generation; }
    void finishWithView(quint64 generation, QWidget *view);
    void finishWithError(quint64 generation, const QString &text);
    void finishWithNone(quint64 generation);
    // Replaces the view on screen (a new builder for the same value).
    void replaceView(QWidget *view);

    void showEvent(QShowEvent *event) override;

private:
    void begin();
    void showFace(Face face, QWidget *widget);
    [[nodiscard]] QWidget *makeSpinner();
    [[nodiscard]] QWidget *makeError(const QString &line);

    QVariant _key;
    quint64 _generation = 0;
    bool _started = false;
    bool _running = false;
    Face _face = Face::spinner;
    QString _errorLine;
    QPointer<QWidget> _shown; // the widget of the face on screen
    QPointer<QWidget> _view;
};

} // namespace tesmaro
