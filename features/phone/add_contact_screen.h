#pragma once

// "/contacts/add" and "/contacts/edit": a contact of the user's book made or
// changed on the service, its answer put straight into the contacts cache.
// Leaving with unsaved changes asks first.

#include "core/models/server_contact.h"
#include "core/widgets/screen_base.h"
#include "features/phone/contact_form.h"

#include <optional>

namespace velquin {

class AppTextController;
class AppTextField;
class AuthActionButton;

class AddContactScreen : public ScreenBase {
    Q_OBJECT
public:
    static constexpr const char* kBackFallback = "/phone";

    // A contact: it is edited. routeEntry: the router entry whose pops this
    // screen guards (0: none).
    explicit AddContactScreen(std::optional<ServerContact> contact = std::nullopt, quint64 routeEntry = 0,
                              QWidget* parent = nullptr);
    ~AddContactScreen() override;

    bool isEditing() const { return contact_.has_value(); }
    bool isSaving() const { return saving_; }
    bool hasChanges() const { return texts() != initial_; }
    bool canSave() const { return contactFormCanSave(isEditing(), saving_, initial_, texts()); }
    ContactFormTexts texts() const;

    AppTextField* firstNameField() const { return fields_[0]; }
    AppTextField* lastNameField() const { return fields_[1]; }
    AppTextField* phoneField() const { return fields_[2]; }
    AppTextField* emailField() const { return fields_[3]; }
    AuthActionButton* saveButton() const { return save_; }

    void save();
    // The header's back, Escape and a refused pop: leaves, or asks first
    // when a text changed.
    void attemptLeave();

protected:
    void build() override;
    void retranslate() override;

private:
    void refreshSave();
    void leave();

    std::optional<ServerContact> contact_;
    quint64 routeEntry_ = 0;
    ContactFormTexts initial_;
    bool saving_ = false;
    bool leaving_ = false;
    bool askingDiscard_ = false;
    ContactFormErrors errors_;
    AppTextController* controllers_[4] = {};
    AppTextField* fields_[4] = {};
    AuthActionButton* save_ = nullptr;
};

// Binds "/contacts/add" and "/contacts/edit" (a ServerContact as the extra).
void registerAddContactScreen();

} // namespace velquin
