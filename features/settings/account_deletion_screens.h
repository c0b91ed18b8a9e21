#pragma once

#include "core/widgets/screen_base.h"
#include "features/settings/account_deletion.h"

#include <optional>

class QPushButton;

namespace velquin {

class AuthActionButton;
class ElidedLabel;
class SettingsPage;

// "/account-deletion": the page in front of everything while a deletion is
// scheduled; keeping the account goes to "/actions", signing out to "/login".
class AccountDeletionScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit AccountDeletionScreen(QString scheduledFor, QWidget* parent = nullptr);

    AuthActionButton* keepButton() const { return keep_; }
    QPushButton* signOutButton() const { return signOut_; }
    QString detailsText() const;

protected:
    void build() override;
    void retranslate() override;

private:
    void cancelDeletion();
    void logout();
    void refresh();

    QString scheduledFor_;
    bool busy_ = false;
    ElidedLabel* heading_ = nullptr;
    ElidedLabel* details_ = nullptr;
    AuthActionButton* keep_ = nullptr;
    QPushButton* signOut_ = nullptr;
};

// "/settings/restore": what can still be done about the account's deletion.
class RestoreAccountScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit RestoreAccountScreen(QWidget* parent = nullptr);

    QWidget* body() const;
    // The texts the body shows, in order (tests).
    QStringList shownTexts() const;
    QPushButton* button(const QString& name) const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* buildBody(const DeletionStatus& status);
    void cancelDeletion();
    void emailSupport();

    SettingsPage* page_ = nullptr;
    AsyncValue<DeletionStatus> value_;
    std::optional<DeletionStatus> shown_;
    bool busy_ = false;
};

} // namespace velquin
