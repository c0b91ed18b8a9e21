#pragma once

#include "core/models/basic_profile.h"
#include "core/router/post_auth_gate.h"
#include "core/storage/preferences.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

// What the post-sign-in decision reads of the signed-in user's profile.
struct PostAuthProfile {
    bool hasMandatoryConsents = true;
    bool hasRespondedToFirstRunOutcomes = false;
    bool shouldAskFirstRunOutcomes = false;
    QString firstRunVariant = QStringLiteral("question");
    // Whether one mandatory consent is current.
    std::function<bool(const QString& consentType)> isConsentCurrent;
};

// The two values every first-run event carries.
class FirstRunTelemetry {
public:
    static FirstRunTelemetry& instance();
    QString currentVariant() const { return variant_; }
    void setCurrentVariant(const QString& variant) { variant_ = variant; }
    std::optional<QString> attemptId() const { return attemptId_; }
    // Set once per process; later calls keep the first id.
    void ensureAttemptId(const QString& id) {
        if (!attemptId_)
            attemptId_ = id;
    }
    void resetForTests() {
        variant_.clear();
        attemptId_.reset();
    }

private:
    QString variant_;
    std::optional<QString> attemptId_;
};

// What the decision reads of a loaded profile.
PostAuthProfile postAuthProfileOf(const BasicProfile& profile);

using ProfileReader = std::function<QCoro::Task<PostAuthProfile>()>;

QString firstRunRespondedKey(const QString& userId);
QString onboardingCompletedKey(const QString& userId);

// Where a freshly signed-in user belongs; stored in the gate before it completes.
QCoro::Task<PostAuthDestination> resolvePostAuthDestination(ProfileReader readProfile, QString scope,
                                                            std::optional<QString> userId,
                                                            std::shared_ptr<PreferencesStore> preferences);

// The server save first (its failure propagates and changes nothing here).
QCoro::Task<void> persistFirstRunCompletion(std::function<QCoro::Task<void>()> persist, QString userId,
                                            std::shared_ptr<PreferencesStore> preferences,
                                            bool outcomesAnswered = false);
QCoro::Task<void> persistFirstRunOutcomeResponse(std::function<QCoro::Task<void>()> persist, QString userId,
                                                 std::shared_ptr<PreferencesStore> preferences);

// With every new profile value: sends the user to the consent screen when a
// mandatory consent is not current (device management goes first).
bool enforceConsents(const PostAuthProfile& profile);

} // namespace velquin
