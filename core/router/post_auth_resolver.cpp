/*
 * Decides where a user goes after sign-in and records the answer in PostAuthGate. The session
 * scope and user id are checked first, then an awaited profile read, with a per-user preference
 * flag standing in when that read fails. The two persist coroutines run the given save, then
 * update the flags and lift a first-run gate. enforceConsents works on later profile values and
 * can replace the pending destination with the consent screen.
 */
#include "core/router/post_auth_resolver.h"

#include "core/logging/dev_log.h"
#include "core/utils/uuid.h"

#include <QStringList>

namespace velquin {

namespace {
const QStringList& mandatoryConsents() {
    static const QStringList list{QStringLiteral("terms_of_service"), QStringLiteral("privacy_policy"),
                                  QStringLiteral("eula"), QStringLiteral("ai_processing"),
                                  QStringLiteral("age_18_plus")};
    return list;
}

// Takes its arguments by value so that they live in the coroutine frame across the await; the
// reader's closure must outlast the task it returns.
QCoro::Task<PostAuthDestination> decide(ProfileReader readProfile, QString scope,
                                        std::optional<QString> userId,
                                        std::shared_ptr<PreferencesStore> prefs) {
    if (scope == QLatin1String("device_mgmt_only")) {
        co_return PostAuthDestination::deviceManagement;
    }
    if (!userId || userId->isEmpty()) {
        co_return PostAuthDestination::login;
    }
    const QString key = firstRunRespondedKey(*userId);
    const std::optional<bool> stored = prefs ? prefs->getBool(key) : std::nullopt;
    std::optional<PostAuthProfile> profile;
    try {
        profile = co_await readProfile();
    } catch (...) {
        // The caller's time limit or any failure: answer from the stored flag;
        // the consent rule waits for the profile.
    }
    if (!profile) {
        // Only a stored false leads to first run: it is left by an earlier ask that got no
        // recorded answer. No stored flag, a stored true or null prefs all give home.
        co_return stored == false ? PostAuthDestination::firstRun : PostAuthDestination::home;
    }
    if (!profile->hasMandatoryConsents) {
        co_return PostAuthDestination::legalConsent;
    }
    if (profile->hasRespondedToFirstRunOutcomes) {
        if (prefs)
            prefs->setValue(key, true);
        co_return PostAuthDestination::home;
    }
    FirstRunTelemetry& telemetry = FirstRunTelemetry::instance();
    telemetry.setCurrentVariant(profile->firstRunVariant);
    if (profile->shouldAskFirstRunOutcomes) {
        telemetry.ensureAttemptId(uuidV4());
        // Remembers the open question, so that a later sign-in whose profile read fails still
        // lands on first run.
        if (prefs)
            prefs->setValue(key, false);
        co_return PostAuthDestination::firstRun;
    }
    devInfo(QStringLiteral("first_run.bypassed"), QStringLiteral("FirstRun"),
            {{QStringLiteral("event"), QStringLiteral("first_run.bypassed")},
             {QStringLiteral("flow_version"), 1},
             {QStringLiteral("first_run_variant"), profile->firstRunVariant}});
    // Drops a false left by an earlier ask; if it stayed, the next failed profile read would send
    // this user to first run again.
    if (prefs)
        prefs->remove(key);
    co_return PostAuthDestination::home;
}
} // namespace

FirstRunTelemetry& FirstRunTelemetry::instance() {
    static FirstRunTelemetry telemetry;
    return telemetry;
}

QString firstRunRespondedKey(const QString& userId) {
    return QStringLiteral("first_run_outcomes_v1_responded_") + userId;
}

QString onboardingCompletedKey(const QString& userId) {
    return QStringLiteral("onboarding_completed_") + userId;
}

QCoro::Task<PostAuthDestination> resolvePostAuthDestination(ProfileReader readProfile, QString scope,
                                                            std::optional<QString> userId,
                                                            std::shared_ptr<PreferencesStore> preferences) {
    const PostAuthDestination destination =
        co_await decide(std::move(readProfile), std::move(scope), std::move(userId), std::move(preferences));
    PostAuthGate::instance().set(destination);
    co_return destination;
}

QCoro::Task<void> persistFirstRunCompletion(std::function<QCoro::Task<void>()> persist, QString userId,
                                            std::shared_ptr<PreferencesStore> preferences,
                                            bool outcomesAnswered) {
    co_await persist();
    // Checked after the await, because the pending destination may have changed while the save
    // ran; any other destination stays in place.
    if (PostAuthGate::instance().pending() == PostAuthDestination::firstRun) {
        PostAuthGate::instance().clear();
    }
    if (preferences) {
        preferences->setValue(onboardingCompletedKey(userId), true);
        if (outcomesAnswered) {
            preferences->setValue(firstRunRespondedKey(userId), true);
        }
    }
}

QCoro::Task<void> persistFirstRunOutcomeResponse(std::function<QCoro::Task<void>()> persist, QString userId,
                                                 std::shared_ptr<PreferencesStore> preferences) {
    co_await persist();
    if (preferences) {
        preferences->setValue(firstRunRespondedKey(userId), true);
    }
    if (PostAuthGate::instance().pending() == PostAuthDestination::firstRun) {
        PostAuthGate::instance().clear();
    }
}

PostAuthProfile postAuthProfileOf(const BasicProfile& profile) {
    // The checker below owns a shared copy of the profile, so it stays valid after the argument is
    // gone, and copies of out share that one copy.
    auto held = std::make_shared<const BasicProfile>(profile);
    PostAuthProfile out;
    out.hasMandatoryConsents = profile.hasMandatoryConsents();
    out.hasRespondedToFirstRunOutcomes = profile.hasRespondedToFirstRunOutcomes();
    out.shouldAskFirstRunOutcomes = profile.shouldAskFirstRunOutcomes();
    out.firstRunVariant = profile.firstRunVariant;
    out.isConsentCurrent = [held](const QString& type) { return held->isConsentCurrent(type); };
    return out;
}

// A false result does not prove the consents current: it also comes back when device management is
// pending.
bool enforceConsents(const PostAuthProfile& profile) {
    bool allCurrent = true;
    for (const QString& type : mandatoryConsents()) {
        if (!profile.isConsentCurrent || !profile.isConsentCurrent(type)) {
            allCurrent = false;
            break;
        }
    }
    if (allCurrent) {
        return false;
    }
    if (PostAuthGate::instance().pending() == PostAuthDestination::deviceManagement) {
        return false;
    }
    // Replaces any other pending destination, first run included. If the consent screen is already
    // pending, the gate emits nothing, yet the result is still true.
    PostAuthGate::instance().set(PostAuthDestination::legalConsent);
    return true;
}

} // namespace velquin
