#include "features/auth/auth_layout.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/auth/hero_design.h"
#include "features/configurator/painting/window_painter.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_label.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro {

namespace {

// A widget filled with one palette colour.
class PaletteFill : public QWidget {
public:
    PaletteFill(QColor VColors::*slot, QWidget *parent = nullptr) : QWidget(parent), _slot(slot) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().*_slot); }

private:
    QColor VColors::*_slot;
};

// The brand's horizontal lock-up (mark and name), 26 px high, for the palette in effect.
class Logo : public QWidget {
public:
    explicit Logo(QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("logo"));
        setFixedSize(kLockupWidth, AuthLayout::kLogoHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer(VThemeX::v().dark).render(&painter, QRectF(rect()));
    }

private:
    // Each drawing is read the first time its palette is painted, not both at the first frame.
    static QSvgRenderer &renderer(bool dark) {
        if (dark) {
            static QSvgRenderer drawing(QStringLiteral(":/assets/brand/lockup-horizontal-dark.svg"));
            return drawing;
        }
        static QSvgRenderer drawing(QStringLiteral(":/assets/brand/lockup-horizontal.svg"));
        return drawing;
    }

    // The drawing is 112 by 26 units.
    static constexpr int kLockupWidth = 112 * AuthLayout::kLogoHeight / 26;
};

// The form pane's content: the form at most 380 px wide with 32 px around it, centred across
// and down the pane. A transient part of the form (an error text) is left out of the centring,
// so that the form grows downwards when it shows. Taller than the pane, it starts at the top
// and the pane scrolls.
class FormPane : public QWidget {
public:
    FormPane(QWidget *form, QPointer<QWidget> transient) : _form(form), _transient(std::move(transient)) {
        setAutoFillBackground(false);
        if (_form != nullptr) {
            _form->setParent(this);
            _form->installEventFilter(this);
            _form->show();
        }
        if (_transient != nullptr) {
            _transient->installEventFilter(this);
        }
    }

    [[nodiscard]] QSize sizeHint() const override { return {formWidth(AuthLayout::kFormMaxWidth) + 2 * AuthLayout::kFormMargin, 0}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, formHeight(formWidth(width())) + 2 * AuthLayout::kFormMargin}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    bool event(QEvent *event) override {
        if (event->type() == QEvent::LayoutRequest) {
            place();
        }
        return QWidget::event(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if ((watched == _transient && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) ||
            (watched == _form && event->type() == QEvent::LayoutRequest)) {
            QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    [[nodiscard]] int formWidth(int paneWidth) const {
        return std::max(0, std::min(AuthLayout::kFormMaxWidth, paneWidth - 2 * AuthLayout::kFormMargin));
    }
    [[nodiscard]] int formHeight(int width) const {
        if (_form == nullptr) {
            return 0;
        }
        const int forWidth = _form->hasHeightForWidth() ? _form->heightForWidth(width) : -1;
        return std::max({forWidth, _form->sizeHint().height(), _form->minimumSizeHint().height()});
    }
    // What the transient part adds to the form's height while it shows: itself and one gap.
    [[nodiscard]] int transientHeight(int width) const {
        if (_transient == nullptr || _form == nullptr || !_transient->isVisibleTo(_form)) {
            return 0;
        }
        const int height = _transient->hasHeightForWidth() ? _transient->heightForWidth(width)
                                                           : _transient->sizeHint().height();
        const int gap = _form->layout() != nullptr ? std::max(0, _form->layout()->spacing()) : 0;
        return height + gap;
    }
    void place() {
        if (_form == nullptr) {
            return;
        }
        const int width = formWidth(this->width());
        const int height = formHeight(width);
        setMinimumHeight(height + 2 * AuthLayout::kFormMargin);
        const int steady = height - transientHeight(width);
        const int top = std::max(AuthLayout::kFormMargin, (this->height() - steady) / 2);
        _form->setGeometry((this->width() - width) / 2, top, width, height);
    }

    QPointer<QWidget> _form;
    QPointer<QWidget> _transient;
};

// The hero window, drawn in by the frame's animation.
class HeroDrawing : public QWidget {
public:
    explicit HeroDrawing(const AuthLayout *frame) : _frame(frame) {
        setObjectName(QStringLiteral("heroDrawing"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        WindowPainter(VThemeX::v(), _frame->hero(), {.progress = _frame->drawProgress()}).paint(painter, QSizeF(size()));
    }

private:
    const AuthLayout *_frame;
};

// The drawing instruments of the guest entry: a set square and a pencil.
VIcon instrumentsIcon() {
    return VIcon(QStringLiteral(R"(<path d="M4 20V4l16 16z"/><path d="M8 16v-4l4 4z"/>)"
                                R"(<path d="M15 3l6 6-2 2-6-6z"/>)"));
}

} // namespace

AuthLayout::AuthLayout(QWidget *child, std::function<void()> onTryConfigurator, QWidget *parent)
    : QWidget(parent), _child(child), _onTryConfigurator(std::move(onTryConfigurator)) {
    setObjectName(QStringLiteral("authLayout"));
    setAutoFillBackground(false);
    // Owned from now on, though placed only once the frame is built.
    if (_child != nullptr) {
        _child->setParent(this);
    }
}

void AuthLayout::keepSteadyAbove(QWidget *transient) {
    _transient = transient;
    if (_built) {
        layOut();
    }
}

bool AuthLayout::event(QEvent *event) {
    if (event->type() == QEvent::Polish && !_built) {
        layOut();
    }
    return QWidget::event(event);
}

std::shared_ptr<const Construction> AuthLayout::hero() const {
    if (_hero == nullptr) {
        _hero = std::make_shared<const Construction>(heroConstruction());
    }
    return _hero;
}

double AuthLayout::drawProgress() const { return _anim.has_value() ? kHeroEase.transform(_anim->value()) : 0.0; }

int AuthLayout::windowWidth() const { return window() != nullptr ? window()->width() : width(); }

void AuthLayout::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (_built && (windowWidth() >= kWideFrom) != _wide) {
        layOut();
    }
}

void AuthLayout::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _built) {
        layOut();
    }
}

void AuthLayout::layOut() {
    // Taking the form out of the old frame drops its focus; it comes back once the form is
    // shown again in the new one (the layout shows it through a queued call, posted before
    // this one).
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused != nullptr && (_child == nullptr || !_child->isAncestorOf(focused))) {
        focused = nullptr;
    }
    buildFrame();
    if (focused != nullptr) {
        QTimer::singleShot(0, focused, [focused] {
            if (focused != nullptr && focused->isVisible()) {
                focused->setFocus(Qt::OtherFocusReason);
            }
        });
    }
}

void AuthLayout::buildFrame() {
    _built = true;
    _wide = windowWidth() >= kWideFrom;
    if (_child != nullptr) {
        _child->setParent(nullptr);
    }
    delete _content;
    delete layout();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _content = new PaletteFill(&VColors::bg, this);
    _content->setObjectName(_wide ? QStringLiteral("wideFrame") : QStringLiteral("compactFrame"));
    outer->addWidget(_content);

    // The form pane: the child, at most 380 px wide, centred, scrolling.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formPane"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(new FormPane(_child, _transient));

    if (!_wide) {
        // The logo keeps its 24 px from the edges; the form is centred on the whole width.
        auto *column = new QVBoxLayout(_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *logoRow = new QHBoxLayout;
        logoRow->setContentsMargins(kCompactLogoInset, kCompactLogoInset, kCompactLogoInset, 0);
        logoRow->addWidget(new Logo, 0, Qt::AlignLeft);
        logoRow->addStretch(1);
        column->addLayout(logoRow);
        column->addWidget(scroll, 1);
        return;
    }

    auto *row = new QHBoxLayout(_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *hero = new PaletteFill(&VColors::panel);
    hero->setObjectName(QStringLiteral("heroPane"));
    auto *heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(kHeroMargin, kHeroMargin, kHeroMargin, kHeroMargin);
    heroColumn->setSpacing(0);
    heroColumn->addWidget(new Logo, 0, Qt::AlignLeft);
    heroColumn->addSpacing(48);
    const S s = StringsX::s(this);
    heroColumn->addWidget(new VLabel(s.welcomeTitle(), VText::displayL, &VColors::text));
    heroColumn->addSpacing(16);
    heroColumn->addWidget(new VLabel(s.welcomeBody(), VText::bodyL, &VColors::textSecondary));
    heroColumn->addSpacing(32);
    heroColumn->addWidget(new HeroDrawing(this), 1);
    if (!_anim.has_value()) {
        _anim.emplace(this, [this] {
            if (auto *d = findChild<QWidget *>(QStringLiteral("heroDrawing"))) {
                d->update();
            }
        });
        _anim->start(0, 1, kHeroDrawMs);
    }
    if (_onTryConfigurator) {
        heroColumn->addSpacing(16);
        auto *guest = new VButton(VButton::Config{.label = s.tryConfigurator(),
                                                  .onPressed = _onTryConfigurator,
                                                  .kind = VButtonKind::secondary,
                                                  .icon = instrumentsIcon(),
                                                  .height = 36});
        guest->setObjectName(QStringLiteral("tryConfigurator"));
        heroColumn->addWidget(guest, 0, Qt::AlignLeft);
    }
    auto *divider = new PaletteFill(&VColors::line);
    divider->setFixedWidth(1);
    row->addWidget(hero, 11);
    row->addWidget(divider);
    row->addWidget(scroll, 9);
}

} // namespace tesmaro
