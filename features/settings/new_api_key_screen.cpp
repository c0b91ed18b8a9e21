/*
 * Lets a user create an API key or change the scopes of an existing one, and shows a new key's
 * secret in a modal dialog. The screen builds its fixed widgets once, then redraws title, scope
 * rows, notice and button in render() after each change of the selection or the submitting flag. A
 * click runs submit(), which validates and starts runSubmit(); that coroutine either creates a key
 * and waits on the reveal dialog, or hands the edit to saveKeyScopes(). Both routes drop the
 * cached key list, and the screen may be destroyed during any wait, so the code checks that it
 * still exists before touching it again.
 */
#include "features/settings/new_api_key_screen.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/auth/auth_exceptions.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/modal_host.h"
#include "core/widgets/section_labels.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/secret_text.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("NewAPIKeyScreen");
// Serves both as the page's back fallback and as the place to go after a successful save.
const QString kDeveloper = QStringLiteral("/settings/developer");
constexpr int kMaxNameLength = 80;

// Drops order and duplicates, so scope lists compare by content: [a, b] and [b, a, a] count as
// equal.
QSet<QString> asSet(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

const Json* codeOf(const http::HttpFailure& failure) {
    const Json* body = failure.jsonObjectBody();
    return body ? wire::find(*body, "code") : nullptr;
}

// Status and code must both match. The is_string() test comes before get(), so a code that is
// absent or not text is just a mismatch and never reaches the conversion.
bool hasCode(const http::HttpFailure& failure, int status, const char* code) {
    const Json* value = codeOf(failure);
    return failure.statusCode() == status && value && value->is_string() && value->get<std::string>() == code;
}

// The reveal dialog's body: refuses every dismissal but its own button.
class RevealContent : public QWidget, public ModalDismissGuard {
public:
    RevealContent(const AppLocalizations& t, const QString& name, const QString& key) : t_(t) {
        setObjectName(QStringLiteral("apiKeyReveal"));
        const AppTextTheme& text = AppTheme::lightTheme().text;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(DesignTokens::kSpace12);
        column->addWidget(dialogTitle(t.developerRevealTitle()));

        AppCardParams warn;
        warn.color = [](const AppColors& c) { return c.warningSoft; };
        warn.outlineWidth = 0;
        auto* warning = new QWidget;
        auto* warningRow = new QHBoxLayout(warning);
        warningRow->setContentsMargins(0, 0, 0, 0);
        warningRow->setSpacing(DesignTokens::kSpace8);
        warningRow->addWidget(new KitGlyph(icon_glyphs::alertOutline, 20,
                                           [](const AppColors& c) { return c.warningForeground; }),
                              0, Qt::AlignTop);
        auto* warningText =
            new ElidedLabel(t.developerRevealWarning(), text.bodySmall, &AppColors::textPrimary);
        warningText->setMaxLines(0);
        warningRow->addWidget(warningText, 1);
        column->addWidget(new AppCard(warning, warn));

        auto* nameLabel = new ElidedLabel(name, text.bodySmall, &AppColors::textSecondary);
        nameLabel->setObjectName(QStringLiteral("apiKeyReveal.name"));
        column->addWidget(nameLabel);
        column->addWidget(secretBlock(key));

        copy_ = new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("apiKeyReveal.copy"),
                                     icon_glyphs::contentCopy);
        copy_->setLabel(t.developerRevealCopyButton());
        // The text goes from the shown block, so no second copy of the secret lives here.
        QObject::connect(copy_, &QPushButton::clicked, this, [this] {
            if (auto* shown = findChild<QLabel*>(QStringLiteral("secretBlock.text"))) {
                copySecretToClipboard(shown->text());
            }
            copy_->setGlyph(icon_glyphs::check);
            copy_->setLabel(t_.developerRevealCopiedButton());
        });
        column->addWidget(copy_);

        auto* done =
            new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("apiKeyReveal.done"));
        done->setLabel(t.developerRevealDismissButton());
        done->setDefault(true);
        QObject::connect(done, &QPushButton::clicked, this, [this] { closeAppModal(this); });
        column->addWidget(done);
    }
    // Constant, with no state that could later allow dismissal; the done button leaves through
    // closeAppModal() instead.
    bool mayDismiss() const override { return false; }

private:
    // Held by value because the copy button's handler runs long after the constructor's reference
    // parameter may have gone.
    const AppLocalizations t_;
    AuthActionButton* copy_ = nullptr;
};

} // namespace

// Judges the trimmed text, so a name of blanks counts as missing and outer spaces don't use up the
// limit: 80 units pass, 81 fail. runSubmit() trims again before sending, so the text sent is the
// text checked here.
std::optional<QString> apiKeyNameError(const QString& name, const AppLocalizations& t) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return t.developerNewKeyNameRequired();
    }
    if (trimmed.size() > kMaxNameLength) {
        return t.developerNewKeyNameTooLong();
    }
    return std::nullopt;
}

// Keeps the order of latest and drops duplicates: latest [a, b, c], added [d], removed [b] gives
// [a, c, d]. A scope in both added and removed would end up in the result, since the second loop
// doesn't look at removed; saveKeyScopes() can't produce that overlap, because it adds only what
// the original lacks and removes only what it has.
QStringList mergeKeyScopes(const QStringList& latest, const QStringList& added, const QStringList& removed) {
    QStringList out;
    for (const QString& scope : latest) {
        if (!removed.contains(scope) && !out.contains(scope)) {
            out << scope;
        }
    }
    for (const QString& scope : added) {
        if (!out.contains(scope)) {
            out << scope;
        }
    }
    return out;
}

// Rethrows to recover the exception's type, so error must hold an exception; a null pointer is
// undefined behaviour for rethrow_exception. Any other exception type yields false.
bool isApiKeyQuotaExceeded(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        return hasCode(failure, 409, "api_key_quota_exceeded");
    } catch (...) {
    }
    return false;
}

// Reduces the form to a difference against the key as it was opened, then replays that on the
// fresh key, so scopes changed elsewhere survive. Original [a, b] with selection [b, c] gives
// added [c], removed [a]; if the service now has [a, b, d], the result is [b, d, c]. The container
// is a reference and must outlive the coroutine; the other arguments are copies that live in its
// frame.
QCoro::Task<void> saveKeyScopes(ProviderContainer& container, APIKey original, QStringList selection,
                                AppLocalizations t, std::function<bool()> stillShown) {
    QStringList added;
    QStringList removed;
    for (const QString& scope : selection) {
        if (!original.scopes.contains(scope)) {
            added << scope;
        }
    }
    for (const QString& scope : original.scopes) {
        if (!selection.contains(scope)) {
            removed << scope;
        }
    }
    std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Invalidated on each pass so that the read below asks for the list anew; a second attempt
        // based on the old list would repeat the same outdated expected scopes.
        container.invalidate(apiKeysProvider);
        auto reading = apiKeysProvider.future(container);
        const std::vector<APIKey> keys = co_await std::move(reading);
        // Checked after the wait and before anything is sent: if the form went away meanwhile, the
        // edit is dropped silently.
        if (!stillShown()) {
            co_return;
        }
        const auto entry =
            std::find_if(keys.begin(), keys.end(), [&](const APIKey& k) { return k.id == original.id; });
        if (entry == keys.end() || !entry->isActive()) {
            co_return;
        }
        // A key without this flag can't be edited here, and the user gets an error before any
        // update request goes out.
        if (!entry->conditionalScopeEdit) {
            throw UserFacingException(t.integrationsScreenSettingsUpdateFailed());
        }
        const QStringList desired = mergeKeyScopes(entry->scopes, added, removed);
        // The merge can be empty although the form's selection was not: original [a, b], selection
        // [b], and a latest state of [a] leave nothing.
        if (desired.isEmpty()) {
            throw UserFacingException(t.developerNewKeyAtLeastOneScope());
        }
        // The service already has the wanted set, for instance because the same change was made
        // elsewhere, so no update is needed.
        if (asSet(desired) == asSet(entry->scopes)) {
            co_return;
        }
        try {
            // Passes the scopes just read as the expected state next to the desired ones; a key
            // altered between the read and this call is what the "api_key_changed" branch below
            // handles.
            auto updating = api->updateAPIKey(original.id, entry->scopes, desired);
            co_await std::move(updating);
            co_return;
        } catch (const http::HttpFailure& f) {
            // With the form gone there is neither a retry nor a translated message; the raw
            // failure goes on to the caller.
            if (!stillShown()) {
                throw;
            }
            if (f.statusCode() == 400) {
                throw UserFacingException(t.integrationsScreenSettingsUpdateFailed());
            }
            // Only this conflict falls through to the loop's end and may try again; other failures
            // leave at once.
            if (!hasCode(f, 409, "api_key_changed")) {
                throw;
            }
        }
        // A second conflict ends the effort with an error, so the loop never runs out silently.
        if (attempt == 1) {
            throw UserFacingException(t.integrationsScreenSettingsUpdateFailed());
        }
    }
}

QCoro::Task<void> showAPIKeyRevealDialog(QWidget* context, QString name, QString key) {
    // The content has to be built before key is overwritten on the next line; in the other order
    // the dialog would show zero characters instead of the key.
    auto* content = new RevealContent(localizationsOrEnglish(context), name, key);
    key.fill(QChar(0));
    auto shown = showAppDialogValue(context, content, {.barrierDismissible = false});
    co_await std::move(shown);
}

// An existing key takes precedence over sms, so the two modes never combine. The starting
// selection is the key's own scopes, the two text-message scopes, or nothing.
NewAPIKeyScreen::NewAPIKeyScreen(bool sms, std::optional<APIKey> editing, QWidget* parent)
    : ScreenBase(parent), sms_(sms && !editing), editing_(std::move(editing)) {
    setObjectName(QStringLiteral("screen.newApiKey"));
    if (editing_) {
        selection_ = editing_->scopes;
    } else if (sms_) {
        selection_ = {wireValue(APIKeyScope::readSms), wireValue(APIKeyScope::writeSms)};
    }
}

// Searches the current set of rows by object name. The result is null before the first render, in
// sms mode, and for a scope without a row; since render() builds new boxes, don't keep the pointer
// across a change.
QCheckBox* NewAPIKeyScreen::scopeBox(const QString& wire) const {
    return scopes_ ? scopes_->findChild<QCheckBox*>(QStringLiteral("scope.") + wire) : nullptr;
}

void NewAPIKeyScreen::build() {
    const AppLocalizations t = l10n();
    page_ = new SettingsPage({.title = QString(), .backFallback = kDeveloper});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(page_, 1);

    // Name and expiry exist only for a new key. When editing, both pointers stay null, which is
    // why other methods test them first.
    if (!editing_) {
        AppTextFieldOptions name;
        name.label = t.developerNewKeyNameLabel();
        name.hint = t.developerNewKeyNameHint();
        name.capitalization = AppCapitalization::sentences;
        name.autofocus = true;
        // Typing clears the name error at once; the next check comes with submit().
        name.onChanged = [this](const QString&) { name_->setError(std::nullopt); };
        name.onSubmitted = [this](const QString&) {
            if (expiry_) {
                expiry_->comboBox()->setFocus(Qt::TabFocusReason);
            }
        };
        name_ = new AppTextField(name);
        name_->setObjectName(QStringLiteral("newApiKey.name"));
        if (sms_) {
            // Filled once; the user may change it.
            name_->controller()->setText(t.developerNewKeySmsName());
        }
        expiry_ = new AppDropdownField(t.developerNewKeyExpiresLabel());
        expiry_->setObjectName(QStringLiteral("newApiKey.expiry"));
        // Entry values are day counts written as text, so this conversion reverses the
        // QString::number() that render() uses to fill the list.
        expiry_->setOnChanged([this](const QString& value) { expiryChoice_ = {value.toInt()}; });
        // Inserted at fixed positions 0 to 3, so the fields and their gaps come before whatever
        // the page's column already holds.
        page_->column()->insertWidget(0, name_);
        page_->column()->insertSpacing(1, DesignTokens::kSpace16);
        page_->column()->insertWidget(2, expiry_);
        page_->column()->insertSpacing(3, DesignTokens::kSpace16);
    }

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("newApiKey.bar"));
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16,
                                  DesignTokens::kSpace16);
    barColumn->setSpacing(DesignTokens::kSpace8);
    missing_ = new ElidedLabel(t.developerNewKeyAtLeastOneScope(), AppTheme::lightTheme().text.bodySmall,
                               &AppColors::error);
    missing_->setObjectName(QStringLiteral("newApiKey.scopeMissing"));
    missing_->setMaxLines(0);
    barColumn->addWidget(missing_);
    submit_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("newApiKey.submit"));
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    barColumn->addWidget(submit_);
    auto* barHost = new QWidget;
    auto* barHostLayout = new QHBoxLayout(barHost);
    barHostLayout->setContentsMargins(0, 0, 0, 0);
    barHostLayout->addStretch(1);
    bar->setMaximumWidth(600);
    // The 1:100:1 stretch gives the bar nearly the full width until its maximum of 600 applies;
    // beyond that the side stretches share the rest and keep it centred. A host 1000 wide leaves
    // about 200 on each side.
    barHostLayout->addWidget(bar, 100);
    barHostLayout->addStretch(1);
    layout->addWidget(barHost);
    // Comes last because render() uses missing_ and submit_ without a null test.
    render();
}

// Does nothing until build() has made the page, so an early retranslate() is harmless. Afterwards
// it makes a complete new set of scope rows from selection_ on each call; the rows keep no state
// of their own.
void NewAPIKeyScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(editing_ ? t.mcpServerPermissionsTitle(
                                   editing_->name.isEmpty() ? t.developerScreenUnnamedKey() : editing_->name)
                             : t.developerNewKeyTitle());
    if (name_) {
        name_->setEnabledField(!submitting_);
    }
    if (expiry_) {
        // Refilled on each render because the labels depend on the language; the current choice is
        // passed again by its day count.
        std::vector<AppDropdownEntry> entries;
        for (const APIKeyExpiry& e : APIKeyExpiry::choices()) {
            entries.push_back({QString::number(e.days), e.label(t)});
        }
        expiry_->setEntries(entries, QString::number(expiryChoice_.days));
        expiry_->setEnabled(!submitting_);
    }
    // Keep the focused row focused across a rebuild.
    QString focused;
    // Remembers the row by object name, since the widget itself is replaced below. This must
    // happen while scopes_ still points to the old rows.
    if (QWidget* f = focusWidget(); f && scopes_ && scopes_->isAncestorOf(f)) {
        focused = f->objectName();
    }
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // The text-message key has a fixed set of scopes: one line of text replaces the rows, so
    // nothing here can change the selection.
    if (sms_) {
        auto* line = new ElidedLabel(t.developerSmsOnlyScopes(), AppTheme::lightTheme().text.bodyMedium,
                                     &AppColors::textSecondary);
        line->setMaxLines(0);
        line->setObjectName(QStringLiteral("newApiKey.smsOnly"));
        column->addWidget(padded(line, QMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, 0)));
    } else {
        for (const APIKeyScopeGroup& group : apiKeyScopeGroups(t)) {
            column->addWidget(new AppSectionHeader(group.title));
            if (group.subtitle) {
                auto* sub = new ElidedLabel(*group.subtitle, AppTheme::lightTheme().text.bodySmall,
                                            &AppColors::textSecondary);
                sub->setMaxLines(0);
                column->addWidget(padded(
                    sub, QMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, DesignTokens::kSpace8)));
            }
            QList<QWidget*> rows;
            for (APIKeyScope scope : group.scopes) {
                rows << scopeRow(wireValue(scope), scopeLabel(scope, t));
            }
            column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
            column->addSpacing(DesignTokens::kSpace16);
        }
        if (editing_) {
            QList<QWidget*> rows;
            // Scopes outside the known groups get rows too, otherwise the user could neither see
            // nor remove them. The loop reads the original scopes and not selection_, so a row
            // stays in place after it is unticked and can be ticked again.
            for (const QString& wire : editing_->scopes) {
                if (!inAnyScopeGroup(wire)) {
                    const std::optional<APIKeyScope> scope = apiKeyScopeFromWire(wire);
                    rows << scopeRow(wire, scope ? scopeLabel(*scope, t) : wire);
                }
            }
            if (!rows.isEmpty()) {
                column->addWidget(new AppSectionHeader(t.settingsRowPermissions()));
                column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
            }
        }
    }
    scopes_ = body;
    page_->setBody(body);
    if (!focused.isEmpty()) {
        if (auto* again = body->findChild<QWidget*>(focused)) {
            again->setFocus(Qt::OtherFocusReason);
        }
    }

    // The flag is set by a submit with no scope chosen, so a freshly opened empty form shows no
    // error.
    const bool missing = scopeMissingShown_ && selection_.isEmpty();
    missing_->setVisible(missing);
    // Raises an alert for assistive technology, since a label that merely becomes visible doesn't
    // take the focus.
    if (missing) {
        QAccessibleEvent announce(missing_, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }
    submit_->setLabel(editing_ ? t.commonSave() : t.developerNewKeyCreateButton());
    submit_->setBusy(submitting_);
    submit_->setEnabled(canSubmit());
}

QWidget* NewAPIKeyScreen::scopeRow(const QString& wire, const QString& label) {
    const bool checked = selection_.contains(wire);
    auto* row = new InteractiveSurface;
    row->setObjectName(QStringLiteral("scopeRow.") + wire);
    row->setAccessibleName(label);
    row->setSemantics({.role = QAccessible::CheckBox, .toggled = checked});
    row->setEnabled(!submitting_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(DesignTokens::kSpace12, DesignTokens::kSpace12, DesignTokens::kSpace16,
                             DesignTokens::kSpace12);
    line->setSpacing(DesignTokens::kSpace12);
    auto* box = new QCheckBox;
    // scopeBox() finds the box by this prefix plus the wire value; render() restores focus through
    // the row's own "scopeRow." name. Change a prefix only together with its users.
    box->setObjectName(QStringLiteral("scope.") + wire);
    box->setAccessibleName(label);
    box->setChecked(checked);
    box->setEnabled(!submitting_);
    // The row is the one focusable, tappable control; the box only shows the state.
    box->setFocusPolicy(Qt::NoFocus);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(box, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(DesignTokens::kSpace2);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* title = new ElidedLabel(label, text.bodyMedium, &AppColors::textPrimary);
    title->setMaxLines(0);
    texts->addWidget(title);
    // A scope without a translated label uses its wire value as the label, and this test keeps it
    // from appearing twice.
    if (label != wire) {
        texts->addWidget(monospaceLabel(wire, &AppTextTheme::labelSmall, &AppColors::textSecondary));
    }
    line->addLayout(texts, 1);
    // Captures wire by value, because the reference parameter may be gone by the time of a tap.
    row->setOnTap([this, wire] { toggleScope(wire); });
    return row;
}

void NewAPIKeyScreen::toggleScope(const QString& wire) {
    if (submitting_) {
        return;
    }
    scopeMissingShown_ = false;
    // Unticking uses removeAll(), so a scope listed twice in the key disappears with one tap.
    if (selection_.contains(wire)) {
        selection_.removeAll(wire);
    } else {
        selection_ << wire;
    }
    render();
}

// A new key's button stays enabled even with an empty form, so that a click can bring up the
// errors. An edit needs an active key and a different set: unticking a and ticking it again turns
// [a, b] into [b, a], which counts as unchanged. Unticking everything is a change, and submit()
// then refuses it with the notice.
bool NewAPIKeyScreen::canSubmit() const {
    if (submitting_) {
        return false;
    }
    if (!editing_) {
        return true;
    }
    return editing_->isActive() && asSet(selection_) != asSet(editing_->scopes);
}

// Public, so it can be called without the button and repeats the checks for a running submit and
// an inactive key. Name and scopes are both checked before returning, so the user sees both errors
// in one pass.
void NewAPIKeyScreen::submit() {
    if (submitting_ || (editing_ && !editing_->isActive())) {
        return;
    }
    const AppLocalizations t = l10n();
    bool valid = true;
    if (name_) {
        const std::optional<QString> error = apiKeyNameError(name_->text(), t);
        name_->setError(error);
        valid = !error;
    }
    if (selection_.isEmpty()) {
        scopeMissingShown_ = true;
    }
    if (!valid || selection_.isEmpty()) {
        render();
        return;
    }
    tasks().start([this](TaskScope::Guard) { return runSubmit(); });
}

QCoro::Task<void> NewAPIKeyScreen::runSubmit() {
    // Becomes null when the screen is destroyed, and is tested after the waits before any member
    // is used.
    QPointer<NewAPIKeyScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    // Set before the first wait, so a second submit() returns early and render() disables the
    // inputs. The return above comes earlier and therefore has nothing to reset.
    submitting_ = true;
    render();
    const AppLocalizations t = l10n();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        if (editing_) {
            auto saving = saveKeyScopes(*c, *editing_, selection_, t, [self] { return !self.isNull(); });
            co_await std::move(saving);
        } else {
            auto creating = api->createAPIKey(expiryChoice_.days, name_->text().trimmed(), selection_);
            Json answer = co_await std::move(creating);
            // Placed before the test of self: the key now exists on the service, so the cached
            // list is outdated even if the screen has gone.
            c->invalidate(apiKeysProvider);
            if (!self) {
                co_return;
            }
            // The secret goes from the answer into the dialog and nowhere else.
            const QString name = wire::textAt(answer, "name").value_or(QString());
            auto revealing =
                showAPIKeyRevealDialog(this, name, wire::textAt(answer, "key").value_or(QString()));
            // Emptied before the wait, so the answer with the key doesn't stay in this coroutine's
            // frame while the dialog is open. The dialog call has already received its own
            // strings.
            answer = Json();
            co_await std::move(revealing);
        }
        // Needed for edits as well, because saveKeyScopes() reads the list before its update and
        // leaves that older state cached.
        c->invalidate(apiKeysProvider);
        if (!self) {
            co_return;
        }
        BackNavigation::popOrGo(this, kDeveloper);
    } catch (...) {
        // Logged before self is tested, so a failure is recorded even when there is no screen left
        // to show a notification.
        devError(QStringLiteral("Failed to save API key"), kTag, LogError::of(std::current_exception()));
        if (self) {
            // The quota message applies only to creating a key; an edit goes to the general error
            // display.
            if (!editing_ && isApiKeyQuotaExceeded(std::current_exception())) {
                AppNotificationOverlay::show(this, t.developerNewKeyQuotaExceeded(), {.isError = true});
            } else {
                showApiErrorNotification(this, std::current_exception());
            }
        }
    }
    // Reached after success and failure alike. After a failure the form keeps its name, expiry and
    // selection and becomes usable again for another try.
    if (self) {
        submitting_ = false;
        render();
    }
}

} // namespace velquin
