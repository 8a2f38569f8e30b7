#pragma once

#include <QWidget>

namespace tesmaro {

class VLabel;

// The body of the import's progress dialog: a bar and the rows written of all, then what the
// import created and updated and, when a row was refused, which one.
class ImportProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 6;
    static constexpr int kWidth = 380;

    explicit ImportProgress(int total, QWidget *parent = nullptr);

    void setDone(int done, int total);
    // The end: the summary line and, when given, the refusal in the error colour.
    void finish(const QString &summary, const QString &refusal);

    [[nodiscard]] int done() const { return _done; }
    [[nodiscard]] bool finished() const { return _finished; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QString refusalText() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _done = 0;
    int _total;
    bool _finished = false;
    VLabel *_count;
    VLabel *_summary;
    VLabel *_refusal;
};

} // namespace tesmaro
