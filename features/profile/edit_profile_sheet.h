#pragma once

// The sheet that edits the account's name, starts an e-mail change and
// opens the photo choices; the photo choices themselves; and the upload of
// a chosen photo, shared by the "You" page and the side rail.

#include "core/navigation/navigation_rail_controller.h"
#include "core/widgets/screen_base.h"

#include <QImage>

class QPushButton;

namespace velquin {

class AppLocalizations;
class AppTextField;
class ProfileAvatar;

// The rules of the sheet, without a window.
struct EditProfileRules {
    // The trimmed name holds 1 to 100 UTF-16 units.
    static bool nameValid(const QString& name);
    static bool nameChanged(const QString& name, const QString& original);
    static bool emailChanged(bool available, const QString& email, const QString& original);
    static bool canSave(const QString& name, const QString& originalName, bool available,
                        const QString& email, const QString& originalEmail, const QString& password,
                        bool busy);
};

// The file chooser's filter for photos, named in the user's language.
QString avatarImageFilter(const AppLocalizations& t);

// A picked photo as the service takes it: at most 512 pixels wide, a JPEG
// of quality 80, in a private directory that goes when the upload ends.
// Returns the file's path, or empty when the image cannot be written.
QString prepareAvatarFile(const QImage& image);
// Removes the directory of a file prepareAvatarFile wrote; any other path
// is left alone.
void releaseAvatarFile(const QString& path);

class EditProfileSheet : public ScreenBase {
    Q_OBJECT
public:
    explicit EditProfileSheet(ProfileEditorArgs args, QWidget* parent = nullptr);

    AppTextField* nameField() const { return name_; }
    AppTextField* emailField() const { return email_; }
    AppTextField* passwordField() const { return password_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* changePhotoButton() const { return changePhoto_; }
    bool emailChangeAvailable() const { return emailAvailable_; }
    // Runs the save as the button does, whatever its state.
    void save();
    // Opens the photo choices.
    void showAvatarPicker();

protected:
    void build() override;

private:
    void refresh();
    void setEmailError(std::optional<QString> error);
    QCoro::Task<bool> saveName();
    QCoro::Task<void> changeEmail();

    ProfileEditorArgs args_;
    AppTextField* name_ = nullptr;
    AppTextField* email_ = nullptr;
    AppTextField* password_ = nullptr;
    QWidget* passwordRow_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* changePhoto_ = nullptr;
    ProfileAvatar* avatar_ = nullptr;
    bool emailAvailable_ = false;
    bool savingName_ = false;
    bool changingEmail_ = false;
};

// The photo choices: take one, choose one, and remove the current one when
// there is one.
class AvatarPickerSheet : public QWidget {
    Q_OBJECT
public:
    AvatarPickerSheet(bool hasAvatar, std::function<void(QString path)> onImageSelected,
                      std::function<void()> onRemove, QWidget* parent = nullptr);

    // What the camera and file rows call; tests replace them.
    using ImageSource = std::function<QCoro::Task<QImage>(QWidget* context)>;
    static void setCameraSource(ImageSource source);
    static void setGallerySource(ImageSource source);

private:
    void pick(bool camera);

    std::function<void(QString)> onImageSelected_;
    std::function<void()> onRemove_;
    TaskScope tasks_{QStringLiteral("AvatarPicker")};
};

} // namespace velquin
