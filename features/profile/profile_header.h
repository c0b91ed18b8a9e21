#pragma once

// The account's face on the "You" page: the avatar, the name and e-mail,
// and the edit and settings buttons; its loading placeholder.

#include "core/models/basic_profile.h"
#include "core/utils/task_scope.h"
#include "core/widgets/shimmer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;
class QVariantAnimation;

namespace velquin {

class ElidedLabel;

// The trimmed name, else the trimmed e-mail.
QString profileDisplayName(const QString& name, const QString& email);
// The first user-perceived character of the display name in upper case,
// or empty for an empty name.
QString profileInitial(const QString& displayName);

// A round avatar: the picture once loaded, else the initial, else a person;
// while busy a small progress ring stands in the middle.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAvatar(int diameter, QWidget* parent = nullptr);
    // Loads the picture of the address (http, https or a packaged asset).
    void setProfile(const QString& displayName, const QString& avatarAddress);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    const QImage& image() const { return image_; }
    const QString& initial() const { return initial_; }
    QSize sizeHint() const override { return {diameter_, diameter_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int diameter_;
    QString initial_;
    QString address_;
    QImage image_;
    bool busy_ = false;
    qreal spin_ = 0;
    QPointer<QVariantAnimation> spinner_;
    TaskScope tasks_{QStringLiteral("ProfileAvatar")};
};

struct ProfileHeaderButtons {
    bool actions = true;
    bool settingsGear = true;
};

class ProfileUserHeader : public QWidget {
    Q_OBJECT
public:
    ProfileUserHeader(ProfileHeaderButtons buttons, std::function<void()> onEdit,
                      std::function<void()> onSettings, QWidget* parent = nullptr);
    void setProfile(const BasicProfile& profile);
    void setBusy(bool busy) { avatar_->setBusy(busy); }

    ProfileAvatar* avatar() const { return avatar_; }
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* emailLabel() const { return email_; }
    QToolButton* editButton() const { return edit_; }
    QToolButton* settingsButton() const { return settings_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    ProfileAvatar* avatar_;
    ElidedLabel* name_;
    ElidedLabel* email_;
    QToolButton* edit_ = nullptr;
    QToolButton* settings_ = nullptr;
};

// A shimmering row of the header's shape: the avatar's circle, two lines,
// and one round button placeholder per button the header will show.
class ProfileHeaderSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit ProfileHeaderSkeleton(ProfileHeaderButtons buttons, QWidget* parent = nullptr);
};

} // namespace velquin
