#include "features/auth/splash_bootstrap.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/models/velquin_capability.h"
#include "core/router/route_redirect.h"
#include "core/utils/async_wait.h"
#include "core/widgets/glass/native_glass.h"
#include "features/auth/device_challenge_args.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace velquin {

namespace {

const QStringList& mandatoryConsentIds() {
    static const QStringList ids{QStringLiteral("terms_of_service"), QStringLiteral("privacy_policy"),
                                 QStringLiteral("eula"), QStringLiteral("ai_processing"),
                                 QStringLiteral("age_18_plus")};
    return ids;
}

struct ConsentEntry {
    QString version;
    bool withdrawn = false;
};

std::map<QString, ConsentEntry> consentsOf(const Json& profile) {
    std::map<QString, ConsentEntry> entries;
    const Json* consents = wire::find(profile, "consents");
    if (!consents || !consents->is_object()) {
        return entries;
    }
    for (const auto& [id, value] : consents->items()) {
        ConsentEntry entry;
        if (value.is_object()) {
            entry.version = wire::textAt(value, "version").value_or(QString());
            const std::optional<QString> withdrawnAt = wire::nonEmpty(wire::textAt(value, "withdrawn_at"));
            entry.withdrawn = withdrawnAt && wire::dateTimeAt(value, "withdrawn_at").has_value();
        }
        entries.emplace(qstr(id), entry);
    }
    return entries;
}

std::map<QString, QString> currentVersionsOf(const Json& profile) {
    std::map<QString, QString> versions;
    const Json* current = wire::find(profile, "current_consent_versions");
    if (!current || !current->is_object()) {
        return versions;
    }
    for (const auto& [id, value] : current->items()) {
        if (const std::optional<QString> version = wire::nonEmpty(wire::text(&value))) {
            versions.emplace(qstr(id), *version);
        }
    }
    return versions;
}

bool namesKnownCapability(const Json& profile) {
    const Json* preferred = wire::find(profile, "preferred_capabilities");
    if (!preferred || !preferred->is_array()) {
        return false;
    }
    for (const Json& item : *preferred) {
        const std::optional<QString> id = wire::text(&item);
        if (id && velquin_capability::fromId(*id)) {
            return true;
        }
    }
    return false;
}

} // namespace

qint64 splashProfileTimeoutMs(const std::optional<QString>& userId, const PreferencesStore* preferences) {
    if (userId && !userId->isEmpty() && preferences &&
        preferences->getBool(onboardingCompletedKey(*userId)) == true) {
        return kReturningUserProfileTimeoutMs;
    }
    return kFirstRunProfileTimeoutMs;
}

PostAuthProfile postAuthProfileFromJson(const Json& profile) {
    auto consents = std::make_shared<const std::map<QString, ConsentEntry>>(consentsOf(profile));
    auto versions = std::make_shared<const std::map<QString, QString>>(currentVersionsOf(profile));
    PostAuthProfile out;
    out.isConsentCurrent = [consents, versions](const QString& id) {
        const auto entry = consents->find(id);
        if (entry == consents->end() || entry->second.version.isEmpty() || entry->second.withdrawn) {
            return false;
        }
        const auto required = versions->find(id);
        return consentVersionSatisfies(
            id, entry->second.version,
            required == versions->end() ? std::nullopt : std::optional<QString>(required->second));
    };
    out.hasMandatoryConsents = std::all_of(mandatoryConsentIds().begin(), mandatoryConsentIds().end(),
                                           [&](const QString& id) { return out.isConsentCurrent(id); });
    out.firstRunVariant = wire::textAt(profile, "first_run_variant").value_or(QStringLiteral("question"));
    const qint64 outcomesVersion =
        wire::integerAt(profile, "first_run_outcomes_version", 0, wire::kMaxInteger).value_or(0);
    out.hasRespondedToFirstRunOutcomes = outcomesVersion > 0 || namesKnownCapability(profile);
    out.shouldAskFirstRunOutcomes = wire::booleanAt(profile, "first_run_outcomes_enabled").value_or(true) &&
                                    out.firstRunVariant == QLatin1String("question");
    return out;
}

QCoro::Task<std::optional<SplashDestination>> splashBootstrap(SplashBootstrapSteps steps) {
    if (steps.preferences) {
        NativeGlassTabBar::instance().restoreReportedHeight(*steps.preferences);
    }
    const std::shared_ptr<AuthTokens> tokens = steps.tokens;
    QCoro::Task<std::optional<QString>> readingUser = tokens->getUserId();
    const std::optional<QString> userId = co_await std::move(readingUser);
    QCoro::Task<std::optional<QString>> readingToken = tokens->getAccessToken();
    const std::optional<QString> accessToken = co_await std::move(readingToken);
    const std::optional<QString> scope = tokens->getScope();

    const bool signedIn = accessToken && !accessToken->isEmpty();
    SessionPresence::instance().set(signedIn);
    if (!steps.mounted()) {
        co_return std::nullopt;
    }

    // An interrupted verification wins over any session.
    if (const std::optional<PendingVerification> pending = steps.pendingVerification()) {
        if (pending->type == QLatin1String("device_challenge")) {
            DeviceChallengeResponse challenge;
            challenge.challengeToken = pending->challengeToken;
            challenge.userId = pending->userId;
            challenge.emailHint = pending->email;
            challenge.deviceLimit = 0;
            challenge.activeCount = 0;
            co_return SplashDestination{
                QStringLiteral("/device-challenge"),
                QVariant::fromValue(DeviceChallengeArgs{challenge, pending->email, nullptr})};
        }
        co_return SplashDestination{QStringLiteral("/verify"), pending->email};
    }

    if (!signedIn) {
        co_return SplashDestination{QStringLiteral("/login"), QVariant()};
    }
    const qint64 timeoutMs = splashProfileTimeoutMs(userId, steps.preferences.get());
    std::function<QCoro::Task<Json>()> readProfile = steps.readProfile;
    ProfileReader bounded = [readProfile, timeoutMs]() -> QCoro::Task<PostAuthProfile> {
        auto answer = std::make_shared<Json>();
        QCoro::Task<void> reading = runBounded(
            [readProfile, answer]() -> QCoro::Task<void> {
                QCoro::Task<Json> read = readProfile();
                *answer = co_await std::move(read);
            },
            timeoutMs);
        co_await std::move(reading);
        co_return postAuthProfileFromJson(*answer);
    };
    QCoro::Task<PostAuthDestination> resolving = resolvePostAuthDestination(
        std::move(bounded), scope.value_or(QStringLiteral("full")), userId, steps.preferences);
    const PostAuthDestination destination = co_await std::move(resolving);
    if (!steps.mounted()) {
        co_return std::nullopt;
    }
    co_return SplashDestination{postAuthDestinationRoute(destination), QVariant()};
}

} // namespace velquin
