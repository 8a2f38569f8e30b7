#include "shared/loader_base.h"

#include "core/v_text.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_spinner.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// The no-network mark above the error line.
class NoNetworkMark final : public QWidget {
public:
    NoNetworkMark() { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        VIcons::noNetwork().paint(painter, QRectF(rect()), 28, VThemeX::v().textMuted);
    }
};

} // namespace

LoaderBase::LoaderBase(QVariant key, QWidget *parent) : QWidget(parent), _key(std::move(key)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    showFace(Face::spinner, makeSpinner());
}

QString LoaderBase::firstLine(const QString &text) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    QString line = end < 0 ? text : text.left(end);
    if (line.endsWith(QLatin1Char('\r'))) {
        line.chop(1);
    }
    return line;
}

void LoaderBase::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!_started) {
        begin();
    }
}

void LoaderBase::begin() {
    _started = true;
    _running = true;
    startLoad(++_generation);
}

void LoaderBase::reload() {
    begin();
}

void LoaderBase::setKey(const QVariant &key) {
    if (key == _key) {
        return;
    }
    _key = key;
    ++_generation; // whatever still runs belongs to the old key
    _running = false;
    discardValue();
    showFace(Face::spinner, makeSpinner());
    if (_started) {
        begin();
    }
}

void LoaderBase::finishWithView(quint64 generation, QWidget *view) {
    if (!isCurrent(generation)) {
        if (view != _view) {
            delete view;
        }
        return;
    }
    _running = false;
    _view = view;
    showFace(Face::view, view);
}

void LoaderBase::finishWithError(quint64 generation, const QString &text) {
    if (!isCurrent(generation)) {
        return;
    }
    _running = false;
    showFace(Face::error, makeError(firstLine(text)));
}

void LoaderBase::finishWithNone(quint64 generation) {
    if (!isCurrent(generation)) {
        return;
    }
    _running = false;
    showFace(Face::spinner, makeSpinner());
}

void LoaderBase::replaceView(QWidget *view) {
    if (_face != Face::view) {
        delete view;
        return;
    }
    _view = view;
    showFace(Face::view, view);
}

void LoaderBase::showFace(Face face, QWidget *widget) {
    if (widget == _shown) {
        // The builder refreshed the view on screen in place: it stays, with the pointer and
        // the caret where they are.
        _face = face;
        return;
    }
    if (_shown) {
        // The face going may hold the keyboard focus (a list the user clicked): the loader keeps
        // it, or hiding the face would pass it on to the window's next control as a Tab would,
        // with its focus ring.
        if (_shown->isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
        // Later: the old face may be the one whose button asked for this.
        _shown->hide();
        _shown->deleteLater();
    }
    _face = face;
    if (face != Face::error) {
        _errorLine.clear();
    }
    if (face != Face::view) {
        _view = nullptr;
    }
    _shown = widget;
    layout()->addWidget(widget);
    widget->show();
}

QWidget *LoaderBase::makeSpinner() {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("loaderSpinner"));
    auto *layout = new QVBoxLayout(box);
    auto *spinner = new VSpinner(kSpinnerSize, kSpinnerStroke, &VColors::textMuted);
    spinner->setObjectName(QStringLiteral("spinner"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return box;
}

QWidget *LoaderBase::makeError(const QString &line) {
    _errorLine = line;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("loaderError"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(new NoNetworkMark, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    auto *text = new VLabel(line, VText::bodyS, &VColors::textMuted);
    text->setObjectName(QStringLiteral("errorText"));
    text->setAlignment(Qt::AlignHCenter);
    text->setMaxTextWidth(kErrorTextWidth);
    layout->addWidget(text);
    layout->addSpacing(6);
    QPointer<LoaderBase> self(this);
    // "↻" is not in the interface font, so the button draws the same arrow as an icon.
    auto *retry = new VButton({.label = {},
                               .onPressed =
                                   [self] {
                                       if (self) {
                                           self->reload();
                                       }
                                   },
                               .kind = VButtonKind::ghost,
                               .icon = VIcons::refresh()});
    retry->setObjectName(QStringLiteral("retry"));
    retry->setAccessibleName(QStringLiteral("↻"));
    retry->setToolTip(QStringLiteral("↻"));
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

} // namespace tesmaro
