/*
 * Keeps a one-line editor, the host's controller and three aids (popup, chip row, preview) in
 * step. Typing goes through fromEditor, which flattens the text, writes it to the controller,
 * refreshes preview and popup and calls onChanged last; a host change goes through fromController,
 * which does not call onChanged. Both set syncing_ so that neither answers its own write.
 * refreshOpenToken works out the open token from the text before the cursor, and the popup keys
 * act on that state. Focus changes refresh chips and popup through queued calls, with a shared
 * pointer naming the field whose chip row shows.
 */
#include "features/jobs/variable_text_field.h"

#include "core/constants/icon_glyphs.h"
#include "core/constants/template_icon_glyphs.h"
#include "core/jobs/template_variables.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_scale_follower.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_glyph.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

// The one field whose chip row shows (the focused one), until the next
// field takes it over or it hides its row.
QPointer<VariableTextField>& chipRowOwner() {
    // A QPointer turns null by itself when the owning field is destroyed, so the next field to ask
    // never reaches a deleted one.
    static QPointer<VariableTextField> owner;
    return owner;
}

// Null means that w sits in no scroll area, which takesOverRowAbove treats as no match.
QAbstractScrollArea* nearestScrollArea(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
            return area;
    }
    return nullptr;
}

constexpr int kPopupWidth = 240;
constexpr int kPopupMaxHeight = 220;
constexpr int kPopupGap = 4;
constexpr int kRowHeight = 48;
constexpr int kCursorWidth = 2;

// Colours tokens by whether their key is listed. keys_ points at the field's own
// options_.variables, so a new list is seen without a new highlighter, but text already formatted
// changes only on rehighlight().
class TokenHighlighter : public QSyntaxHighlighter {
public:
    TokenHighlighter(QTextDocument* document, QWidget* owner, const QStringList* keys)
        : QSyntaxHighlighter(document), owner_(owner), keys_(keys) {}

protected:
    void highlightBlock(const QString& text) override {
        // With no listed keys nothing is marked; otherwise each token would carry the warning wave
        // in a field that offers no variables at all.
        if (keys_->isEmpty())
            return;
        const AppColors& c = AppColors::of(owner_);
        QTextCharFormat listed;
        listed.setForeground(c.textPrimary);
        listed.setBackground(c.surfaceSunken);
        listed.setFontWeight(QFont::Medium);
        QTextCharFormat unlisted;
        unlisted.setForeground(c.warningForeground);
        unlisted.setBackground(c.warningSoft);
        unlisted.setFontWeight(QFont::Medium);
        unlisted.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        unlisted.setUnderlineColor(c.warningForeground);
        auto it = variableTokenPattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            // The format covers the whole match, while the lookup uses the first capture group and
            // is case-sensitive: with only city listed, a captured City gets the warning look.
            setFormat(int(m.capturedStart()), int(m.capturedLength()),
                      keys_->contains(m.captured(1)) ? listed : unlisted);
        }
    }

private:
    QWidget* owner_;
    const QStringList* keys_;
};

} // namespace

// The suggestion list: a child of the window, so the editor keeps the focus.
class VariableSuggestionPopup : public QWidget {
public:
    VariableSuggestionPopup(QWidget* window, std::function<void(const QString&)> accept)
        : QWidget(window), accept_(std::move(accept)) {
        setObjectName(QStringLiteral("jobs.variable.popup"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        setAccessibleName(QStringLiteral("variables"));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, kPopupGap, 0, kPopupGap);
        l->setSpacing(0);
        rows_ = l;
    }

    // Rows are rebuilt only when the key list changes. The highlight is applied to all rows on
    // each call, because the arrow keys move it while the keys stay the same.
    void setKeys(const QStringList& keys, int highlight, const AppLocalizations& t) {
        if (keys != keys_) {
            keys_ = keys;
            // takeAt only detaches the layout item, so the row widget and the item each need their
            // own delete.
            while (QLayoutItem* item = rows_->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const QString& key : keys) {
                auto* row = new InteractiveSurface;
                row->setFocusPolicy(Qt::NoFocus);
                row->setMinimumHeight(kRowHeight);
                row->setAccessibleName(t.jobsVariableInsertChipSemanticsLabel(key));
                // The lambda holds its own copy of key, so a later tap does not depend on the list
                // passed in here.
                row->setOnTap([this, key] { accept_(key); });
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(12, 0, 12, 0);
                h->setSpacing(8);
                h->addWidget(new KitGlyph(icon_glyphs::codeBraces, 16, &AppColors::textSecondary));
                h->addWidget(
                    new ElidedLabel(key, settingsTextTheme(this).bodyMedium, &AppColors::textPrimary), 1);
                rows_->addWidget(row);
            }
        }
        highlight_ = highlight;
        for (int i = 0; i < rows_->count(); ++i) {
            // The cast holds because only the loop above adds to rows_, and it adds nothing but
            // InteractiveSurface rows.
            auto* row = static_cast<InteractiveSurface*>(rows_->itemAt(i)->widget());
            SurfaceSemantics s;
            s.selected = i == highlight;
            row->setSemantics(s);
            row->setAutoFillBackground(i == highlight);
            QPalette p = row->palette();
            p.setColor(QPalette::Window, AppColors::of(this).tintSoft);
            row->setPalette(p);
        }
        // Two keys give 2 * 48 + 2 * 4 = 104 pixels; from five keys on (248) the cap of 220
        // applies.
        const int h = std::min(kPopupMaxHeight, int(keys.size()) * kRowHeight + 2 * kPopupGap);
        resize(kPopupWidth, h);
        update();
    }
    const QStringList& keys() const { return keys_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surfaceRaised);
        // The half-pixel inset keeps the one-pixel pen inside the widget, so the border is not cut
        // at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    std::function<void(const QString&)> accept_;
    QVBoxLayout* rows_;
    QStringList keys_;
    int highlight_ = 0;
};

// Matching ignores case, and a key lands in one group only: for fi, the keys city, first_name,
// profile, Fix become first_name, Fix, profile. An empty query returns the list unchanged.
QStringList filteredVariableKeys(const QStringList& keys, const QString& query) {
    const QString q = query.toLower();
    if (q.isEmpty())
        return keys;
    QStringList starts;
    QStringList contains;
    for (const QString& key : keys) {
        const QString lower = key.toLower();
        if (lower.startsWith(q))
            starts << key;
        else if (lower.contains(q))
            contains << key;
    }
    return starts + contains;
}

// The pattern is anchored at the end, so a space or a closing brace after the key part means no
// open token. The returned index is that of the first brace: Hello {{na gives 6 and na, while {{{
// gives 1, since the match has to reach the end.
std::optional<std::pair<int, QString>> openTokenBefore(const QString& textBeforeCursor) {
    static const QRegularExpression open(QStringLiteral("\\{\\{([a-zA-Z0-9_]*)$"));
    const auto m = open.match(textBeforeCursor);
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{int(m.capturedStart()), m.captured(1)};
}

// Replaces everything from tokenStart to the cursor plus the closing braces already there, so
// accepting inside a finished token does not double them. For {{na}} with start 0, cursor 4 and
// key name, rest moves from 4 to 6, the text becomes {{name}} and the cursor 8.
std::pair<QString, int> acceptVariable(const QString& text, int tokenStart, int cursor, const QString& key) {
    int rest = cursor;
    for (int i = 0; i < 2 && rest < text.size() && text[rest] == QLatin1Char('}'); ++i)
        ++rest;
    const QString token = QStringLiteral("{{") + key + QStringLiteral("}}");
    return {text.left(tokenStart) + token + text.mid(rest), tokenStart + int(token.size())};
}

// setController comes near the end because it can write to the editor, the decorator and the
// preview label, which must exist by then. decorator_, chips_ and preview_ get their parent from
// the layout.
VariableTextField::VariableTextField(VariableTextFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    edit_ = new QPlainTextEdit;
    edit_->setObjectName(QStringLiteral("jobs.variable.editor"));
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setCursorWidth(kCursorWidth);
    // Tab leaves the field instead of typing a tab character, except while the popup shows, when
    // eventFilter takes the key first to accept a suggestion.
    edit_->setTabChangesFocus(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->document()->setDocumentMargin(0);
    edit_->setAccessibleName(options_.label);
    followTextScale(edit_, AppTheme::lightTheme().text.bodyLarge);
    for (QWidget* w : {static_cast<QWidget*>(edit_), edit_->viewport()}) {
        QPalette p = w->palette();
        // All three colour groups are cleared, or the editor's own base fill would come back when
        // the window is inactive or the field disabled.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, QPalette::Base, Qt::transparent);
        w->setPalette(p);
        w->setAutoFillBackground(false);
    }
    edit_->setFixedHeight(QFontMetrics(edit_->font()).lineSpacing() + 2);
    edit_->installEventFilter(this);
    // This passes the address of the member, not a copy, so options_.variables has to stay the
    // same object; setVariables assigns into it.
    highlighter_ = new TokenHighlighter(edit_->document(), edit_, &options_.variables);

    decorator_ = new AppInputDecorator(
        edit_, appInputDecoration(this, options_.label, {.error = options_.error, .hint = options_.hint}));
    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("jobs.variable.chips"));
    chipsLayout_ = new FlowLayout(chips_, 8, 0);
    chipsLayout_->setContentsMargins(0, 4, 0, 0);
    chips_->hide();
    preview_ = new QWidget;
    auto* pl = new QHBoxLayout(preview_);
    pl->setContentsMargins(4, 8, 0, 0);
    pl->setSpacing(8);
    pl->addWidget(new KitGlyph(icon_glyphs::eye, 16, &AppColors::textTertiary), 0, Qt::AlignTop);
    previewLabel_ =
        new ElidedLabel(QString(), AppTheme::lightTheme().text.bodySmall, &AppColors::textSecondary);
    previewLabel_->setMaxLines(0);
    pl->addWidget(previewLabel_, 1);
    preview_->hide();

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(decorator_);
    l->addWidget(chips_);
    l->addWidget(preview_);

    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { fromEditor(); });
    // Cursor moves are watched as well, since stepping into or out of a token opens or closes the
    // popup without any change of text.
    connect(edit_, &QPlainTextEdit::cursorPositionChanged, this, [this] { refreshOpenToken(); });
    setController(options_.controller);
    refreshChips();
}

// The popup is a child of the window, so it would outlive this field and its callback would call
// into a deleted object. popup_ is already null if the window deleted it first.
VariableTextField::~VariableTextField() {
    if (popup_)
        delete popup_.data();
}

// Drops the link to the former controller first, so a later change there cannot overwrite this
// field. A null controller is replaced by one the field owns; a host's controller is not deleted
// here.
void VariableTextField::setController(AppTextController* controller) {
    if (binding_)
        disconnect(binding_);
    controller_ = controller;
    if (!controller_) {
        controller_ = new AppTextController(QString(), this);
    }
    binding_ = connect(controller_, &AppTextController::textChanged, this,
                       [this](const QString& text) { fromController(text); });
    fromController(controller_->text());
}

void VariableTextField::fromController(const QString& text) {
    // syncing_ stops the echo of the field's own write; the comparison spares a reset of the
    // document when the host sends back what is already shown.
    if (syncing_ || text == edit_->toPlainText())
        return;
    syncing_ = true;
    // setPlainText puts the cursor at the start, so its index is saved first and cut to the new
    // length: index 8 becomes 2 when the new text is Hi.
    const int position = std::min(edit_->textCursor().position(), int(text.size()));
    edit_->setPlainText(text);
    QTextCursor cursor = edit_->textCursor();
    cursor.setPosition(position);
    edit_->setTextCursor(cursor);
    decorator_->setHasText(!text.isEmpty());
    syncing_ = false;
    refreshPreview();
    // Needed once the cursor is back in place: the cursor signal does not look at syncing_, so the
    // token state may have been worked out for a passing position.
    refreshOpenToken();
}

// Runs on textChanged, and is called directly by acceptSuggestion after its guarded write.
void VariableTextField::fromEditor() {
    if (syncing_)
        return;
    QString text = edit_->toPlainText();
    // One line: a pasted line break becomes a space.
    if (text.contains(QLatin1Char('\n')) || text.contains(QChar::ParagraphSeparator)) {
        const int position = edit_->textCursor().position();
        // Each break is replaced by exactly one space, so a cursor index taken before still points
        // at the same place.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QChar::ParagraphSeparator, QLatin1Char(' '));
        // The guard keeps this inner setPlainText from entering fromEditor a second time.
        syncing_ = true;
        edit_->setPlainText(text);
        QTextCursor cursor = edit_->textCursor();
        cursor.setPosition(std::min(position, int(text.size())));
        edit_->setTextCursor(cursor);
        syncing_ = false;
    }
    decorator_->setHasText(!text.isEmpty());
    // If the controller signals the change during setText, the guard makes fromController ignore
    // it.
    syncing_ = true;
    controller_->setText(text);
    syncing_ = false;
    refreshPreview();
    refreshOpenToken();
    // Called when controller, preview and popup already match the text, so a host that reads the
    // field or calls a setter from the callback meets finished state.
    if (options_.onChanged)
        options_.onChanged(text);
}

void VariableTextField::setVariables(QStringList variables) {
    if (variables == options_.variables)
        return;
    options_.variables = std::move(variables);
    // The highlighter sees the new list through its pointer but keeps the old formats until told
    // to run again.
    highlighter_->rehighlight();
    refreshChips();
    // If a token is open, the popup is filtered again from the new list and its highlight returns
    // to the first row; with no match it closes.
    refreshOpenToken();
}

void VariableTextField::setPreviewValues(QMap<QString, QString> values) {
    if (values == options_.previewValues)
        return;
    options_.previewValues = std::move(values);
    refreshPreview();
}

void VariableTextField::setError(std::optional<QString> error) {
    if (error == options_.error)
        return;
    options_.error = std::move(error);
    decorator_->setDecoration(
        appInputDecoration(this, options_.label, {.error = options_.error, .hint = options_.hint}));
}

// With no preview values the text comes back as it is, so refreshPreview finds no difference to
// show. Otherwise the values are copied into a map of optionals to pass to substituteVariables.
QString VariableTextField::previewText() const {
    const QString text = controller_->text();
    if (options_.previewValues.isEmpty())
        return text;
    QMap<QString, std::optional<QString>> values;
    for (auto it = options_.previewValues.cbegin(); it != options_.previewValues.cend(); ++it)
        values.insert(it.key(), it.value());
    return substituteVariables(text, values);
}

// isHidden tells whether the preview itself was hidden; isVisible would also be false while the
// window is not shown.
bool VariableTextField::previewShown() const {
    return !preview_->isHidden();
}

void VariableTextField::refreshPreview() {
    const QString text = controller_->text();
    const QString preview = previewText();
    // Three conditions must hold: the text has a token, the substitution changed something, and
    // the outcome is more than blanks. A text without tokens would only be repeated below itself.
    const bool show =
        variableTokenPattern().match(text).hasMatch() && preview != text && !preview.trimmed().isEmpty();
    previewLabel_->setText(preview);
    preview_->setVisible(show);
}

bool VariableTextField::chipsShown() const {
    return !chips_->isHidden();
}

// The row needs focus and at least one key. Chips are built on the first such call, so a field
// that never had the focus holds none.
void VariableTextField::refreshChips() {
    const bool show = !options_.variables.isEmpty() && edit_->hasFocus();
    if (show && chipsLayout_->count() != options_.variables.size()) {
        while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    if (show && chipsLayout_->count() == 0) {
        const AppLocalizations t = localizationsOrEnglish(this);
        for (const QString& key : options_.variables) {
            auto* chip = new AppChip({.label = key,
                                      .icon = icon_glyphs::plus,
                                      .onTap = [this, key] { insertVariableAtCursor(key); },
                                      .semanticLabel = t.jobsVariableInsertChipSemanticsLabel(key)});
            // A chip press leaves the focus (and the cursor) in the editor.
            chip->setFocusPolicy(Qt::NoFocus);
            // Focus policy is set per widget and not inherited, so a focusable child of the chip
            // could still take the focus.
            for (QWidget* w : chip->findChildren<QWidget*>())
                w->setFocusPolicy(Qt::NoFocus);
            chipsLayout_->addWidget(chip);
        }
    }
    if (show) {
        // The row sits on the side chosen when the focus came.
        auto* column = static_cast<QVBoxLayout*>(layout());
        // The order is chips, decorator, preview or decorator, chips, preview. Once chips_ is
        // taken out, decorator and preview are left, so index 1 lands between them.
        if (column->indexOf(chips_) != (chipsAbove_ ? 0 : 1)) {
            column->removeWidget(chips_);
            column->insertWidget(chipsAbove_ ? 0 : 1, chips_);
        }
        // The 4 pixel gap goes on the side that faces the editor.
        chipsLayout_->setContentsMargins(0, chipsAbove_ ? 0 : 4, 0, chipsAbove_ ? 4 : 0);
        chipRowOwner() = this;
    } else if (chipRowOwner() == this) {
        // Cleared only by the field that holds it, so a refresh that comes late cannot wipe out a
        // newer owner.
        chipRowOwner() = nullptr;
    }
    chips_->setVisible(show);
}

// True when the row belongs to a field higher up in the same scroll area that no longer has the
// focus. Hiding that row pulls this field up, and a row placed above this editor pushes it down
// again. A field in no scroll area does not qualify.
bool VariableTextField::takesOverRowAbove() const {
    VariableTextField* owner = chipRowOwner();
    if (options_.variables.isEmpty() || !owner || owner == this || owner->edit_->hasFocus())
        return false;
    if (!isVisible() || !owner->isVisible())
        return false;
    QAbstractScrollArea* area = nearestScrollArea(this);
    if (!area || area != nearestScrollArea(owner))
        return false;
    // Global coordinates make the two fields comparable even if their parents differ; a smaller y
    // is higher on the screen.
    return owner->mapToGlobal(QPoint(0, 0)).y() < mapToGlobal(QPoint(0, 0)).y();
}

// A selection or a lost focus counts as no open token. A tokenStart_ of -1 records that, and
// acceptSuggestion then does nothing.
void VariableTextField::refreshOpenToken() {
    const QTextCursor cursor = edit_->textCursor();
    if (edit_->hasFocus() && !cursor.hasSelection()) {
        if (auto open = openTokenBefore(edit_->toPlainText().left(cursor.position()))) {
            tokenStart_ = open->first;
            openQuery_ = open->second;
            // A new query or cursor place starts again at the first row. The arrow keys call
            // showOrUpdatePopup directly, so their choice is not reset here.
            highlight_ = 0;
            showOrUpdatePopup();
            return;
        }
    }
    openQuery_.clear();
    tokenStart_ = -1;
    hidePopup();
}

QStringList VariableTextField::popupKeys() const {
    return popupShown() ? popup_->keys() : QStringList{};
}

bool VariableTextField::popupShown() const {
    return popup_ && popup_->isVisible();
}

void VariableTextField::showOrUpdatePopup() {
    const QStringList keys = filteredVariableKeys(options_.variables, openQuery_);
    // Hiding on an empty list also keeps the clamp below valid and lets eventFilter divide by the
    // key count while the popup shows.
    if (keys.isEmpty()) {
        hidePopup();
        return;
    }
    highlight_ = std::clamp(highlight_, 0, int(keys.size()) - 1);
    // Made on first use, because in the constructor window() may still be the field itself rather
    // than the window it ends up in.
    if (!popup_)
        popup_ = new VariableSuggestionPopup(window(), [this](const QString& key) { acceptSuggestion(key); });
    popup_->setKeys(keys, highlight_, localizationsOrEnglish(this));
    placePopup();
    popup_->show();
    popup_->raise();
}

void VariableTextField::placePopup() {
    if (!popup_)
        return;
    const QPoint below = decorator_->mapTo(window(), QPoint(0, decorator_->box().bottom() + kPopupGap));
    int x = below.x();
    // Right to left, the popup's right edge lines up with the decorator's: an edge at 390 gives x
    // = 390 - 240 = 150.
    if (layoutDirection() == Qt::RightToLeft)
        x = decorator_->mapTo(window(), QPoint(decorator_->width(), 0)).x() - kPopupWidth;
    // In a 400 pixel window x stays between 0 and 160. The inner max stops the upper bound from
    // going negative in a window narrower than the popup, where std::clamp would have no valid
    // range.
    popup_->move(std::clamp(x, 0, std::max(0, window()->width() - kPopupWidth)), below.y());
}

void VariableTextField::hidePopup() {
    if (popup_)
        popup_->hide();
}

// Reached from a tap on a row and from Return or Tab. For Hi {{ci with start 3, cursor 7 and key
// city, the text becomes Hi {{city}} and the cursor 11.
void VariableTextField::acceptSuggestion(const QString& key) {
    const QTextCursor cursor = edit_->textCursor();
    if (tokenStart_ < 0 || cursor.hasSelection())
        return;
    const auto [text, position] = acceptVariable(edit_->toPlainText(), tokenStart_, cursor.position(), key);
    hidePopup();
    tokenStart_ = -1;
    // Guarded so that the host does not get the new text while the cursor is still at the start;
    // fromEditor reports it after the cursor is set.
    syncing_ = true;
    edit_->setPlainText(text);
    QTextCursor next = edit_->textCursor();
    next.setPosition(position);
    edit_->setTextCursor(next);
    syncing_ = false;
    fromEditor();
}

// insertText replaces a selection, if there is one, and fires textChanged, so fromEditor does the
// rest.
void VariableTextField::insertVariableAtCursor(const QString& key) {
    QTextCursor cursor = edit_->textCursor();
    cursor.insertText(QStringLiteral("{{") + key + QStringLiteral("}}"));
    edit_->setTextCursor(cursor);
    edit_->setFocus(Qt::OtherFocusReason);
}

bool VariableTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Decided as the focus comes, while the field it came from still
        // owns the row (its own refresh is queued behind this event).
        if (event->type() == QEvent::FocusIn)
            chipsAbove_ = takesOverRowAbove();
        // The hint shows only under the floating label, never over the resting one.
        edit_->setPlaceholderText(event->type() == QEvent::FocusIn && options_.hint ? *options_.hint
                                                                                    : QString());
        // Queued calls run in the order they were posted. The old field's FocusOut comes first, so
        // its row closes and gives up ownership before the new field's row opens.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer(this)] {
                if (self) {
                    self->refreshChips();
                    self->refreshOpenToken();
                }
            },
            Qt::QueuedConnection);
        break;
    case QEvent::ShortcutOverride: {
        // While the list shows, Escape closes it instead of leaving the page.
        auto* key = static_cast<QKeyEvent*>(event);
        if (popupShown() && key->key() == Qt::Key_Escape) {
            // Accepting this event makes Qt deliver Escape as a KeyPress instead of firing a
            // shortcut; the KeyPress case then hides the popup.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool keypad = key->modifiers().testFlag(Qt::KeypadModifier);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Held keys are left out, so a Return still down cannot accept a suggestion; it falls
        // through to the check that swallows Enter.
        if (popupShown() && !key->isAutoRepeat()) {
            const QStringList keys = popup_->keys();
            const int n = int(keys.size());
            if (key->key() == Qt::Key_Down) {
                // n is at least 1 while the popup shows. With two keys, Down on the last row gives
                // (1 + 1) % 2 = 0.
                highlight_ = (highlight_ + 1) % n;
                showOrUpdatePopup();
                return true;
            }
            if (key->key() == Qt::Key_Up) {
                // Adding n - 1 instead of subtracting 1 avoids a negative remainder: with two
                // keys, row 0 becomes (0 + 2 - 1) % 2 = 1.
                highlight_ = (highlight_ + n - 1) % n;
                showOrUpdatePopup();
                return true;
            }
            // Keypad Enter does not accept; it reaches the enter check below with the popup still
            // open.
            if ((enter && !keypad) || key->key() == Qt::Key_Tab) {
                acceptSuggestion(keys.value(std::clamp(highlight_, 0, n - 1)));
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // The token itself stays open, so the next matching character typed brings the
                // list back.
                hidePopup();
                return true;
            }
        }
        // One line: Enter never breaks it; the page may use it.
        if (enter) {
            // Returning true keeps the key from the editor, while the ignored state lets Qt offer
            // it to the parent widgets.
            event->ignore();
            return true;
        }
        break;
    }
    case QEvent::Resize:
    case QEvent::Move:
        placePopup();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void VariableTextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Token colours are stored in the text formats, so a new palette or style does not reach them
    // by itself.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        highlighter_->rehighlight();
}

} // namespace velquin::jobs
