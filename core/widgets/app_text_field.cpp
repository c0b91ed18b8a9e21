/*
 * Builds a decorated text field around one editor, a QLineEdit for a single line or a
 * QPlainTextEdit for several, and keeps its text equal to that of an AppTextController. Typing
 * runs through fromEditor into the controller and on to onChanged; a change in the controller runs
 * through fromController into the editor. Both paths share syncing_, which keeps a write to one
 * side from coming back as a new edit, and lastAccepted_, the text put back when an edit is too
 * long. buildEditor must run before bind, because binding writes to both editor and decorator.
 */
#include "core/widgets/app_text_field.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_text_direction.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextLayout>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace velquin {

namespace {
// The editor draws no frame or fill of its own: the decoration does.
void makePlain(QWidget* editor) {
    QPalette p = editor->palette();
    // The palette group in use changes with window activation and the enabled state, so each one
    // needs the transparent base.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, Qt::transparent);
    }
    editor->setPalette(p);
    editor->setAutoFillBackground(false);
}

// Starts hidden, since refreshSuffix decides which button shows. With Tab focus only, a click on
// the button leaves the keyboard focus in the editor.
QToolButton* suffixButton(char16_t glyph, const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(appIcon(glyph, &AppColors::textSecondary));
    b->setIconSize(QSize(FieldTokens::kIconSize, FieldTokens::kIconSize));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    b->setFixedSize(40, 40);
    b->hide();
    return b;
}

// The text as far as a field of that length holds it, never splitting a
// character made of two code units.
QString fitted(const QString& text, int maxLength) {
    // A maxLength of zero or less means no limit.
    if (maxLength <= 0 || text.size() <= maxLength) {
        return text;
    }
    int end = maxLength;
    // With maxLength 3 and "ab" followed by an emoji of two code units, index 2 holds the emoji's
    // first half, so the cut moves back to 2 and "ab" remains.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return text.left(end);
}
} // namespace

AppTextController::AppTextController(QString text, QObject* parent)
    : QObject(parent), text_(std::move(text)) {}

void AppTextController::setText(const QString& text) {
    // Besides saving work, this check ends the round trip between field and controller: setting
    // the same text again emits nothing.
    if (text == text_) {
        return;
    }
    text_ = text;
    Q_EMIT textChanged(text_);
}

AppTextField::AppTextField(AppTextFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("appTextField"));
    buildEditor();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(decorator_);
    setFocusProxy(editor());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Comes after buildEditor because disabling raises EnabledChange, whose handler calls
    // refreshSuffix and needs the decorator.
    setEnabled(options_.enabled);
    bind(options_.controller);
    refreshSuffix();
}

AppTextField::~AppTextField() {
    // A controller passed in is not owned by the field and may outlive it, so its signal is cut
    // off first.
    disconnect(binding_);
}

void AppTextField::buildEditor() {
    // An obscured field is always a single line whatever maxLines says, because the password echo
    // mode belongs to QLineEdit.
    const bool multi = !options_.obscure && options_.maxLines > 1;
    Qt::InputMethodHints hints;
    switch (options_.keyboardType.value_or(multi ? AppKeyboardType::multiline : AppKeyboardType::text)) {
    case AppKeyboardType::number:
        hints |= Qt::ImhFormattedNumbersOnly;
        break;
    case AppKeyboardType::phone:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
    case AppKeyboardType::email:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    case AppKeyboardType::url:
        hints |= Qt::ImhUrlCharactersOnly;
        break;
    case AppKeyboardType::text:
    case AppKeyboardType::multiline:
        break;
    }
    if (options_.capitalization == AppCapitalization::none) {
        hints |= Qt::ImhNoAutoUppercase;
    } else if (options_.capitalization == AppCapitalization::characters) {
        hints |= Qt::ImhPreferUppercase;
    }
    if (options_.obscure || !options_.enableSuggestions || !options_.autocorrect) {
        hints |= Qt::ImhNoPredictiveText;
    }
    if (options_.obscure) {
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase;
    }
    QWidget* ed = nullptr;
    if (multi) {
        plain_ = new QPlainTextEdit;
        plain_->setFrameShape(QFrame::NoFrame);
        plain_->setCursorWidth(FieldTokens::kCursorWidth);
        plain_->setReadOnly(options_.readOnly);
        plain_->setTabChangesFocus(true);
        // Without the document's own margin, fitPlainHeight can work from the line count and a
        // small constant.
        plain_->document()->setDocumentMargin(0);
        plain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lines wrap at the editor's width, yet the plain-text layout counts a
        // few pixels past a full line: a mirrored editor takes them for a
        // scroll and cuts the line's first letter. The editor stays
        // unscrolled across (the range is the editor's own to set).
        QScrollBar* across = plain_->horizontalScrollBar();
        connect(across, &QScrollBar::rangeChanged, this, [this] { keepUnscrolledAcross(); });
        connect(across, &QScrollBar::valueChanged, this, [this] { keepUnscrolledAcross(); });
        // fromEditor goes first because it may put the earlier text back; the height is then
        // fitted to the text that stays.
        connect(plain_, &QPlainTextEdit::textChanged, this, [this] {
            fromEditor();
            fitPlainHeight();
        });
        ed = plain_;
    } else {
        line_ = new QLineEdit;
        line_->setFrame(false);
        line_->setReadOnly(options_.readOnly);
        // QLineEdit enforces the limit while typing. QPlainTextEdit has no such setting, so
        // fromEditor does it for several lines.
        if (options_.maxLength > 0) {
            line_->setMaxLength(options_.maxLength);
        }
        if (options_.validator) {
            line_->setValidator(options_.validator);
        }
        line_->setEchoMode(options_.obscure ? QLineEdit::Password : QLineEdit::Normal);
        connect(line_, &QLineEdit::textChanged, this, [this] { fromEditor(); });
        connect(line_, &QLineEdit::returnPressed, this, [this] {
            if (options_.onSubmitted) {
                options_.onSubmitted(line_->text());
            }
        });
        ed = line_;
    }
    ed->setObjectName(QStringLiteral("appTextFieldEditor"));
    ed->setInputMethodHints(hints);
    followTextScale(ed, AppTheme::lightTheme().text.bodyLarge);
    ed->installEventFilter(this);
    makePlain(ed);
    if (plain_) {
        // A QPlainTextEdit paints its background in the viewport, a widget of its own, so that has
        // to be made plain as well. Its resize events also tell when the wrapping width has
        // changed.
        makePlain(plain_->viewport());
        plain_->viewport()->installEventFilter(this);
        // The decorator does not exist yet at this call, which is why fitPlainHeight checks for it
        // before calling refit.
        fitPlainHeight();
    }

    AppInputDecoration decoration = appInputDecoration(this, options_.label,
                                                       {.error = options_.error,
                                                        .helper = options_.supportingText,
                                                        .hint = options_.hint,
                                                        .prefix = options_.prefix});
    decorator_ = new AppInputDecorator(ed, decoration, this);
    showHint(false);
    // A suffix given by the caller takes the place of the eye, the clear button and the trailing
    // action alike.
    if (options_.obscure && !options_.suffix) {
        eye_ = suffixButton(icon_glyphs::eye, "appFieldEye", decorator_);
        connect(eye_, &QToolButton::clicked, this, [this] {
            hidden_ = !hidden_;
            if (line_) {
                line_->setEchoMode(hidden_ ? QLineEdit::Password : QLineEdit::Normal);
            }
            refreshSuffix();
        });
    }
    if (options_.clearable && !options_.suffix) {
        clear_ = suffixButton(icon_glyphs::close, "appFieldClear", decorator_);
        connect(clear_, &QToolButton::clicked, this, [this] {
            // A change made through the controller reaches the editor while syncing_ is set, so
            // fromEditor stays silent and onChanged has to be called here.
            controller_->clear();
            if (options_.onChanged) {
                options_.onChanged(QString());
            }
            if (QWidget* e = editor()) {
                e->setFocus(Qt::OtherFocusReason);
            }
        });
    }
    if (options_.trailingAction && !options_.suffix) {
        trailer_ = new QWidget(decorator_);
        trailer_->setObjectName(QStringLiteral("appFieldTrailer"));
        auto* row = new QHBoxLayout(trailer_);
        row->setContentsMargins(0, 0, DesignTokens::kSpace4, 0);
        row->setSpacing(0);
        // The layout takes the buttons over from the decorator as children of the trailer. They
        // stand before the trailing action, and refreshSuffix shows at most one of them.
        for (QWidget* own : {static_cast<QWidget*>(eye_), static_cast<QWidget*>(clear_)}) {
            if (own) {
                row->addWidget(own);
            }
        }
        row->addWidget(options_.trailingAction);
        trailer_->hide();
    }
}

// With minLines 2 and maxLines 5, a text of three lines gets three and a text of nine gets five;
// without minLines the field stays at five. At a line spacing of 20, three lines make a height of
// 62.
void AppTextField::fitPlainHeight() {
    // Without a least number of lines the field keeps its most; with one it
    // grows with its text, line by line, up to the most.
    const int most = options_.maxLines;
    const int least = std::clamp(options_.minLines.value_or(most), 1, most);
    const int lines = least < most ? std::clamp(plainLineCount(), least, most) : least;
    const int height = QFontMetrics(plain_->font()).lineSpacing() * lines + 2;
    // Setting the height resizes the viewport, which asks for another fit, so an unchanged height
    // must stop here. The minimum height is compared too, because a matching current height alone
    // does not prove that it was fixed.
    if (height == plain_->height() && height == plain_->minimumHeight()) {
        return;
    }
    plain_->setFixedHeight(height);
    // The decoration places the editor itself: its box follows the new height.
    if (decorator_) {
        decorator_->refit();
    }
}

// Lays out each paragraph afresh at the viewport's width, with the editor's font and wrap mode,
// and counts the resulting lines. A paragraph that wraps to three lines and a short one after it
// count as four.
int AppTextField::plainLineCount() const {
    const int width = plain_->viewport()->width() - plain_->cursorWidth();
    // An editor without usable width cannot wrap anything, so it counts as one line until a resize
    // brings a new fit.
    if (width <= 0) {
        return 1;
    }
    QTextOption option = plain_->document()->defaultTextOption();
    option.setWrapMode(plain_->wordWrapMode());
    int lines = 0;
    for (QTextBlock block = plain_->document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), plain_->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return std::max(lines, 1);
}

// buildEditor creates just one of line_ and plain_, so whichever is set is the editor.
QWidget* AppTextField::editor() const {
    return line_ ? static_cast<QWidget*>(line_) : plain_;
}

QString AppTextField::editorText() const {
    return line_ ? line_->text() : plain_->toPlainText();
}

// Reads the controller, not the editor, and gives an empty string while no controller is bound.
QString AppTextField::text() const {
    return controller_ ? controller_->text() : QString();
}

bool AppTextField::textHidden() const {
    return options_.obscure && hidden_;
}

void AppTextField::setController(AppTextController* controller) {
    bind(controller);
}

// Null selects the field's own controller. That one is created at the first such call from the
// text then in the editor, and later calls use it again with whatever text it holds.
void AppTextField::bind(AppTextController* controller) {
    // The earlier controller must let go first, or its later changes would still be written into
    // this field.
    disconnect(binding_);
    if (!controller) {
        if (!owned_) {
            owned_ = new AppTextController(editorText(), this);
        }
        controller = owned_;
    }
    controller_ = controller;
    binding_ = connect(controller_, &AppTextController::textChanged, this, &AppTextField::fromController);
    // The controller's text wins over what the editor shows. The signal is connected before this
    // call because a text that is too long is cut by setting it on the controller, and that signal
    // has to arrive here to fill the editor.
    fromController(controller_->text());
    lastAccepted_ = editorText();
}

void AppTextField::fromController(const QString& given) {
    // Set while fromEditor hands its text to the controller: the editor already holds that text,
    // and writing it back could disturb the cursor.
    if (syncing_) {
        return;
    }
    // One truth: what does not fit is cut from the controller too, so what is
    // submitted is what the field shows.
    const QString text = fitted(given, options_.maxLength);
    if (text != given) {
        // With maxLength 3, "abcd" becomes "abc" in the controller, whose signal calls this method
        // again with a text that fits. That inner call does the remaining work, so this one
        // returns.
        controller_->setText(text);
        return;
    }
    if (editorText() != text) {
        // Only a different text touches the editor; the cursor stays where it was as far as it can.
        syncing_ = true;
        if (line_) {
            const int cursor = line_->cursorPosition();
            line_->setText(text);
            // The new text may be shorter than the old cursor position, so the position is limited
            // to its end.
            line_->setCursorPosition(std::min<int>(cursor, static_cast<int>(line_->text().size())));
        } else {
            QTextCursor cursor = plain_->textCursor();
            const int pos = cursor.position();
            plain_->setPlainText(text);
            // Replacing the whole text builds new paragraphs, so their direction has to be applied
            // again.
            applyPlainDirection();
            cursor = plain_->textCursor();
            cursor.setPosition(std::min<int>(pos, static_cast<int>(text.size())));
            plain_->setTextCursor(cursor);
        }
        syncing_ = false;
        lastAccepted_ = editorText();
    }
    decorator_->setHasText(!editorText().isEmpty());
    refreshSuffix();
}

// Handles edits made in the editor itself. Changes written by fromController come through the same
// signal but stop at syncing_, so they do not reach onChanged.
void AppTextField::fromEditor() {
    if (syncing_) {
        return;
    }
    QString text = editorText();
    if (plain_ && options_.maxLength > 0 && text.size() > options_.maxLength) {
        // Refuse what does not fit and keep what was there.
        syncing_ = true;
        QTextCursor cursor = plain_->textCursor();
        // Moves the cursor back by the number of characters refused. With "abc" at its limit of 3
        // and an x typed after the a, the text is "axbc" with the cursor at 2; 2 - (4 - 3) gives
        // 1, again just after the a.
        const int pos = static_cast<int>(cursor.position() - (text.size() - lastAccepted_.size()));
        plain_->setPlainText(lastAccepted_);
        cursor = plain_->textCursor();
        cursor.setPosition(std::clamp(pos, 0, static_cast<int>(lastAccepted_.size())));
        plain_->setTextCursor(cursor);
        syncing_ = false;
        // Neither the controller nor onChanged hears of a refused edit.
        return;
    }
    lastAccepted_ = text;
    syncing_ = true;
    controller_->setText(text);
    syncing_ = false;
    decorator_->setHasText(!text.isEmpty());
    refreshSuffix();
    // Called last, so a handler that reads text() finds the controller, decoration and suffix
    // already up to date.
    if (options_.onChanged) {
        options_.onChanged(text);
    }
}

// Chooses the one widget for the end of the field: the caller's suffix first, then the eye, then
// the clear button, which needs some text and an enabled field. With a trailing action the trailer
// always takes that place, and the choice only decides which button shows inside it.
void AppTextField::refreshSuffix() {
    QWidget* chosen = nullptr;
    if (options_.suffix) {
        chosen = options_.suffix;
    } else if (eye_) {
        const AppLocalizations l10n = localizationsOrEnglish(this);
        eye_->setIcon(appIcon(hidden_ ? icon_glyphs::eye : icon_glyphs::eyeOff, &AppColors::textSecondary));
        const QString tip = hidden_ ? l10n.commonShowPassword() : l10n.commonHidePassword();
        eye_->setToolTip(tip);
        eye_->setAccessibleName(tip);
        chosen = eye_;
    } else if (clear_ && !editorText().isEmpty() && isEnabled()) {
        const QString tip = localizationsOrEnglish(this).commonClearLabel(options_.label);
        clear_->setToolTip(tip);
        clear_->setAccessibleName(tip);
        chosen = clear_;
    }
    if (trailer_) {
        // The kit's button shows beside the trailing action when it would alone.
        bool changed = false;
        for (QToolButton* own : {eye_, clear_}) {
            // Visibility is asked relative to the trailer, so the answer is right even while the
            // field itself is not on screen.
            if (own && own->isVisibleTo(trailer_) != (chosen == own)) {
                own->setVisible(chosen == own);
                changed = true;
            }
        }
        chosen = trailer_;
        // The suffix is still the same widget, so the comparison further down would find nothing
        // to do and the trailer would keep its old width.
        if (changed && decorator_->decoration().suffix == trailer_) {
            // Same part, another width: placed again.
            decorator_->setDecoration(decorator_->decoration());
            return;
        }
    }
    // This method runs after each accepted edit; without the check, every keystroke would set the
    // decoration and lay it out again.
    if (decorator_->decoration().suffix == chosen) {
        return;
    }
    AppInputDecoration d = decorator_->decoration();
    d.suffix = chosen;
    decorator_->setDecoration(std::move(d));
}

void AppTextField::setError(std::optional<QString> error) {
    if (error == options_.error) {
        // Unchanged: no new layout for the page the field sits in.
        return;
    }
    options_.error = std::move(error);
    AppInputDecoration d = decorator_->decoration();
    d.error = options_.error;
    decorator_->setDecoration(std::move(d));
    // The row under the editor may have appeared or gone, so the parent layout is told to ask for
    // the size again.
    updateGeometry();
}

void AppTextField::setLabel(const QString& label) {
    if (label == options_.label) {
        return;
    }
    options_.label = label;
    AppInputDecoration d = decorator_->decoration();
    d.label = options_.label;
    decorator_->setDecoration(std::move(d));
    // The clear button's tooltip and accessible name contain the label.
    refreshSuffix();
    updateGeometry();
}

void AppTextField::setHint(std::optional<QString> hint) {
    if (hint == options_.hint) {
        return;
    }
    options_.hint = std::move(hint);
    AppInputDecoration d = decorator_->decoration();
    d.hint = options_.hint;
    decorator_->setDecoration(std::move(d));
    // The hint is held twice, in the decoration and as the editor's placeholder. The placeholder
    // is set again here according to the present focus.
    showHint(editor() && editor()->hasFocus());
}

void AppTextField::setSupportingText(std::optional<QString> text) {
    if (text == options_.supportingText) {
        return;
    }
    options_.supportingText = std::move(text);
    AppInputDecoration d = decorator_->decoration();
    d.helper = options_.supportingText;
    decorator_->setDecoration(std::move(d));
    updateGeometry();
}

void AppTextField::setEnabledField(bool enabled) {
    // Raises EnabledChange, and changeEvent then updates the clear button.
    setEnabled(enabled);
}

void AppTextField::applyDirection() {
    if (plain_) {
        applyPlainDirection();
        return;
    }
    if (!line_) {
        return;
    }
    // Typed text sits at the field's start side whatever it reads in: an
    // address or a Latin name in an Arabic field starts at the right, as its
    // label does. Digits of a phone number read left to right.
    if (options_.keyboardType == AppKeyboardType::phone) {
        line_->setLayoutDirection(Qt::LeftToRight);
    }
    // Uses the field's direction rather than the editor's, which may just have been forced left to
    // right: a phone number in a mirrored field keeps its digit order yet sits at the right.
    line_->setAlignment(alignmentIn(Qt::AlignLeading | Qt::AlignVCenter, layoutDirection()));
}

void AppTextField::applyPlainDirection() {
    const bool wasSyncing = syncing_;
    syncing_ = true; // a format is no edit of the text
    applyPlainTextDirection(plain_, options_.keyboardType == AppKeyboardType::phone);
    // fromController calls this in the middle of its own update, so the earlier value is restored;
    // a plain false would end the protection of that update too soon.
    syncing_ = wasSyncing;
    keepUnscrolledAcross();
}

void AppTextField::keepUnscrolledAcross() {
    // A mirrored editor counts its offset from the range's end.
    QScrollBar* across = plain_->horizontalScrollBar();
    const int unscrolled = plain_->isRightToLeft() ? across->maximum() : across->minimum();
    // setValue emits valueChanged, which leads back here; the comparison ends that loop.
    if (across->value() != unscrolled) {
        across->setValue(unscrolled);
    }
}

void AppTextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        refreshSuffix();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        applyDirection();
    }
}

void AppTextField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyDirection();
    if (options_.autofocus) {
        // Cleared at the first show, so hiding and showing the field again does not pull the focus
        // back to it.
        options_.autofocus = false;
        editor()->setFocus(Qt::OtherFocusReason);
    }
}

void AppTextField::showHint(bool show) {
    // The hint shows only under the floating label, never over the resting
    // one; without a label nothing else says what the field is for.
    const QString hint = (show || options_.label.isEmpty()) && options_.hint ? *options_.hint : QString();
    if (line_) {
        line_->setPlaceholderText(hint);
    } else if (plain_) {
        plain_->setPlaceholderText(hint);
    }
}

// Watches the editor and its viewport without consuming anything: each event goes on to the base
// class, and the editor still handles it.
bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
    if (plain_ && watched == plain_ && event->type() == QEvent::FontChange) {
        fitPlainHeight(); // the text scale changed
    }
    // The text wraps anew at the viewport's new width; fitted once the editor has settled.
    if (plain_ && watched == plain_->viewport() && event->type() == QEvent::Resize && !fitPending_) {
        // Several resizes before the event loop runs lead to a single fit. Queuing it keeps the
        // height from changing inside the resize being handled, and with this as context the call
        // is dropped if the field is destroyed first.
        fitPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                fitPending_ = false;
                fitPlainHeight();
            },
            Qt::QueuedConnection);
    }
    if (watched == editor() && event->type() == QEvent::FocusOut) {
        showHint(false);
    }
    if (watched == editor() && event->type() == QEvent::FocusIn) {
        // Focus brings the hint in and FocusOut takes it away again, except in a field without a
        // label, where showHint keeps it.
        showHint(true);
        scrollFieldIntoView(this);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velquin
