#pragma once

#include "core/widgets/screen_base.h"

#include <QStringList>

#include <functional>

class QPushButton;

namespace velquin {

class AppBackButton;
class BusyButton;
class ConsentPage;
class ConsentStatementsCard;

// What sets one feature consent screen apart from the others.
struct FeatureConsentSpec {
    QString consentId;
    QString version; // built in
    QString fallbackLocation;
    std::function<QString(const AppLocalizations&)> title, intro, checkbox, accept;
    std::function<QStringList(const AppLocalizations&)> statements;
    // The biometric screen's policy link and "Not now".
    bool biometric = false;
};

// One tick, one save; popped with true after the save, false by back (or
// "Not now"), so the gate that pushed it always gets an answer.
class FeatureConsentScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit FeatureConsentScreen(FeatureConsentSpec spec, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    ConsentPage* page() const { return page_; }
    ConsentStatementsCard* card() const { return card_; }
    BusyButton* acceptButton() const { return accept_; }
    AppBackButton* backButton() const { return back_; }
    QPushButton* policyButton() const { return policy_; }
    QPushButton* declineButton() const { return decline_; }

protected:
    void build() override;
    void retranslate() override { sync(); }
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void save();
    void leave();

    FeatureConsentSpec spec_;
    bool ticked_ = false;
    bool busy_ = false;
    ConsentPage* page_ = nullptr;
    ConsentStatementsCard* card_ = nullptr;
    BusyButton* accept_ = nullptr;
    AppBackButton* back_ = nullptr;
    QPushButton* policy_ = nullptr;
    QPushButton* decline_ = nullptr;
};

// "/legal/job-calling": outgoing AI calls of a job.
class JobCallingConsentScreen : public FeatureConsentScreen {
    Q_OBJECT
public:
    explicit JobCallingConsentScreen(QWidget* parent = nullptr);
};

// "/legal/recording-responsibility": recording calls and meetings.
class RecordingResponsibilityScreen : public FeatureConsentScreen {
    Q_OBJECT
public:
    explicit RecordingResponsibilityScreen(QWidget* parent = nullptr);
};

// "/legal/biometric-consent": the voiceprint of voice recognition.
class BiometricConsentScreen : public FeatureConsentScreen {
    Q_OBJECT
public:
    explicit BiometricConsentScreen(QWidget* parent = nullptr);
};

} // namespace velquin
