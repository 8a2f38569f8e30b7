#include "features/auth/auth_layout.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/auth/hero_design.h"
#include "features/configurator/window_painter.h"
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
        setFixedSize(kLockupWidth, AuthLayout::kLogoHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        static QSvgRenderer light(QStringLiteral(":/assets/brand/lockup-horizontal.svg"));
        static QSvgRenderer dark(QStringLiteral(":/assets/brand/lockup-horizontal-dark.svg"));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        (VThemeX::v().dark ? dark : light).render(&painter, QRectF(rect()));
    }

private:
    // The drawing is 112 by 26 units.
    static constexpr int kLockupWidth = 112 * AuthLayout::kLogoHeight / 26;
};

// The hero window, drawn in by the frame's animation.
class HeroDrawing : public QWidget {
public:
    HeroDrawing(const AuthLayout *frame, std::shared_ptr<const Construction> hero)
        : _frame(frame), _hero(std::move(hero)) {
        setObjectName(QStringLiteral("heroDrawing"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        WindowPainter(VThemeX::v(), _hero, {.progress = _frame->drawProgress()}).paint(painter, QSizeF(size()));
    }

private:
    const AuthLayout *_frame;
    std::shared_ptr<const Construction> _hero;
};

// The drawing instruments of the guest entry: a set square and a pencil.
VIcon instrumentsIcon() {
    return VIcon(QStringLiteral(R"(<path d="M4 20V4l16 16z"/><path d="M8 16v-4l4 4z"/>)"
                                R"(<path d="M15 3l6 6-2 2-6-6z"/>)"));
}

} // namespace

AuthLayout::AuthLayout(QWidget *child, std::function<void()> onTryConfigurator, QWidget *parent)
    : QWidget(parent), _child(child), _onTryConfigurator(std::move(onTryConfigurator)), _hero(heroConstruction()) {
    setObjectName(QStringLiteral("authLayout"));
    setAutoFillBackground(false);
    layOut();
}

double AuthLayout::drawProgress() const { return _anim.has_value() ? kHeroEase.transform(_anim->value()) : 0.0; }

int AuthLayout::windowWidth() const { return window() != nullptr ? window()->width() : width(); }

void AuthLayout::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if ((windowWidth() >= kWideFrom) != _wide) {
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
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *centred = new QHBoxLayout(inner);
    centred->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    auto *formColumn = new QVBoxLayout;
    formColumn->addStretch();
    if (_child != nullptr) {
        _child->setMaximumWidth(kFormMaxWidth);
        formColumn->addWidget(_child);
    }
    formColumn->addStretch();
    centred->addStretch();
    centred->addLayout(formColumn, 1);
    centred->addStretch();
    if (_child != nullptr) {
        _child->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        _child->setMinimumWidth(0);
    }
    scroll->setWidget(inner);

    if (!_wide) {
        auto *column = new QVBoxLayout(_content);
        column->setContentsMargins(24, 24, 0, 0);
        column->setSpacing(0);
        column->addWidget(new Logo, 0, Qt::AlignLeft);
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
    heroColumn->addWidget(new HeroDrawing(this, std::make_shared<const Construction>(_hero)), 1);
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
