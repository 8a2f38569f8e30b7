#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace tesmaro {

// A number input for measures, amounts and counts. Only digits, "." and "," can be typed or
// pasted. The typed text is committed on Enter and whenever the field loses focus: a comma
// counts as the decimal point, a text that is no number brings back the last value, and the
// number is clamped to the range and rounded to the field's decimals; the owner hears of it
// only when it differs from `value`. Up and Down step by 10, with Shift by 100, reporting
// every step. The value is the owner's: it changes only through setValue. Disabled, it is
// drawn at half opacity and takes no focus.
class MmField : public QWidget {
    Q_OBJECT
public:
    struct Config {
        int decimals = 0;
        double value = 0;
        std::function<void(double)> onChanged = {};
        std::optional<QString> label = {}; // the floating label
        double min = 0;
        double max = 1e9;
        QString suffix = {}; // unit after the number: "mm", "€", … or empty
        int width = 120;
    };

    static constexpr int kBoxHeight = 44;
    static constexpr int kPaddingX = 12;
    static constexpr int kLabelRoom = 8; // above the box, for the floating label
    static constexpr double kStep = 10;
    static constexpr double kShiftStep = 100;

    explicit MmField(Config config, QWidget *parent = nullptr);
    ~MmField() override;

    // The shown form of `x`: whole numbers plain (halves away from zero), else exactly
    // `decimals` decimals after a comma; never a thousands separator.
    [[nodiscard]] static QString shownForm(double x, int decimals);
    // The number a commit reads from `text` (blanks removed, commas as points), or none.
    [[nodiscard]] static std::optional<double> readCommit(const QString &text);
    // The number a step starts from: `text` read as it is, or none.
    [[nodiscard]] static std::optional<double> readPlain(const QString &text);

    [[nodiscard]] double value() const { return _config.value; }
    // What a rebuild of the owner changes: the text follows unless the user is typing.
    void setValue(double value);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QLineEdit *editor() const { return _c; }
    [[nodiscard]] bool editing() const;
    // Commits the text being typed, as Enter or a loss of focus does: for an action that must
    // not miss a value the user has not yet left the field with.
    void commitTyped() { commit(); }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commit();
    void step(double by);
    void report(double number);
    void dropForeignCharacters(const QString &typed);
    [[nodiscard]] QRectF box() const;
    [[nodiscard]] bool labelFloats() const;

    Config _config;
    QLineEdit *_c;
    bool _watchingClicks = false;
    bool _focused = false;
};

} // namespace tesmaro
