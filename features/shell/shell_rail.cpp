/*
 * Builds the widgets of both layouts once, in the constructor; apply() then fills them and
 * switches between the layouts by visibility, so a change of layout creates no widgets. The rail
 * does not resize itself: the width animation calls `_onWidth`, and a resize from outside leads
 * through resizeEvent() to placeColumn(). The column holding the content may be wider than the
 * rail, which clips it as its parent. Click handlers read `_config` at the moment of the click.
 * The constructor leaves the module entries without labels, so apply() has to run before the rail
 * is shown.
 */
#include "features/shell/shell_rail.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/shell/brand_mark.h"
#include "shared/hairline.h"
#include "features/shell/nav_item.h"
#include "features/shell/notification_bell.h"
#include "features/shell/shell_row.h"
#include "features/shell/theme_button.h"
#include "shared/kbd.h"
#include "shared/module_icons.h"
#include "shared/v_abstract_button.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"
#include "shared/v_segmented.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kSide = 8; // entries and search field keep this far from the rail's sides

// The product name over the company's name, both on one line.
class RailTitle : public QWidget {
public:
    explicit RailTitle(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("shell-title"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The sum of the two boxes in paintEvent(): 24 px for the product name and 16 px for the
        // company.
        setFixedHeight(40);
    }
    void setCompany(const QString &company) {
        // apply() passes the name on each call, so an unchanged one causes no repaint.
        if (company != _company) {
            _company = company;
            setProperty("company", company); // what tests read
            update();
        }
    }
    [[nodiscard]] const QString &company() const { return _company; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        const QRectF name(0, 0, width(), 24);
        VPaint::text(painter, name, VText::weight(VText::headingS, 600), p.text, QStringLiteral("tesmaro"));
        VPaint::text(painter, QRectF(0, 24, width(), 16), VText::label, p.textSecondary, _company);
    }

private:
    QString _company;
};

// The entry of the command palette: a rounded box with a search icon, the hint and the key cap.
class RailSearch : public VAbstractButton {
public:
    explicit RailSearch(QWidget *parent) : VAbstractButton(parent), _hover(this, 0.0) {
        setObjectName(QStringLiteral("shell-search"));
        setFixedHeight(ShellRail::kSearchHeight);
        _key = new Kbd(Kbd::shortcut(QLatin1Char('K')), false, this);
        _key->setObjectName(QStringLiteral("shell-search-key"));
        // A click on the key cap has to reach the button beneath it.
        _key->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    [[nodiscard]] Kbd *key() const { return _key; }
    void setHint(const QString &hint) {
        _hint = hint;
        setAccessibleName(hint);
        update();
    }
    [[nodiscard]] const QString &hint() const { return _hint; }

protected:
    void onStateChanged(State) override {
        _hover.follow(state().hovered, 140);
        // Covers state changes that leave the hover value as it is.
        update();
    }
    void resizeEvent(QResizeEvent *event) override {
        VAbstractButton::resizeEvent(event);
        // Right-aligned with 8 px to spare and centred in height: in a field 216 px wide and 34 px
        // high, a key cap of 30 x 18 px lands at x = 178, y = 8.
        const QSize key = _key->sizeHint();
        _key->setGeometry(width() - 8 - key.width(), (height() - key.height()) / 2, key.width(), key.height());
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const QRectF box(rect());
        VPaint::box(painter, box, 8, VPaint::mix(p.surface, p.sunken, _hover.value()), p.line, 1);
        if (focusVisible()) {
            VPaint::box(painter, box, 8, Qt::transparent, p.accent, 1.5);
        }
        VIcons::search().paint(painter, QRectF(10, 0, 16, box.height()), 16, p.textMuted);
        // The hint stops 8 px before the key cap, wherever resizeEvent() has put it: with the cap
        // at 178 the text runs from 34 to 170, which is 136 px. In a very narrow field the width
        // is held at 0.
        const double right = _key->geometry().left() - 8;
        VPaint::text(painter, QRectF(34, 0, std::max(0.0, right - 34), box.height()), VText::bodyS, p.textMuted,
                     _hint);
    }

private:
    Kbd *_key;
    QString _hint;
    Animation _hover;
};

// The wide rail's profile row: avatar, "Profile" over the user's name, chevron.
class ProfileRow : public ShellRow {
public:
    explicit ProfileRow(QWidget *parent) : ShellRow(parent) {
        setObjectName(QStringLiteral("shell-profile"));
        setFixedHeight(44);
    }
    void setTexts(const QString &title, const QString &userName) {
        _title = title;
        _userName = userName;
        setProperty("initial", initialOf(userName)); // what tests read
        setProperty("detail", userName);
        setAccessibleName(title);
        update();
    }
    // The avatar's letter: the first character of the name in upper case, "?" without a name.
    [[nodiscard]] static QString initialOf(const QString &userName) {
        return userName.isEmpty() ? QStringLiteral("?") : userName.left(1).toUpper();
    }
    [[nodiscard]] const QString &userName() const { return _userName; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        paintBox(painter, QRectF(rect()));
        const QRectF avatar(6, (height() - 28) / 2.0, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accentSoft);
        painter.drawEllipse(avatar);
        VPaint::text(painter, avatar, VText::weight(VText::label, 600), p.accentInk, initialOf(_userName),
                     Qt::AlignCenter, false);
        // QRectF::right() is the true edge, 6 + 28 = 34, so the texts start at 44. In the wide
        // rail the row is 232 - 24 = 208 px wide, which leaves 208 - 44 - 30 = 134 px and ends the
        // texts 4 px before the chevron's box.
        const double left = avatar.right() + 10;
        const double textWidth = std::max(0.0, width() - left - 30);
        VPaint::text(painter, QRectF(left, 4, textWidth, 20), VText::weight(VText::bodyS, 500), p.text, _title);
        VPaint::text(painter, QRectF(left, 24, textWidth, 16), VText::label, p.textMuted, _userName);
        VIcons::chevronRight().paint(painter, QRectF(width() - 26, 0, 20, height()), 16, p.textMuted);
    }

private:
    QString _title;
    QString _userName;
};

} // namespace

// The animation starts at the wide width, in step with `_compact` being false. `_onWidth` is
// declared before `_width` and is therefore set before the animation whose callback uses it.
ShellRail::ShellRail(std::function<void()> onWidth, QWidget *parent)
    : QWidget(parent), _onWidth(std::move(onWidth)),
      _width(this, [this] {
          if (_onWidth) {
              _onWidth();
          }
      }, kWideWidth) {
    setObjectName(QStringLiteral("shell-rail"));
    _column = new QWidget(this);
    auto *column = new QVBoxLayout(_column);
    // The layout must not impose a size on the column, whose geometry comes from placeColumn()
    // alone.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(_column);
    header->setObjectName(QStringLiteral("shell-header"));
    header->setFixedHeight(kHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    // Centres the mark in the compact width. The margin is the same in both layouts and the column
    // starts at x = 0, so the mark stays in place while the width moves.
    headerRow->setContentsMargins((kCompactWidth - BrandMark::kSize) / 2, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new BrandMark(header), 0, Qt::AlignVCenter);
    _titleBlock = new RailTitle(header);
    headerRow->addWidget(_titleBlock, 1, Qt::AlignVCenter);
    _bell = new NotificationBell(header);
    headerRow->addWidget(_bell, 0, Qt::AlignVCenter);
    headerRow->addStretch(0); // keeps the mark at the left when the rest is hidden
    column->addWidget(header);
    column->addWidget(new Hairline(Qt::Horizontal, _column));

    _searchBox = new QWidget(_column);
    auto *searchRow = new QVBoxLayout(_searchBox);
    searchRow->setContentsMargins(kSide, 12, kSide, 4);
    auto *search = new RailSearch(_searchBox);
    search->setOnClick([this] {
        // Called through a local copy, because the action may lead to apply(), which replaces
        // `_config` and with it the function that is still running. The other handlers copy for
        // the same reason.
        const auto onPalette = _config.onPalette;
        if (onPalette) {
            onPalette();
        }
    });
    _searchField = search;
    searchRow->addWidget(search);
    column->addWidget(_searchBox);

    auto *entries = new QWidget(_column);
    entries->setObjectName(QStringLiteral("shell-entries"));
    auto *list = new QVBoxLayout(entries);
    list->setContentsMargins(kSide, 8, kSide, 8);
    list->setSpacing(2);
    // Creates one empty entry for each slot of `_items`, in module order; apply() gives them icon,
    // label and action and hides those the role does not show.
    for (int index = 0; index < static_cast<int>(_items.size()); ++index) {
        auto *item = new _NavItem({}, false, false, {}, entries);
        item->setObjectName(QStringLiteral("shell-nav-%1").arg(index));
        list->addWidget(item);
        _items[static_cast<std::size_t>(index)] = item;
    }
    column->addWidget(entries);
    column->addStretch(1);
    column->addWidget(new Hairline(Qt::Horizontal, _column));

    _compactBottom = new QWidget(_column);
    _compactBottom->setObjectName(QStringLiteral("shell-compact-bottom"));
    auto *compactRow = new QHBoxLayout(_compactBottom);
    compactRow->setContentsMargins(0, 10, 0, 10);
    _theme = new ThemeButton(false, {}, _compactBottom);
    compactRow->addWidget(_theme, 0, Qt::AlignHCenter);
    column->addWidget(_compactBottom);

    _wideBottom = new QWidget(_column);
    _wideBottom->setObjectName(QStringLiteral("shell-wide-bottom"));
    auto *wide = new QVBoxLayout(_wideBottom);
    wide->setContentsMargins(12, 12, 12, 12);
    wide->setSpacing(10);
    // The language given here is just a starting value; apply() sets the one of the configuration.
    _langSwitch = new VSegmented<Lang>({{Lang::sq, QStringLiteral("SQ")},
                                        {Lang::en, QStringLiteral("EN")},
                                        {Lang::sr, QStringLiteral("SR")}},
                                       Lang::sq,
                                       [this](Lang lang) {
                                           const auto onLang = _config.onLang;
                                           if (onLang) {
                                               onLang(lang);
                                           }
                                       },
                                       _wideBottom);
    _langSwitch->setObjectName(QStringLiteral("shell-lang"));
    wide->addWidget(_langSwitch);
    auto *profile = new ProfileRow(_wideBottom);
    profile->setOnClick([this] {
        const auto onProfile = _config.onProfile;
        if (onProfile) {
            onProfile();
        }
    });
    _profile = profile;
    wide->addWidget(profile);
    column->addWidget(_wideBottom);

    // A child of the rail, not of the column: while the column is wider than the rail, the line
    // still has to show at the rail's own right side.
    _edge = new Hairline(Qt::Vertical, this);
    _edge->setObjectName(QStringLiteral("shell-rail-edge"));
}

// Rounds to the nearest pixel instead of cutting off: 143.6 gives 144.
int ShellRail::shownWidth() const { return static_cast<int>(std::lround(_width.value())); }

// Can be called again during a width animation. `_config` and `_compact` are stored first, because
// the click handlers read the one and placeColumn() the other, and a width callback may resize the
// rail while this call is still running.
void ShellRail::apply(const AppShell::Config &config, const S &s, bool compact, bool animate) {
    _config = config;
    _config.body = nullptr; // the rail never looks into the body
    _compact = compact;
    const double target = compact ? kCompactWidth : kWideWidth;
    if (!animate) {
        // An animation still running also calls for the jump, even if its value happens to equal
        // the target at this moment.
        if (_width.running() || _width.value() != target) {
            _width.set(target);
        }
    } else if (_width.target() != target) {
        _width.animateTo(target, kWidthMs, Curve::standard());
    }

    // Qt hands the focus of a hidden widget to the next one as if by Tab, which would ring it;
    // the focus goes away instead.
    if (QWidget *focus = QApplication::focusWidget()) {
        // The parts that the coming layout hides. The title is left out because it takes no focus,
        // the module entries because both layouts use them. This has to happen before the
        // setVisible() calls below.
        const std::array<QWidget *, 3> wideOnly{_bell, _searchBox, _wideBottom};
        const std::array<QWidget *, 1> compactOnly{_compactBottom};
        // isAncestorOf() does not count the widget itself, so a part that holds the focus directly
        // needs the comparison.
        const auto leaves = [focus](QWidget *leaving) { return leaving == focus || leaving->isAncestorOf(focus); };
        if (compact ? std::any_of(wideOnly.begin(), wideOnly.end(), leaves)
                    : std::any_of(compactOnly.begin(), compactOnly.end(), leaves)) {
            focus->clearFocus();
        }
    }
    // The header knows this widget, the search field and the profile row by their base types only,
    // as their classes are local to this file. The casts hold because the constructor creates
    // exactly these types.
    static_cast<RailTitle *>(_titleBlock)->setCompany(config.companyName);
    _titleBlock->setVisible(!compact);
    _bell->setVisible(!compact);
    _searchBox->setVisible(!compact);
    static_cast<RailSearch *>(_searchField)->setHint(s.commandHint());

    // These are all modules in the language of `s`, hidden ones included, so position and module
    // index agree. The list must have at least as many entries as `_items` has slots, since the
    // loop indexes it unchecked.
    const std::vector<ShellItem> items = AppShell::_items(s);
    for (int index = 0; index < static_cast<int>(_items.size()); ++index) {
        _NavItem *item = _items[static_cast<std::size_t>(index)];
        item->setFields(items[static_cast<std::size_t>(index)], index == config.moduleIndex, compact, [this, index] {
            const auto onGo = _config.onGo;
            if (onGo) {
                onGo(index);
            }
        });
        // Hides the entry without moving the others to new indexes: with module 2 hidden, the
        // entry after module 1 is still number 3 and reports 3.
        item->setVisible(!config.hiddenModules.contains(index));
    }

    _theme->setFields(config.dark, [this](bool dark) {
        const auto onDark = _config.onDark;
        if (onDark) {
            onDark(dark);
        }
    });
    _compactBottom->setVisible(compact);
    _wideBottom->setVisible(!compact);
    _langSwitch->setValue(config.lang);
    static_cast<ProfileRow *>(_profile)
        ->setTexts(s.t(QStringLiteral("Profili"), QStringLiteral("Profile"), QStringLiteral("Profil")),
                   config.userName);
    // Needed even without a resize, as the column's width depends on `_compact`: a rail that is 56
    // px wide and turns wide needs a column of 232 px before its first animation frame.
    placeColumn();
}

void ShellRail::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeColumn();
}

void ShellRail::placeColumn() {
    // A growing rail uncovers the wide content, already at its full width; a shrinking one
    // narrows the compact content with it.
    const int columnWidth = std::max(width(), _compact ? kCompactWidth : kWideWidth);
    _column->setGeometry(0, 0, columnWidth, height());
    _edge->setGeometry(width() - 1, 0, 1, height());
    // The line covers the last pixel of the rail's width, which the column also occupies, so it
    // has to lie above the column.
    _edge->raise();
}

void ShellRail::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The column and its containers are plain widgets that paint no background, so this fill shows
    // behind the whole content.
    painter.fillRect(rect(), VThemeX::v().panel);
}

} // namespace tesmaro
