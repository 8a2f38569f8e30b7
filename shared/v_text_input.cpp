/*
 * Wraps a transparent QLineEdit or QPlainTextEdit, chosen once at construction, and paints frame,
 * icon, hint and suffix around it. The editor holds the text and the focus; an event filter on it
 * keeps hint and frame in step. Single-line edits pass through edited(), which filters,
 * capitalizes and then reports, while multiline changes are reported directly. Caption and row
 * count decide the height, and resizeEvent() places the editor within it. Code that changes either
 * must fix the height first and then call resizeEvent(nullptr).
 */
#include "shared/v_text_input.h"

#include "core/v_theme_x.h"
#include "shared/v_field_frame.h"
#include "shared/v_paint.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kPaddingY = 11;
constexpr int kSuffixGap = 6;
constexpr int kIconSize = 16;
constexpr int kIconGap = 8;
constexpr int kBorderlessPaddingX = 2;

// Obscured inputs show "•" whatever the platform's own password character is.
class BulletStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter) {
            return 0x2022;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style serves all obscured inputs, since QWidget::setStyle() takes no ownership. The
// application deletes it as its parent; the QPointer then reads null, and a later application
// object in the same process gets a fresh style instead of a dangling pointer.
QStyle *bulletStyle() {
    static QPointer<BulletStyle> style;
    if (style.isNull()) {
        style = new BulletStyle;
        style->setParent(qApp);
    }
    return style.data();
}

// The editors fill themselves with the Base colour, which would cover what the input paints
// beneath them. A QPlainTextEdit needs this for its viewport too, as that is the widget the text
// is drawn on.
void makeTransparent(QWidget *w) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    w->setPalette(palette);
    w->setAutoFillBackground(false);
}

} // namespace

VTextInput::VTextInput(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    // A box of zero rows would have no line to type in, and the clamp in fitRows() takes this as
    // its lower bound.
    _config.minRows = std::max(1, _config.minRows);
    _rows = _config.minRows;
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = VPaint::font(_config.style);
    if (_config.obscured) {
        // Bullets close together read as a smudge.
        font.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() + 4);
    }
    if (_config.multiline) {
        _area = new QPlainTextEdit(this);
        _area->setObjectName(QStringLiteral("editor"));
        _area->setFrameShape(QFrame::NoFrame);
        _area->setFont(font);
        _area->document()->setDocumentMargin(0);
        _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next field, as it does in a single-line input, instead of entering a
        // tab character.
        _area->setTabChangesFocus(true);
        _area->setInputMethodHints(_config.inputHints);
        makeTransparent(_area);
        makeTransparent(_area->viewport());
        // Set before the signals are connected, so the initial text is not reported through
        // onChanged.
        _area->setPlainText(_config.text);
        _area->installEventFilter(this);
        setFocusProxy(_area);
        // Without room to grow the row count stays at minRows, and there is nothing to follow.
        if (_config.maxRows > _config.minRows) {
            connect(_area->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                    [this] { fitRows(); });
        }
        // textChanged fires for setText() as well, so a multiline input also reports changes made
        // by code. The single-line editor reports only what the user edits.
        connect(_area, &QPlainTextEdit::textChanged, this, [this] {
            update();
            if (_config.onChanged) {
                const auto onChanged = _config.onChanged;
                onChanged(_area->toPlainText());
            }
        });
    } else {
        _line = new QLineEdit(this);
        _line->setObjectName(QStringLiteral("editor"));
        _line->setFrame(false);
        _line->setFont(font);
        _line->setInputMethodHints(_config.inputHints);
        // macOS would otherwise draw its own focus ring around the inner editor.
        _line->setAttribute(Qt::WA_MacShowFocusRect, false);
        if (_config.maxLength > 0) {
            _line->setMaxLength(_config.maxLength);
        }
        if (_config.obscured) {
            _line->setStyle(bulletStyle());
            _line->setEchoMode(QLineEdit::Password);
        }
        // Only the horizontal part of the configured alignment counts; vertically the line is
        // centred.
        _line->setAlignment((_config.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        makeTransparent(_line);
        _line->setText(_config.text);
        _line->installEventFilter(this);
        setFocusProxy(_line);
        // textEdited covers typing and pasting but not setText(), so edited() can write corrected
        // text back without calling itself again.
        connect(_line, &QLineEdit::textEdited, this, &VTextInput::edited);
        // Whether the caption floats and the drawn hint shows depends on the text being empty,
        // also when code sets it.
        connect(_line, &QLineEdit::textChanged, this, [this] { update(); });
        connect(_line, &QLineEdit::returnPressed, this, [this] {
            if (_config.onSubmit) {
                const auto onSubmit = _config.onSubmit;
                onSubmit();
            }
        });
    }
    if (_config.label.has_value()) {
        editor()->setAccessibleName(*_config.label);
    }
    showHint();
    // Comes after the editor exists, because a multiline height is measured with the editor's
    // font.
    setFixedHeight(sizeHint().height());
}

QWidget *VTextInput::editor() const {
    return _area != nullptr ? static_cast<QWidget *>(_area) : static_cast<QWidget *>(_line);
}

QString VTextInput::text() const { return _area != nullptr ? _area->toPlainText() : _line->text(); }

void VTextInput::setText(const QString &text) {
    if (_area != nullptr) {
        _area->setPlainText(text);
    } else {
        _line->setText(text);
    }
}

void VTextInput::setLabel(const std::optional<QString> &label) {
    if (label == _config.label) {
        return;
    }
    // A caption takes room above the box: the height follows its presence.
    const bool room = label.has_value() != _config.label.has_value();
    _config.label = label;
    editor()->setAccessibleName(label.value_or(QString()));
    showHint();
    if (room) {
        setFixedHeight(sizeHint().height());
        // Places the editor at once: while the widget is hidden, Qt holds back the resize event
        // for the new height.
        resizeEvent(nullptr);
    }
    update();
}

void VTextInput::setHint(const std::optional<QString> &hint) {
    if (hint == _config.hint) {
        return;
    }
    _config.hint = hint;
    showHint();
    update();
}

void VTextInput::focusInput(bool selectAll) {
    editor()->setFocus(Qt::OtherFocusReason);
    if (selectAll) {
        if (_area != nullptr) {
            _area->selectAll();
        } else {
            _line->selectAll();
        }
    }
}

bool VTextInput::editing() const { return editor()->hasFocus(); }

// Handles a user's edit of the single-line editor. Each step reads the editor again, since the
// step before may have replaced the text, and puts the caret back because setText() moves it to
// the end. The owner hears of the edit once, after all corrections.
void VTextInput::edited(const QString &typed) {
    if (_config.accepts) {
        QString kept;
        int cursor = _line->cursorPosition();
        // Refused characters are compared with the caret as it was typed, since the other value
        // shrinks on the way. With digits only, "1a2b" and the caret at 3 keep "12": the "a"
        // before the caret moves it to 2, the "b" behind it does not count.
        const int typedCursor = cursor;
        for (int i = 0; i < typed.size(); ++i) {
            if (_config.accepts(typed[i])) {
                kept += typed[i];
            } else if (i < typedCursor) {
                --cursor;
            }
        }
        if (kept != typed) {
            _line->setText(kept);
            _line->setCursorPosition(std::max(0, cursor));
        }
    }
    if (_config.capitalizeSentences) {
        // The letter just typed, when it begins the text or a sentence ("…. a" becomes "…. A").
        const int at = _line->cursorPosition() - 1;
        QString text = _line->text();
        int before = at - 1;
        while (before >= 0 && text[before].isSpace()) --before;
        const bool afterEnd = before < 0 || text[before] == u'.' || text[before] == u'!' || text[before] == u'?';
        // A full stop alone is not enough: in "3.a" the letter follows the stop without a space
        // and stays small.
        const bool startsWord = at == 0 || text[at - 1].isSpace();
        if (at >= 0 && at < text.size() && text[at].isLower() && afterEnd && startsWord) {
            const QString upper = text.mid(at, 1).toUpper();
            // Some letters have a capital of two characters, as "ß" becomes "SS". They stay as
            // typed, so the length of the text and the caret remain valid.
            if (upper.size() == 1) {
                text[at] = upper[0];
                const int cursor = _line->cursorPosition();
                _line->setText(text);
                _line->setCursorPosition(cursor);
            }
        }
    }
    if (_config.capitalizeWords) {
        // The letter just typed, when it begins a word; one typed inside a word stays as it is.
        const int at = _line->cursorPosition() - 1;
        QString text = _line->text();
        // Only the letter before the caret is looked at: "anna m" becomes "anna M", and the first
        // word is left alone. A pasted "anna" also stays, as its last letter is inside a word.
        if (at >= 0 && at < text.size() && text[at].isLower() && (at == 0 || text[at - 1].isSpace())) {
            const QString upper = text.mid(at, 1).toUpper();
            if (upper.size() == 1) {
                text[at] = upper[0];
                const int cursor = _line->cursorPosition();
                _line->setText(text);
                _line->setCursorPosition(cursor);
            }
        }
    }
    if (_config.onChanged) {
        // A copy: the owner may rebuild or drop this input from the callback.
        const auto onChanged = _config.onChanged;
        onChanged(_line->text());
    }
}

bool VTextInput::drawsHint() const {
    return _line != nullptr && (_config.alignment & Qt::AlignHCenter) && _config.hint.has_value();
}

void VTextInput::showHint() {
    // With a caption, the placeholder shows only once the caption has floated out of its way.
    const QString hint = _config.hint.value_or(QString());
    // Reads as: without a caption, or while editing, the hint; otherwise nothing.
    const QString shown = !_config.label.has_value() || editing() ? hint : QString();
    if (_area != nullptr) {
        _area->setPlaceholderText(shown);
    } else if (!drawsHint()) {
        _line->setPlaceholderText(shown);
    }
}

int VTextInput::boxHeight() const {
    if (_area == nullptr) {
        return VFieldFrame::kBoxHeight;
    }
    const QFontMetrics metrics(_area->font());
    // Three rows with a line spacing of 20 give 22 + 60 + 2 = 84. The editor takes that less the
    // padding, 62, which leaves it 2 pixels more than its rows need.
    return 2 * kPaddingY + _rows * metrics.lineSpacing() + 2;
}

void VTextInput::fitRows() {
    // A plain-text layout measures its height in lines, wrapped lines included.
    const double lines = _area->document()->documentLayout()->documentSize().height();
    // With 3 to 6 rows allowed, 1 line gives 3, 5 lines give 5 and 9 lines give 6. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp does not permit.
    const int rows = std::clamp(static_cast<int>(std::ceil(lines)), _config.minRows, std::max(_config.minRows, _config.maxRows));
    // Resizing the editor can lay the document out again and lead back here. The unchanged count
    // ends that round, which is why the new count is stored before the geometry is touched.
    if (rows == _rows) {
        return;
    }
    _rows = rows;
    setFixedHeight(sizeHint().height());
    resizeEvent(nullptr);
    // The editor may have scrolled to follow the caret while it was still too short.
    _area->ensureCursorVisible();
    update();
}

QSize VTextInput::sizeHint() const {
    return {240, boxHeight() + (_config.label.has_value() ? VFieldFrame::kLabelRoom : 0)};
}

QSize VTextInput::minimumSizeHint() const { return {80, sizeHint().height()}; }

QRectF VTextInput::box() const {
    const double top = _config.label.has_value() ? VFieldFrame::kLabelRoom : 0;
    return {0, top, static_cast<double>(width()), static_cast<double>(boxHeight())};
}

bool VTextInput::labelFloats() const { return editing() || !text().isEmpty(); }

int VTextInput::textLeft() const {
    const int padding = _config.borderless ? kBorderlessPaddingX : VFieldFrame::kPaddingX;
    // A borderless input with a picture starts its text at 2 + 16 + 8 = 26.
    return padding + (_config.icon.isNull() ? 0 : kIconSize + kIconGap);
}

void VTextInput::resizeEvent(QResizeEvent *event) {
    // The event is null when setLabel() or fitRows() calls directly, and then there is nothing to
    // pass on.
    if (event != nullptr) {
        QWidget::resizeEvent(event);
    }
    const QRectF b = box();
    const double suffix = _config.suffix.isEmpty() ? 0 : VPaint::textWidth(VText::numS, _config.suffix) + kSuffixGap;
    const int left = textLeft();
    // The editor ends before the suffix, so long text does not run beneath the unit.
    const int right = (_config.borderless ? kBorderlessPaddingX : VFieldFrame::kPaddingX) + static_cast<int>(std::ceil(suffix));
    // A widget narrower than its paddings gives an editor of width 0, not a negative one.
    const int inner = std::max(0, width() - left - right);
    if (_area != nullptr) {
        _area->setGeometry(left, static_cast<int>(b.top()) + kPaddingY, inner, boxHeight() - 2 * kPaddingY);
    } else {
        const int lineHeight = static_cast<int>(std::ceil(_config.style.lineHeightPx()));
        _line->setGeometry(left, static_cast<int>(b.top() + (b.height() - lineHeight) / 2), inner, lineHeight);
    }
}

void VTextInput::mousePressEvent(QMouseEvent *event) {
    // Presses on the padding, the picture or the suffix land here instead of on the editor, and
    // still start editing.
    editor()->setFocus(Qt::MouseFocusReason);
    event->accept();
}

bool VTextInput::eventFilter(QObject *watched, QEvent *event) {
    // Qt has already moved the focus when these events arrive, so editing() gives the new state.
    // The event itself goes on to the editor.
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        showHint();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void VTextInput::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    const QRectF b = box();
    const double suffix = _config.suffix.isEmpty() ? 0 : VPaint::textWidth(VText::numS, _config.suffix) + kSuffixGap;
    if (!_config.borderless) {
        VFieldFrame::paint(painter, b, _config.label, labelFloats(), editing(), suffix,
                           _config.icon.isNull() ? 0 : kIconSize + kIconGap);
    }
    if (!_config.icon.isNull()) {
        // Beside the first line of text.
        const int padding = _config.borderless ? kBorderlessPaddingX : VFieldFrame::kPaddingX;
        // With the box at 0 and a line spacing of 20, a multiline input centres the picture at 11
        // + 10 = 21, so it stays put as rows are added.
        const double centre = _area != nullptr ? b.top() + kPaddingY + QFontMetrics(_area->font()).lineSpacing() / 2.0 : b.center().y();
        _config.icon.paint(painter, QRectF(padding, centre - kIconSize / 2.0, kIconSize, kIconSize), kIconSize,
                           editing() ? VThemeX::v().accentInk : VThemeX::v().textMuted);
    }
    // The same condition as in showHint(), plus the empty text that a real placeholder would check
    // for itself.
    if (drawsHint() && _line->text().isEmpty() && (!_config.label.has_value() || editing())) {
        // Where the line would put its own placeholder: its text rectangle, centred.
        painter.save();
        painter.setFont(_line->font());
        painter.setPen(VThemeX::v().textMuted);
        painter.drawText(QRectF(_line->geometry()), Qt::AlignCenter, *_config.hint);
        painter.restore();
    }
    if (!_config.suffix.isEmpty()) {
        const VColors p = VThemeX::v();
        // Uses the single-line box height even in a taller multiline box, which keeps the unit
        // near the top.
        const QRectF row(VFieldFrame::kPaddingX, b.top(), width() - 2 * VFieldFrame::kPaddingX, VFieldFrame::kBoxHeight);
        VPaint::text(painter, row, VText::numS, p.textMuted, _config.suffix, Qt::AlignRight | Qt::AlignVCenter, false);
    }
}

} // namespace tesmaro
