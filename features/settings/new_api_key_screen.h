#pragma once

#include "core/widgets/screen_base.h"
#include "features/settings/api_keys.h"

#include <QStringList>

#include <exception>
#include <optional>

class QCheckBox;

namespace velquin {

class AppDropdownField;
class AppTextField;
class AuthActionButton;
class ElidedLabel;
class SettingsPage;

// A new key's name, trimmed: required, at most 80 UTF-16 units. The error text, if any.
std::optional<QString> apiKeyNameError(const QString& name, const AppLocalizations& t);
// The latest scopes of a key without the removed ones, then the added ones.
QStringList mergeKeyScopes(const QStringList& latest, const QStringList& added, const QStringList& removed);
// The service's refusal of one key too many: 409 with "api_key_quota_exceeded".
bool isApiKeyQuotaExceeded(std::exception_ptr error);

// Applies the form's change of a key's scopes onto the service's latest state
// of the key, guarded by its expected scopes; one retry after a conflict.
// Sends nothing when the key is gone, revoked or expired, or nothing changed.
QCoro::Task<void> saveKeyScopes(ProviderContainer& container, APIKey original, QStringList selection,
                                AppLocalizations t, std::function<bool()> stillShown);

// Shows a new key's secret once; neither a tap outside nor Escape closes it.
QCoro::Task<void> showAPIKeyRevealDialog(QWidget* context, QString name, QString key);

// "/settings/developer/new-key": a new key (name, expiry, scopes), the
// text-message key ("?sms=1"), or the scopes of an existing key.
class NewAPIKeyScreen : public ScreenBase {
    Q_OBJECT
public:
    NewAPIKeyScreen(bool sms, std::optional<APIKey> editing, QWidget* parent = nullptr);

    const QStringList& selection() const { return selection_; }
    bool submitting() const { return submitting_; }
    AppTextField* nameField() const { return name_; }
    AppDropdownField* expiryField() const { return expiry_; }
    AuthActionButton* submitButton() const { return submit_; }
    QCheckBox* scopeBox(const QString& wire) const;
    void submit();

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* scopeRow(const QString& wire, const QString& label);
    void toggleScope(const QString& wire);
    bool canSubmit() const;
    QCoro::Task<void> runSubmit();

    const bool sms_;
    const std::optional<APIKey> editing_;
    SettingsPage* page_ = nullptr;
    AppTextField* name_ = nullptr;
    AppDropdownField* expiry_ = nullptr;
    AuthActionButton* submit_ = nullptr;
    ElidedLabel* missing_ = nullptr;
    QWidget* scopes_ = nullptr;
    QStringList selection_;
    APIKeyExpiry expiryChoice_;
    bool submitting_ = false;
    bool scopeMissingShown_ = false;
};

} // namespace velquin
