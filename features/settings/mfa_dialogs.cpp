/*
 * Builds the two dialogs around a change of the second factor: one collects a password and a code
 * and closes with them as an MFAChangeProof, the other shows fresh backup codes. Each has a plain
 * builder for its body and a coroutine that shows that body and waits until it closes. In the
 * proof dialog both text controllers feed refresh(), which enables the confirm button, and
 * submit(), which repeats the check before it closes the dialog. Switching between the two kinds
 * of code replaces the code field but keeps its controller, the password and the buttons.
 */
#include "features/settings/mfa_dialogs.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/role_label.h"
#include "core/widgets/tab_order.h"
#include "features/settings/mfa_settings_state.h"
#include "features/settings/secret_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// These limit what can be typed. The patterns in mfaProofCanSubmit() hold the same 6 and 8 as
// literals, so the two places have to change together, or a full field could never enable the
// confirm button.
constexpr int kTotpDigits = 6;
constexpr int kBackupCodeLength = 8;

QLabel* dialogMessage(const QString& text, QWidget* parent) {
    auto* label = new RoleLabel(text, &AppTextTheme::bodyMedium, &AppColors::textSecondary, parent);
    label->setObjectName(QStringLiteral("appDialogMessage"));
    label->setWordWrap(true);
    return label;
}

QPushButton* copyButton(const QString& label, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setIcon(appIcon(icon_glyphs::contentCopy));
    button->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
    // An auto-default button in a QDialog can be pressed by Enter from another widget; copying
    // should need its own click or key press.
    button->setAutoDefault(false);
    return button;
}

// The proof dialog: its fields' texts live only here and leave as the result.
class MFAChangeDialog : public QWidget {
public:
    MFAChangeDialog(QWidget* context, const MFAChangeDialogText& text) : t_(localizationsOrEnglish(context)) {
        setObjectName(QStringLiteral("mfaChangeDialog"));
        setAccessibleName(text.title);
        // Both controllers belong to the dialog and not to a field, so code_ outlives the code
        // field each time that one is replaced.
        password_ = new AppTextController(QString(), this);
        code_ = new AppTextController(QString(), this);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        column_->addWidget(dialogTitle(text.title, this));
        column_->addSpacing(DesignTokens::kSpace8);
        column_->addWidget(dialogMessage(text.message, this));
        column_->addSpacing(DesignTokens::kSpace16);
        // Enter here only moves on to the code. The callback looks codeField_ up when it runs, so
        // after a switch it reaches the new field.
        auto* passwordField = new AppTextField(
            {.label = t_.profileSetpasswordsheetCustomPassword(),
             .controller = password_,
             .autofillHints = {QStringLiteral("password")},
             .obscure = true,
             .autofocus = true,
             .onChanged = [this](const QString&) { refresh(); },
             .onSubmitted = [this](const QString&) { codeField_->setFocus(Qt::TabFocusReason); }},
            this);
        passwordField->setObjectName(QStringLiteral("mfaChange.password"));
        column_->addWidget(passwordField);
        column_->addSpacing(DesignTokens::kSpace8);
        // A layout of its own holds the code field's place between password and switch; a rebuilt
        // field added straight to column_ would land below the buttons.
        codeSlot_ = new QVBoxLayout;
        codeSlot_->setContentsMargins(0, 0, 0, 0);
        column_->addLayout(codeSlot_);
        switch_ = new QPushButton(this);
        switch_->setObjectName(QStringLiteral("mfaChange.switch"));
        switch_->setProperty("variant", QStringLiteral("text"));
        switch_->setAutoDefault(false);
        connect(switch_, &QPushButton::clicked, this, [this] { switchMode(); });
        column_->addWidget(switch_, 0, Qt::AlignLeading);
        column_->addSpacing(DesignTokens::kSpace24);

        auto* actions = new DialogActionRow(this);
        auto* cancel = new MutedTextButton(t_.commonCancel());
        cancel->setObjectName(QStringLiteral("appDialogCancel"));
        connect(cancel, &QPushButton::clicked, cancel, [cancel] { closeAppModal(cancel); });
        actions->addButton(cancel);
        confirm_ = new QPushButton(text.confirmLabel);
        confirm_->setObjectName(QStringLiteral("appDialogConfirm"));
        confirm_->setProperty("variant",
                              text.destructive ? QStringLiteral("destructive") : QStringLiteral("filled"));
        confirm_->setAutoDefault(false);
        connect(confirm_, &QPushButton::clicked, this, [this] { submit(); });
        actions->addButton(confirm_);
        column_->addWidget(actions);
        // Runs once switch_ and confirm_ exist: it sets the switch's text, and the callbacks it
        // installs reach confirm_ through refresh().
        buildCodeField();
        // The code field is built after the buttons (and again on each
        // switch): Tab reads the dialog from the top all the same.
        setTabBlocks(this, [this, passwordField, actions] {
            // The list is made at each call, so it names the field codeField_ points to at that
            // moment; a stored list would keep the one a switch deletes.
            return QList<QWidget*>{passwordField, codeField_.data(), switch_, actions};
        });
        setFocusProxy(passwordField);
        // With both texts empty this starts the confirm button disabled.
        refresh();
    }

    QPushButton* confirmButton() const { return confirm_; }

private:
    // Rebuilt for each mode, so the input rules and the keyboard follow it.
    void buildCodeField() {
        // deleteLater() waits for the event loop, so the old field is hidden first, or both would
        // show for a moment. Until it is gone, two children carry the name "mfaChange.code".
        if (codeField_) {
            codeField_->hide();
            codeField_->deleteLater();
        }
        // The controller is reused, so digits typed for the authenticator would otherwise turn up
        // in the backup field.
        code_->clear();
        AppTextFieldOptions o;
        o.controller = code_;
        o.onChanged = [this](const QString&) { refresh(); };
        o.onSubmitted = [this](const QString&) { submit(); };
        o.autocorrect = false;
        o.enableSuggestions = false;
        // A backup code is only cut to length while typing: "bbbb-22" can be entered, but leaves
        // confirm disabled. The authenticator field's validator keeps letters out, so "12a34"
        // becomes "1234".
        if (backup_) {
            o.label = t_.authMfaBackupCodeField();
            o.supportingText = t_.authMfaSubtitleBackup();
            o.keyboardType = AppKeyboardType::text;
            o.capitalization = AppCapitalization::characters;
            o.maxLength = kBackupCodeLength;
        } else {
            o.label = t_.authMfaAuthenticatorField();
            o.supportingText = t_.authMfaSubtitleAuthenticator();
            o.keyboardType = AppKeyboardType::number;
            o.autofillHints = {QStringLiteral("oneTimeCode")};
            o.validator = new DigitCodeValidator(kTotpDigits, this);
        }
        codeField_ = new AppTextField(o, this);
        codeField_->setObjectName(QStringLiteral("mfaChange.code"));
        codeSlot_->addWidget(codeField_);
        switch_->setText(backup_ ? t_.authMfaSwitchToAuthenticator() : t_.authMfaSwitchToBackup());
    }

    void switchMode() {
        // Read before the rebuild, which hides the old field and so takes the focus from it. A
        // user who was in the password field stays there.
        const bool refocus = switch_->hasFocus() || (codeField_ && codeField_->editor()->hasFocus());
        backup_ = !backup_;
        buildCodeField();
        if (refocus) {
            codeField_->setFocus(Qt::OtherFocusReason);
        }
        refresh();
    }

    void refresh() { confirm_->setEnabled(mfaProofCanSubmit(password_->text(), code_->text(), backup_)); }

    // Enter in the code field comes here even while the confirm button is disabled, so the input
    // is checked again; an incomplete proof leaves the dialog open.
    void submit() {
        if (const auto proof = mfaProofFrom(password_->text(), code_->text(), backup_)) {
            closeAppModal(confirm_, QVariant::fromValue(*proof));
        }
    }

    AppLocalizations t_;
    AppTextController* password_;
    AppTextController* code_;
    QVBoxLayout* column_;
    QVBoxLayout* codeSlot_;
    // Null until the first buildCodeField(), which tests for that before it removes an old field.
    QPointer<AppTextField> codeField_;
    QPushButton* switch_;
    QPushButton* confirm_;
    bool backup_ = false;
};

} // namespace

// The body is made without a parent; context only picks the language.
QWidget* buildMFAChangeDialog(QWidget* context, const MFAChangeDialogText& text) {
    return new MFAChangeDialog(context, text);
}

QCoro::Task<std::optional<MFAChangeProof>> askForMFAChangeProof(QWidget* context, MFAChangeDialogText text) {
    QWidget* body = buildMFAChangeDialog(context, text);
    // The type named here has to match the one submit() packs into its QVariant.
    auto showing = showAppDialog<MFAChangeProof>(context, body);
    std::optional<MFAChangeProof> proof = co_await showing;
    co_return proof;
}

QWidget* buildBackupCodesDialog(QWidget* context, const QStringList& codes) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("backupCodesDialog"));
    body->setAccessibleName(t.settingsMfasettingsscreenBackupCodes());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogTitle(t.settingsMfasettingsscreenBackupCodes(), body));
    column->addSpacing(DesignTokens::kSpace8);
    column->addWidget(dialogMessage(t.settingsMfasettingsscreenSaveTheseCodesInASafePlaceEa(), body));
    column->addSpacing(DesignTokens::kSpace16);
    // One string serves the block on screen and the clipboard, so both have the same codes in the
    // same order. The click handler keeps its own copy for as long as the button lives.
    const QString joined = codes.join(QLatin1Char('\n'));
    column->addWidget(secretBlock(joined, body));
    column->addSpacing(DesignTokens::kSpace24);
    auto* actions = new DialogActionRow(body);
    auto* copy = copyButton(t.settingsMfasettingsscreenCopyAll(), nullptr);
    copy->setObjectName(QStringLiteral("backupCodes.copy"));
    QObject::connect(copy, &QPushButton::clicked, copy, [copy, joined] {
        copySecretToClipboard(joined);
        AppNotificationOverlay::show(
            copy, localizationsOrEnglish(copy).settingsMfasettingsscreenBackupCodesCopiedToClipboard(),
            {.isSuccess = true});
    });
    actions->addButton(copy);
    auto* saved = new QPushButton(t.settingsMfaSetupSavedCodes());
    saved->setObjectName(QStringLiteral("appDialogConfirm"));
    saved->setProperty("variant", QStringLiteral("filled"));
    // Enter goes to this button rather than to copying; the body's focus proxy points here too.
    saved->setAutoDefault(true);
    QObject::connect(saved, &QPushButton::clicked, saved, [saved] { closeAppModal(saved, true); });
    actions->addButton(saved);
    column->addWidget(actions);
    body->setFocusProxy(saved);
    return body;
}

QCoro::Task<void> showBackupCodes(QWidget* context, QStringList codes) {
    QWidget* body = buildBackupCodesDialog(context, codes);
    // A click beside the dialog must not close it: the settings page keeps only the number of
    // codes and could not show them again.
    auto showing = showAppDialog<bool>(context, body, {.barrierDismissible = false});
    (void)co_await showing;
}

} // namespace velquin
