/*
 * Builds the bodies of the confirmation, notice, text prompt and permission dialogs and awaits
 * their answers. A build function returns a body without a parent; the matching show function
 * hands it to showAppDialog and waits. The buttons end the wait through closeAppModal, and the
 * value they pass must have the type the show function awaits: bool, or QString for the prompt. An
 * empty result means that no value was given. The buttons stand in a DialogActionRow, which wraps
 * them when the width is short.
 */
#include "core/widgets/app_confirm_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/role_label.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <stdexcept>

namespace velquin {

namespace {
// The variant property marks the button's look for the styling. Auto-default lets Enter press the
// button while it has the focus.
QPushButton* filledButton(const QString& text, bool destructive, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", destructive ? QStringLiteral("destructive") : QStringLiteral("filled"));
    button->setAutoDefault(true);
    return button;
}
} // namespace

// The row's height depends on how many lines its buttons need, so the policy must announce
// height-for-width; otherwise the enclosing layout would not ask heightForWidth.
DialogActionRow::DialogActionRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The row takes the button as its child. It has no layout of its own: updateGeometry reports the
// changed hints to the enclosing layout, and resizeEvent places the buttons.
void DialogActionRow::addButton(QAbstractButton* button) {
    button->setParent(this);
    buttons_ << button;
    updateGeometry();
}

// Returns one rectangle per button, in the order of buttons_, for a left-to-right row. With a gap
// of 8, a width of 200 and buttons 90, 80 and 60 wide, the first two need 178 and start at x = 22;
// the third would make it 246, so it goes on a second line at x = 140.
QList<QRect> DialogActionRow::arrange(int width) const {
    const int gap = ModalTokens::kButtonSpacing;
    // Greedy lines in logical order, each line pushed to the end.
    QList<QRect> out;
    QList<QSize> line;
    int y = 0;
    const auto flush = [&] {
        // Starts at minus one gap because the loop adds a gap for each button, one more than lie
        // between them.
        int used = -gap;
        int height = 0;
        for (const QSize& s : line) {
            used += s.width() + gap;
            height = std::max(height, s.height());
        }
        // A line wider than the row starts at 0, and the button itself is cut to the row's width
        // below.
        int x = std::max(0, width - used);
        for (const QSize& s : line) {
            out << QRect(x, y, std::min(s.width(), width), s.height());
            x += s.width() + gap;
        }
        y += height + gap;
        line.clear();
    };
    int lineWidth = 0;
    for (QAbstractButton* b : buttons_) {
        const QSize s = b->sizeHint();
        // The check for an empty line lets a button that is too wide have a line to itself,
        // without an empty line before it.
        if (!line.isEmpty() && lineWidth + gap + s.width() > width) {
            flush();
            lineWidth = 0;
        }
        lineWidth += (line.isEmpty() ? 0 : gap) + s.width();
        line << s;
    }
    // The loop flushes only when a further button does not fit, so the last line is still pending
    // here.
    if (!line.isEmpty()) {
        flush();
    }
    return out;
}

int DialogActionRow::heightForWidth(int width) const {
    int bottom = 0;
    for (const QRect& r : arrange(width)) {
        // bottom() is the last row inside the rectangle, so the height is one more. Without
        // buttons the result is 0.
        bottom = std::max(bottom, r.bottom() + 1);
    }
    return bottom;
}

QSize DialogActionRow::sizeHint() const {
    // The preferred width holds all the buttons on one line. Without buttons the sum stays at
    // minus one gap, which the clamp below turns into 0.
    int width = -ModalTokens::kButtonSpacing;
    for (QAbstractButton* b : buttons_) {
        width += b->sizeHint().width() + ModalTokens::kButtonSpacing;
    }
    width = std::max(width, 0);
    return {width, heightForWidth(width)};
}

QSize DialogActionRow::minimumSizeHint() const {
    // The row can shrink to its widest button, as the others then wrap onto lines of their own.
    int width = 0;
    for (QAbstractButton* b : buttons_) {
        width = std::max(width, b->minimumSizeHint().width());
    }
    return {width, heightForWidth(width)};
}

void DialogActionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QList<QRect> rects = arrange(width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < buttons_.size(); ++i) {
        QRect r = rects[i];
        if (rtl) {
            // Mirrors the rectangle for right-to-left. In a row 200 wide, a button covering 22 to
            // 111 moves to 200 - 111 - 1 = 88, so its distance of 22 is now on the right.
            r.moveLeft(width() - r.right() - 1);
        }
        buttons_[i]->setGeometry(r);
    }
}

MutedTextButton::MutedTextButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setProperty("variant", QStringLiteral("text"));
    setAutoDefault(true);
}

void MutedTextButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the bevel. The label is painted by hand below, because the full button
    // drawing would give it the style's text colour and not the muted one.
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    const AppColors& c = AppColors::of(this);
    p.setPen(isEnabled() ? c.textSecondary : c.textDisabled);
    p.setFont(font());
    // TextShowMnemonic treats an ampersand as a button label does: it underlines the next letter
    // and is not shown itself.
    p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

QWidget* dialogTitle(const QString& text, QWidget* parent) {
    auto* title = new RoleLabel(text, &AppTextTheme::titleLarge, &AppColors::textPrimary, parent);
    title->setObjectName(QStringLiteral("appDialogTitle"));
    title->setWordWrap(true);
    setAccessibleRole(title, QAccessible::Heading);
    return title;
}

namespace {

// A dialog body named name: its column with the title, then gap.
QVBoxLayout* dialogColumn(QWidget* body, const QString& name, const QString& title, int gap) {
    // The tests or styles can find the body by its object name, while the title becomes its
    // accessible name.
    body->setObjectName(name);
    body->setAccessibleName(title);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogTitle(title, body));
    column->addSpacing(gap);
    return column;
}

// The message in style, then the gap before the actions.
void addDialogMessage(QVBoxLayout* column, QWidget* body, const QString& message, RoleLabel::StyleOf style) {
    auto* text = new RoleLabel(message, style, &AppColors::textSecondary, body);
    text->setObjectName(QStringLiteral("appDialogMessage"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(ModalTokens::kActionsGap);
}

// The confirmation's layout; without a cancel button it is the one-button notice.
QWidget* buildConfirmBody(QWidget* /*context*/, const QString& title, const QString& message,
                          const QString& confirmLabel, bool destructive, bool withCancel,
                          const std::optional<QString>& cancelText) {
    // The body has no parent yet, so whoever calls a build function must place it or delete it.
    auto* body = new QWidget;
    QVBoxLayout* column =
        dialogColumn(body, QStringLiteral("appConfirmDialog"), title, ModalTokens::kConfirmTitleGap);
    addDialogMessage(column, body, message, &AppTextTheme::bodyLarge);

    auto* actions = new DialogActionRow(body);
    QPushButton* cancel = nullptr;
    if (withCancel) {
        // Only an absent cancelText falls back to the catalogue's wording; a text that is set but
        // empty is used as it is.
        cancel = new MutedTextButton(cancelText.value_or(QString()));
        if (!cancelText) {
            followCatalogueText(cancel, &AppLocalizations::commonCancel);
        }
        cancel->setObjectName(QStringLiteral("appDialogCancel"));
        actions->addButton(cancel);
        // The button is also the connection's context, so the lambda cannot run after the button
        // is gone.
        QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { closeAppModal(cancel, false); });
    }
    auto* confirm = filledButton(confirmLabel, destructive, nullptr);
    confirm->setObjectName(QStringLiteral("appDialogConfirm"));
    actions->addButton(confirm);
    column->addWidget(actions);
    QObject::connect(confirm, &QPushButton::clicked, confirm, [confirm] { closeAppModal(confirm, true); });
    // A destructive dialog starts with the focus on Cancel, so that a hasty Enter does not carry
    // out the action. Otherwise, or with no cancel button, Confirm gets it.
    body->setFocusProxy(destructive && cancel ? static_cast<QWidget*>(cancel) : confirm);
    return body;
}

} // namespace

QWidget* buildAppConfirmDialog(QWidget* context, const QString& title, const QString& message,
                               const QString& confirmLabel, bool destructive,
                               const std::optional<QString>& cancelText) {
    return buildConfirmBody(context, title, message, confirmLabel, destructive, true, cancelText);
}

QWidget* buildAppMessageDialog(QWidget* context, const QString& title, const QString& message,
                               const QString& buttonLabel) {
    return buildConfirmBody(context, title, message, buttonLabel, false, false, std::nullopt);
}

QCoro::Task<void> showAppMessageDialog(QWidget* context, QString title, QString message,
                                       QString buttonLabel) {
    // The strings are taken by value because a coroutine outlives the call that starts it, and
    // references to a caller's temporaries would dangle after the first suspension.
    QWidget* body = buildAppMessageDialog(context, title, message, buttonLabel);
    auto task = showAppDialog<bool>(context, body);
    (void)co_await task;
}

QCoro::Task<bool> showAppConfirmDialog(QWidget* context, QString title, QString message, QString confirmLabel,
                                       bool destructive, std::optional<QString> cancelText) {
    QWidget* body = buildAppConfirmDialog(context, title, message, confirmLabel, destructive, cancelText);
    auto task = showAppDialog<bool>(context, body);
    const std::optional<bool> confirmed = co_await task;
    // Closing the dialog without an answer counts as a refusal.
    co_return confirmed.value_or(false);
}

QWidget* buildAppTextInputDialog(QWidget* /*context*/, const QString& title, const QString& label,
                                 const QString& confirmLabel, const QString& initialValue) {
    auto* body = new QWidget;
    QVBoxLayout* column =
        dialogColumn(body, QStringLiteral("appTextInputDialog"), title, ModalTokens::kPromptTitleGap);
    // The controller is a child of the body, as the buttons become too, so it lives as long as the
    // dialog whose lambdas use it.
    auto* controller = new AppTextController(initialValue, body);
    auto* confirm = filledButton(confirmLabel, false, nullptr);
    confirm->setObjectName(QStringLiteral("appDialogConfirm"));
    // Both sides are trimmed before comparing: with "Lunch" as the initial value, " Lunch " is no
    // change and cannot be submitted.
    const QString initial = initialValue.trimmed();
    const auto canSubmit = [controller, initial] {
        const QString text = controller->text().trimmed();
        return !text.isEmpty() && text != initial;
    };
    const auto submit = [confirm, controller, canSubmit] {
        // Checked again here, because submitting from the field does not pass through the confirm
        // button and its disabled state.
        if (canSubmit()) {
            closeAppModal(confirm, controller->text().trimmed());
        }
    };
    auto* field = new AppTextField({.label = label,
                                    .controller = controller,
                                    .capitalization = AppCapitalization::sentences,
                                    .onSubmitted = [submit](const QString&) { submit(); }},
                                   body);
    field->setObjectName(QStringLiteral("appDialogField"));
    column->addWidget(field);
    column->addSpacing(ModalTokens::kActionsGap);
    auto* actions = new DialogActionRow(body);
    auto* cancel = new MutedTextButton(QString());
    followCatalogueText(cancel, &AppLocalizations::commonCancel);
    cancel->setObjectName(QStringLiteral("appDialogCancel"));
    actions->addButton(cancel);
    actions->addButton(confirm);
    column->addWidget(actions);
    // Sets the first state by hand, as textChanged reports only later edits. The text is still the
    // initial one, so the button starts disabled.
    confirm->setEnabled(canSubmit());
    QObject::connect(controller, &AppTextController::textChanged, confirm,
                     [confirm, canSubmit] { confirm->setEnabled(canSubmit()); });
    // Closes without a value, where the yes-or-no dialogs pass false, so the caller can tell a
    // cancelled prompt from a text.
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { closeAppModal(cancel); });
    QObject::connect(confirm, &QPushButton::clicked, confirm, submit);
    body->setFocusProxy(field);
    return body;
}

QCoro::Task<std::optional<QString>> showAppTextInputDialog(QWidget* context, QString title, QString label,
                                                           QString confirmLabel, QString initialValue) {
    QWidget* body = buildAppTextInputDialog(context, title, label, confirmLabel, initialValue);
    auto task = showAppDialog<QString>(context, body);
    std::optional<QString> text = co_await task;
    co_return text;
}

QWidget* buildPermissionSettingsDialog(QWidget* /*context*/, const QString& title, const QString& message) {
    auto* body = new QWidget;
    QVBoxLayout* column =
        dialogColumn(body, QStringLiteral("appPermissionDialog"), title, ModalTokens::kPromptTitleGap);
    addDialogMessage(column, body, message, &AppTextTheme::bodyMedium);
    auto* actions = new DialogActionRow(body);
    // A plain button with the text variant, so the style paints its label; it is not muted like
    // Cancel in the other dialogs.
    auto* later = new QPushButton;
    followCatalogueText(later, &AppLocalizations::permissionDialogNotNow);
    later->setObjectName(QStringLiteral("appDialogCancel"));
    later->setProperty("variant", QStringLiteral("text"));
    later->setAutoDefault(true);
    auto* open = new QPushButton;
    followCatalogueText(open, &AppLocalizations::commonOpenSettings);
    open->setObjectName(QStringLiteral("appDialogConfirm"));
    open->setProperty("variant", QStringLiteral("text"));
    open->setAutoDefault(true);
    actions->addButton(later);
    actions->addButton(open);
    column->addWidget(actions);
    QObject::connect(later, &QPushButton::clicked, later, [later] { closeAppModal(later, false); });
    QObject::connect(open, &QPushButton::clicked, open, [open] { closeAppModal(open, true); });
    // Opening the settings destroys nothing, so the focus starts on the affirmative button.
    body->setFocusProxy(open);
    return body;
}

QCoro::Task<bool> showPermissionSettingsDialog(QWidget* context, QString title, QString message) {
    QWidget* body = buildPermissionSettingsDialog(context, title, message);
    auto task = showAppDialog<bool>(context, body);
    const std::optional<bool> open = co_await task;
    // Only the button that opens the settings yields true; "not now" and a dismissal without an
    // answer both yield false.
    co_return open.value_or(false);
}

} // namespace velquin
