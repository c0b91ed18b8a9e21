#pragma once

// What a new account sees on the conversations page: the guide with its four
// set-up steps in place of the empty list, and the banner that confirms the
// first result of the first run and offers desktop notifications.

#include "core/models/velquin_capability.h"
#include "core/widgets/screen_base.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace velquin {

class AppListTile;

// Opens "tel:<number>" when a handler for it is installed, else says so;
// a missing number says there is none yet.
void callAssistant(QWidget* context, const QString& number);

class FirstUseGuide : public ScreenBase {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<void>()>;
    explicit FirstUseGuide(Refresh refresh, QWidget* parent = nullptr);

    // The four step rows once the profile is there (else empty).
    QList<AppListTile*> steps() const;
    QString dialInNumber() const { return dialIn_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void rebuild();
    void rebuildNow();
    QWidget* buildGuide();

    Refresh refresh_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    QString dialIn_;
    bool rebuildPending_ = false;
    std::vector<ProviderSubscription> errors_;
};

class FirstResultBanner : public ScreenBase {
    Q_OBJECT
public:
    explicit FirstResultBanner(FirstResultHandoff handoff, QWidget* parent = nullptr);

    bool promptShown() const { return showPrompt_; }
    QPushButton* enableButton() const { return enable_; }
    QPushButton* closeButton() const { return close_; }
    // Records the arrival and checks the permission.
    void start();

protected:
    void build() override;
    void retranslate() override;

private:
    void rebuild();
    void requestNotifications();

    FirstResultHandoff handoff_;
    bool showPrompt_ = false;
    bool requesting_ = false;
    QVBoxLayout* column_ = nullptr;
    QWidget* card_ = nullptr;
    QPushButton* enable_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace velquin
