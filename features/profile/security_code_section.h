#pragma once

// The security code part of the "You" page: the daily code card (or the
// custom password card while one is set and not expired), its skeleton, and
// the sheet that sets a custom password.

#include "core/widgets/screen_base.h"
#include "features/profile/security_code.h"

#include <QWidget>

class QPushButton;
class QButtonGroup;

namespace velquin {

class AppTextField;

// The code's characters, one box each, as one accessible element; digits
// stay left to right in a mirrored page.
class DailyCodeBoxes : public QWidget {
    Q_OBJECT
public:
    explicit DailyCodeBoxes(QWidget* parent = nullptr);
    void setCode(const QString& code, bool hidden);
    const QString& code() const { return code_; }
    bool isHidden() const { return hidden_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
    bool hidden_ = true;
};

class SecurityCodeSection : public ScreenBase {
    Q_OBJECT
public:
    // codes: the screen's computation, kept across rebuilds (not owned).
    SecurityCodeSection(DailyCodeCache* codes, bool placeholder, QWidget* parent = nullptr);
    QWidget* shown() const { return shown_; }
    DailyCodeBoxes* boxes() const { return boxes_; }

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* dailyCodeCard(const std::optional<SecurityCodeStatus>& status, bool canSetPassword);
    QWidget* customPasswordCard(const SecurityCodeStatus& status);
    QWidget* skeletonCard(bool canSetPassword, bool expiredWarning);
    void openSetPasswordSheet();
    // After a save by the keyboard: to the control that replaced its opener.
    void keyboardToReplacement(int tries, int held);
    static constexpr int kReplacementRetryMs = 25;
    static constexpr int kReplacementTries = 200;
    static constexpr int kReplacementHeldTries = 8;
    void confirmDelete();

    QPointer<DailyCodeCache> codes_;
    bool placeholder_;
    bool hidden_ = true;
    AsyncValue<SecurityCodeStatus> value_;
    QWidget* shown_ = nullptr;
    DailyCodeBoxes* boxes_ = nullptr;
};

// Sets a custom password of 8 to 16 digits valid for 7, 30 (preselected),
// 90 days or for ever. Closes with true once the service took it.
class SetPasswordSheet : public ScreenBase {
    Q_OBJECT
public:
    explicit SetPasswordSheet(QWidget* parent = nullptr);
    AppTextField* passwordField() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    qint64 expirationDays() const { return days_; }
    void setExpirationDays(qint64 days);

protected:
    void build() override;

private:
    void refreshSave();
    void save();

    AppTextField* field_ = nullptr;
    QPushButton* save_ = nullptr;
    QButtonGroup* choices_ = nullptr;
    qint64 days_ = 30;
    bool saving_ = false;
};

} // namespace velquin
