/*
 * Lets the user change display name, e-mail address and photo. Typing in a field leads to refresh,
 * which asks EditProfileRules whether saving is possible and shows the password only while the
 * address differs. save sends the name first and the address second as a task on the sheet's
 * scope, testing after each await that the sheet is still there. args_ holds the saved values that
 * edits are compared with, so a saved name is written back to it. Photos take their own path:
 * AvatarPickerSheet writes a temporary JPEG and passes it to a callback, which must release it.
 */
#include "features/profile/edit_profile_sheet.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/media/camera_still.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "features/profile/profile_blocks.h"
#include "features/profile/profile_header.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFileDialog>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("EditProfile");
constexpr int kMaxName = 100;
constexpr int kAvatarWidth = 512;
constexpr int kAvatarQuality = 80;

// Owns the folder of each prepared avatar, keyed by file path. QTemporaryDir deletes its folder
// when destroyed, so without this map the file would vanish as prepareAvatarFile returns.
QHash<QString, std::shared_ptr<QTemporaryDir>>& scratchDirs() {
    static QHash<QString, std::shared_ptr<QTemporaryDir>> dirs;
    return dirs;
}

QCoro::Task<QImage> chooseFromFiles(QWidget* context) {
    const QString path = QFileDialog::getOpenFileName(context, QString(), QString(),
                                                      avatarImageFilter(localizationsOrEnglish(context)));
    // A cancelled dialog and an unreadable file both end as a null image, which pick drops without
    // a message.
    if (path.isEmpty()) {
        co_return QImage();
    }
    QImageReader reader(path);
    // Must be set before read. It applies the orientation stored in the photo's metadata; without
    // it a photo taken with the camera turned could end up sideways in the JPEG written later.
    reader.setAutoTransform(true);
    co_return reader.read();
}

// Without a camera nothing is taken.
QCoro::Task<QImage> fromCamera(QWidget*) {
    return takeCameraStill();
}

// Returns a reference so that setCameraSource can replace the stored function. pick copies the
// source when a row is pressed, so a replacement affects the next pick and not one under way.
AvatarPickerSheet::ImageSource& cameraSource() {
    static AvatarPickerSheet::ImageSource source = fromCamera;
    return source;
}
AvatarPickerSheet::ImageSource& gallerySource() {
    static AvatarPickerSheet::ImageSource source = chooseFromFiles;
    return source;
}

} // namespace

// Counts QChar units after trimming: "  Ann " has 3 and passes, spaces alone have 0 and fail, 100
// passes and 101 fails.
bool EditProfileRules::nameValid(const QString& name) {
    const qsizetype n = name.trimmed().size();
    return n >= 1 && n <= kMaxName;
}

bool EditProfileRules::nameChanged(const QString& name, const QString& original) {
    return name.trimmed() != original;
}

// False while the address cannot be changed, whatever the field holds. A cleared field also counts
// as unchanged, so emptying it neither asks for a password nor sends anything.
bool EditProfileRules::emailChanged(bool available, const QString& email, const QString& original) {
    const QString trimmed = email.trimmed();
    return available && !trimmed.isEmpty() && trimmed != original;
}

// The name must be valid even if just the address changed. "Ann" to "Anna" with the same address
// can be saved without a password; the same name with a new address stays blocked until the
// password has text.
bool EditProfileRules::canSave(const QString& name, const QString& originalName, bool available,
                               const QString& email, const QString& originalEmail, const QString& password,
                               bool busy) {
    const bool emailDiff = emailChanged(available, email, originalEmail);
    return (nameChanged(name, originalName) || emailDiff) && nameValid(name) && !busy &&
           (!emailDiff || !password.isEmpty());
}

QString avatarImageFilter(const AppLocalizations& t) {
    return t.avatarPickerImageFileTypes() + QStringLiteral(" (*.png *.jpg *.jpeg *.webp *.bmp *.gif)");
}

// Returns an empty string if the image is null or the folder or file cannot be made. A path that
// is returned must go to releaseAvatarFile once it is no longer needed. A failed write makes no
// map entry, so the folder goes with the local pointer.
QString prepareAvatarFile(const QImage& image) {
    if (image.isNull()) {
        return QString();
    }
    auto dir = std::make_shared<QTemporaryDir>();
    if (!dir->isValid()) {
        return QString();
    }
    // Limits the width and keeps the ratio: 2048 x 1024 becomes 512 x 256, while 400 x 900 stays
    // as it is. Narrow images are not enlarged.
    const QImage scaled =
        image.width() > kAvatarWidth ? image.scaledToWidth(kAvatarWidth, Qt::SmoothTransformation) : image;
    const QString path = dir->filePath(QStringLiteral("avatar.jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(kAvatarQuality);
    // JPEG has no transparency, so the image is brought to a format without alpha first.
    if (!writer.write(scaled.convertToFormat(QImage::Format_RGB32))) {
        return QString();
    }
    scratchDirs().insert(path, std::move(dir));
    return path;
}

// Dropping the entry deletes the folder and the file in it. An unknown path or a second call does
// nothing.
void releaseAvatarFile(const QString& path) {
    scratchDirs().remove(path);
}

// ---- the picker -----------------------------------------------------------------

void AvatarPickerSheet::setCameraSource(ImageSource source) {
    cameraSource() = source ? std::move(source) : fromCamera;
}

void AvatarPickerSheet::setGallerySource(ImageSource source) {
    gallerySource() = source ? std::move(source) : chooseFromFiles;
}

AvatarPickerSheet::AvatarPickerSheet(bool hasAvatar, std::function<void(QString)> onImageSelected,
                                     std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), onImageSelected_(std::move(onImageSelected)), onRemove_(std::move(onRemove)) {
    setObjectName(QStringLiteral("profile.avatar_picker"));
    const AppLocalizations t = localizationsOrEnglish(parent ? parent : this);
    QVBoxLayout* column = plainColumn(this);
    auto row = [&](char16_t glyph, const QString& title, const QString& name, bool destructive,
                   std::function<void()> tap) {
        AppListTileParams p;
        p.icon = glyph;
        if (destructive) {
            p.iconColor = [](const AppColors& c) { return c.error; };
        }
        p.title = title;
        p.onTap = std::move(tap);
        auto* tile = new AppListTile(p);
        tile->setObjectName(name);
        column->addWidget(tile);
    };
    row(icon_glyphs::camera, t.avatarPickerTakePhoto(), QStringLiteral("profile.avatar.camera"), false,
        [this] { pick(true); });
    row(icon_glyphs::image, t.avatarPickerChooseFromGallery(), QStringLiteral("profile.avatar.gallery"),
        false, [this] { pick(false); });
    if (hasAvatar) {
        row(icon_glyphs::deleteBin, t.avatarPickerRemovePhoto(), QStringLiteral("profile.avatar.remove"),
            true, [this] {
                // Copied first because closing the modal may destroy the picker and onRemove_ with
                // it. The picker closes before the call, since the callback from showAvatarPicker
                // goes on to close the sheet beneath.
                std::function<void()> remove = onRemove_;
                closeAppModal(this);
                if (remove)
                    remove();
            });
    }
}

// Runs the chosen source as a task. A null image or a failed write leaves the picker open, so the
// user can choose again.
void AvatarPickerSheet::pick(bool camera) {
    QPointer<AvatarPickerSheet> self(this);
    ImageSource source = camera ? cameraSource() : gallerySource();
    tasks_.start([self, source](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = source(self.data());
        const QImage image = co_await std::move(asking);
        // A photo that comes back after the sheet closed is dropped.
        if (!guard || !self || image.isNull()) {
            co_return;
        }
        const QString path = prepareAvatarFile(image);
        if (path.isEmpty()) {
            co_return;
        }
        // Copied out before the close, after which self may be null. The callback takes over the
        // file; without a callback it is released here, as nobody else knows the path.
        std::function<void(QString)> selected = self->onImageSelected_;
        closeAppModal(self);
        if (selected)
            selected(path);
        else
            releaseAvatarFile(path);
    });
}

// ---- the sheet --------------------------------------------------------------------

EditProfileSheet::EditProfileSheet(ProfileEditorArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("profile.edit_sheet"));
}

// The order matters. The field texts are set before save_ exists, which refresh allows for, and
// the provider watch comes after all the widgets because its callback uses email_ and, through
// refresh, password_ and save_.
void EditProfileSheet::build() {
    const AppLocalizations t = l10n();
    QVBoxLayout* column = plainColumn(this, DesignTokens::kSpace12);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);

    avatar_ = new ProfileAvatar(80);
    avatar_->setObjectName(QStringLiteral("profile.edit.avatar"));
    avatar_->setProfile(profileDisplayName(args_.name, args_.email), args_.avatarAddress);
    avatar_->setAccessibleName(t.profileEditprofilesheetTapToChange());
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    changePhoto_ = new QPushButton(appIcon(icon_glyphs::camera, &AppColors::tint),
                                   t.profileEditprofilesheetTapToChange());
    changePhoto_->setObjectName(QStringLiteral("profile.edit.change_photo"));
    changePhoto_->setProperty("variant", QStringLiteral("text"));
    changePhoto_->setMinimumHeight(DesignTokens::kMinTapTarget);
    connect(changePhoto_, &QPushButton::clicked, this, [this] { showAvatarPicker(); });
    column->addWidget(changePhoto_, 0, Qt::AlignHCenter);

    AppTextFieldOptions n;
    n.label = t.profileEditprofilesheetDisplayName();
    n.maxLength = kMaxName;
    n.capitalization = AppCapitalization::words;
    n.autofillHints = {QStringLiteral("name")};
    n.clearable = true;
    n.autofocus = true;
    n.onChanged = [this](const QString&) {
        name_->setError(std::nullopt);
        refresh();
    };
    // Return saves, as on the e-mail field; a changed e-mail first needs the password.
    n.onSubmitted = [this](const QString&) {
        if (EditProfileRules::emailChanged(emailAvailable_, email_->text(), args_.email))
            password_->setFocus();
        else
            save();
    };
    name_ = new AppTextField(n);
    name_->setObjectName(QStringLiteral("profile.edit.name"));
    if (name_->controller()) {
        name_->controller()->setText(args_.name);
    }
    column->addWidget(name_);

    AppTextFieldOptions e;
    e.label = t.editProfileSheetEmailFieldLabel();
    e.hint = t.profileEditprofilesheetEnterYourEmail();
    e.keyboardType = AppKeyboardType::email;
    e.autocorrect = false;
    e.enableSuggestions = false;
    // Starts locked with the reason shown below it; the watch further down opens the field once
    // the answer is yes.
    e.readOnly = true;
    e.supportingText = t.authEmailChangeUnavailable();
    e.onChanged = [this](const QString&) { refresh(); };
    e.onSubmitted = [this](const QString&) {
        if (EditProfileRules::emailChanged(emailAvailable_, email_->text(), args_.email))
            password_->setFocus();
        else
            save();
    };
    email_ = new AppTextField(e);
    email_->setObjectName(QStringLiteral("profile.edit.email"));
    if (email_->controller()) {
        email_->controller()->setText(args_.email);
    }
    column->addWidget(email_);

    AppTextFieldOptions pw;
    pw.label = t.profileEditprofilesheetCurrentPassword();
    pw.supportingText = t.profileEditprofilesheetRequiredToChangeEmail();
    pw.obscure = true;
    pw.autofillHints = {QStringLiteral("password")};
    pw.onChanged = [this](const QString&) {
        setEmailError(std::nullopt);
        refresh();
    };
    pw.onSubmitted = [this](const QString&) { save(); };
    password_ = new AppTextField(pw);
    password_->setObjectName(QStringLiteral("profile.edit.password"));
    password_->hide();
    column->addWidget(password_);

    save_ = new QPushButton(t.commonSave());
    save_->setObjectName(QStringLiteral("profile.edit.save"));
    save_->setMinimumHeight(DesignTokens::kMinTapTarget);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(save_);

    watch(emailChangeAvailableProvider, [this](const AsyncValue<bool>& v) {
        // Only an answer that arrived and says yes opens the field.
        emailAvailable_ = v.hasData() && !v.hasError() && v.value.value_or(false);
        if (QLineEdit* line = email_->lineEdit())
            line->setReadOnly(!emailAvailable_);
        email_->setSupportingText(
            emailAvailable_ ? std::nullopt : std::optional<QString>(l10n().authEmailChangeUnavailable()));
        // If the answer turns to no, emailChanged turns false too, so this hides the password, and
        // a later save leaves a typed address out.
        refresh();
    });
    refresh();
}

// Sets the error on one field and clears the other, so an old message does not stay behind when
// its place changes. std::nullopt clears both.
void EditProfileSheet::setEmailError(std::optional<QString> error) {
    // Under the password while the address differs, else under the address.
    const bool emailDiff = EditProfileRules::emailChanged(emailAvailable_, email_->text(), args_.email);
    password_->setError(emailDiff ? error : std::nullopt);
    email_->setError(emailDiff ? std::nullopt : error);
}

// Derives the password's visibility and the button's state and label from the fields and the two
// busy flags. Call it after changing one of these.
void EditProfileSheet::refresh() {
    // build fills the fields before it makes the button, and setting a text may call back into
    // here.
    if (!save_) {
        return;
    }
    const bool emailDiff = EditProfileRules::emailChanged(emailAvailable_, email_->text(), args_.email);
    password_->setVisible(emailDiff);
    const bool busy = savingName_ || changingEmail_;
    save_->setEnabled(EditProfileRules::canSave(name_->text(), args_.name, emailAvailable_, email_->text(),
                                                args_.email, password_->text(), busy));
    save_->setText(busy ? QStringLiteral("…") : l10n().commonSave());
}

// Return in a field gets here without the button, so the busy flags are tested again. A failed
// name stops the run before the address. If the name succeeds and the address fails, the sheet
// stays open, and as args_.name is already updated, the next save sends just the address.
void EditProfileSheet::save() {
    if (savingName_ || changingEmail_) {
        return;
    }
    QPointer<EditProfileSheet> self(this);
    tasks().start([self](TaskScope::Guard guard) -> QCoro::Task<void> {
        const bool emailDiff =
            EditProfileRules::emailChanged(self->emailAvailable_, self->email_->text(), self->args_.email);
        // Tested before the name is sent, so a missing password does not leave half of the edit
        // saved.
        if (emailDiff && self->password_->text().isEmpty()) {
            self->setEmailError(self->l10n().profileEditprofilesheetFillEmailAndPassword());
            co_return;
        }
        if (EditProfileRules::nameChanged(self->name_->text(), self->args_.name)) {
            auto saving = self->saveName();
            const bool saved = co_await std::move(saving);
            if (!saved || !guard || !self)
                co_return;
        }
        if (!guard || !self)
            co_return;
        if (emailDiff) {
            // changeEmail closes the sheet itself after success. On failure the sheet has to stay
            // open to show the error, so no close follows here.
            auto changing = self->changeEmail();
            co_await std::move(changing);
        } else {
            closeAppModal(self, true);
        }
    });
}

// True means that the service accepted the name. The rules are tested again because Return skips
// the button's enabled state.
QCoro::Task<bool> EditProfileSheet::saveName() {
    if (!EditProfileRules::nameValid(name_->text()) ||
        !EditProfileRules::nameChanged(name_->text(), args_.name)) {
        co_return false;
    }
    ProviderContainer* c = container();
    if (!c) {
        co_return false;
    }
    QPointer<EditProfileSheet> self(this);
    const TaskScope::Guard guard = tasks().guard();
    const QString name = name_->text().trimmed();
    if (QWidget* editor = name_->editor()) {
        editor->clearFocus();
    }
    savingName_ = true;
    name_->setError(std::nullopt);
    refresh();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    std::shared_ptr<PreferencesStore> prefs = c->read(preferencesProvider);
    try {
        auto sending = api->updateProfile(Json{{"full_name", name.toStdString()}}, guard.token());
        co_await std::move(sending);
        if (!guard || !self) {
            co_return false;
        }
        // Done once the service has accepted the name. The profile is invalidated so that it is
        // fetched anew, and args_.name becomes the new base, so the same text no longer counts as
        // a change.
        prefs->setValue(QStringLiteral("user_display_name"), name);
        c->invalidate(profileProvider);
        self->args_.name = name;
        self->savingName_ = false;
        self->refresh();
        co_return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (guard && self) {
            // An unauthorized session puts no text under the field. The busy flag is cleared
            // either way, or save would refuse every later try.
            self->name_->setError(isSessionUnauthorized(error)
                                      ? std::nullopt
                                      : std::optional<QString>(getPublicErrorMessage(error, self->l10n())));
            self->savingName_ = false;
            self->refresh();
        }
    }
    co_return false;
}

// The address is trimmed, but the password is sent as typed, since spaces may belong to it.
QCoro::Task<void> EditProfileSheet::changeEmail() {
    const QString email = email_->text().trimmed();
    const QString password = password_->text();
    if (email.isEmpty() || password.isEmpty()) {
        setEmailError(l10n().profileEditprofilesheetFillEmailAndPassword());
        co_return;
    }
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    QPointer<EditProfileSheet> self(this);
    const TaskScope::Guard guard = tasks().guard();
    // Cleared again after an error. After success it stays set, which keeps a further save out
    // while the sheet closes.
    changingEmail_ = true;
    setEmailError(std::nullopt);
    refresh();
    std::shared_ptr<AuthService> auth = c->read(authServiceProvider);
    try {
        auto changing = auth->changeEmail(email, password);
        co_await std::move(changing);
        if (!guard || !self)
            co_return;
        AppNotificationOverlay::show(self, self->l10n().profileEditprofilesheetVerificationCodeSentToYourNe(),
                                     {.isSuccess = true});
        // The close may destroy the sheet, so the push after it uses the local copy of the address
        // and not self. Closing first also keeps the new page from opening under the sheet.
        closeAppModal(self, true);
        AppRouter::instance().push(QStringLiteral("/settings/confirm-email-change"), email);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Logged before the guard is tested, so a failure is recorded even if the sheet has gone.
        devError(QStringLiteral("Failed to change email"), kTag, LogError::of(error));
        if (guard && self) {
            self->setEmailError(isSessionUnauthorized(error)
                                    ? std::nullopt
                                    : std::optional<QString>(getErrorMessage(error, self->l10n())));
            self->changingEmail_ = false;
            self->refresh();
        }
    }
}

// The two callbacks are copied out of args_ because the picker may use them after this sheet has
// gone; self serves just to close it. Choosing and removing both close this sheet with true, the
// same result as a finished save.
void EditProfileSheet::showAvatarPicker() {
    QPointer<EditProfileSheet> self(this);
    auto upload = args_.uploadAvatar;
    auto remove = args_.removeAvatar;
    auto* picker = new AvatarPickerSheet(
        !args_.avatarAddress.isEmpty(),
        [self, upload](QString path) {
            if (upload)
                upload(path);
            // The upload reads the file as it starts; the private copy can go.
            releaseAvatarFile(path);
            if (self)
                closeAppModal(self, true);
        },
        [self, remove] {
            if (remove)
                remove();
            if (self)
                closeAppModal(self, true);
        });
    AppBottomSheetOptions options;
    options.title = l10n().profileEditprofilesheetProfilePhoto();
    options.edgeToEdge = true; // rows
    detach(showAppBottomSheet(this, picker, options), QStringLiteral("Avatar picker"));
}

} // namespace velquin
