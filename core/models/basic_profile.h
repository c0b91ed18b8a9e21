#pragma once

// The signed-in account as "/me/profile" reports it, with the consent rules
// that routing and the legal screens rely on. Read once per answer and never
// changed; every change goes to the service and is followed by a fresh read.

#include "core/i18n/locale_provider.h"
#include "core/models/velquin_capability.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace velquin {

namespace consent_ids {
inline const QString terms = QStringLiteral("terms_of_service");
inline const QString privacy = QStringLiteral("privacy_policy");
inline const QString eula = QStringLiteral("eula");
inline const QString aiProcessing = QStringLiteral("ai_processing");
inline const QString age = QStringLiteral("age_18_plus");
inline const QString recordingResponsibility = QStringLiteral("recording_responsibility");
inline const QString outboundCalling = QStringLiteral("outbound_calling");
inline const QString biometric = QStringLiteral("biometric");
} // namespace consent_ids

// The version recorded when the profile names no current one, and the age
// consent's fixed version.
inline const QString kDefaultConsentVersion = QStringLiteral("2026-05-16");
inline const QString kAgeConsentVersion = QStringLiteral("18");

// The five consents every account needs, in their one fixed order.
const QStringList& mandatoryConsentIds();

// Whether an accepted version meets the required one: the age consent always
// requires "18" and compares as numbers when both are; a missing or empty
// requirement is met; otherwise text order, so dated versions compare by date.
bool consentVersionSatisfies(const QString& consentType, const QString& accepted,
                             const std::optional<QString>& required);

struct ConsentEntry {
    // Empty: never given.
    QString version;
    std::optional<QDateTime> acceptedAt;
    std::optional<QDateTime> withdrawnAt;

    bool isAccepted() const { return !version.isEmpty() && !withdrawnAt; }
    bool isWithdrawn() const { return !version.isEmpty() && withdrawnAt.has_value(); }
    bool operator==(const ConsentEntry&) const = default;

    // A value that is not an object is a consent never given; a "version"
    // that is neither text nor null throws JsonTypeError.
    static ConsentEntry fromJson(const Json& value);
};

struct BasicProfile {
    QString userId;
    QString name;
    QString email;
    // A web address, or "asset://" and the path of one of the app's images.
    QString avatarUrl;
    QString country;
    QString timezone;
    bool voicemailEnabled = false;
    bool callReminderEnabled = false;
    std::vector<qint64> reminderMinutesBefore;
    bool customVoicemail = false;
    QString voicemailGreetingUrl;
    bool voiceRecognitionEnabled = false;
    bool customVoiceRecognition = false;
    bool voicemailOnboardingCompleted = false;
    bool voiceRecognitionOnboardingCompleted = false;
    bool autoRecordingInboundEnabled = false;
    bool autoRecordingOutboundEnabled = false;
    // Unset: no choice stored.
    std::optional<bool> webMeetingComputerAudio;
    std::vector<VelquinCapability> preferredCapabilities;
    std::optional<VelquinCapability> primaryCapability;
    qint64 firstRunOutcomesVersion = 0;
    bool firstRunOutcomesEnabled = true;
    QString firstRunVariant = QStringLiteral("question");
    bool googleConnected = false;
    QString googleEmail;
    bool syncGoogleCalendarToVelquin = false;
    bool syncVelquinCalendarToGoogle = false;
    bool gmailReadEnabled = false;
    bool gmailReadAvailable = false;
    bool gmailSendEnabled = false;
    bool syncGoogleTasksToVelquin = false;
    bool syncVelquinToGoogleTasks = false;
    bool outlookConnected = false;
    QString outlookEmail;
    bool syncOutlookCalendarToVelquin = false;
    bool syncVelquinCalendarToOutlook = false;
    bool outlookMailReadEnabled = false;
    bool outlookMailSendEnabled = false;
    bool syncTodoToVelquin = false;
    bool syncVelquinToTodo = false;
    bool onenoteSaveConversationsEnabled = false;
    bool onenoteReadEnabled = false;
    bool notionConnected = false;
    QString notionWorkspaceName;
    bool notionSaveConversationsEnabled = false;
    bool notionReadEnabled = false;
    bool googleAuthInvalid = false;
    bool outlookAuthInvalid = false;
    bool notionAuthInvalid = false;
    QString aiVoice = QStringLiteral("Puck");
    QString aiModel;
    bool muteAllNotifications = false;
    bool muteCallNotifications = false;
    bool muteSmsNotifications = false;
    bool muteVoicemailNotifications = false;
    bool muteReminderNotifications = false;
    bool muteAnalysisNotifications = false;
    bool muteSystemNotifications = false;
    bool quietHoursEnabled = false;
    QString quietHoursStart;
    QString quietHoursEnd;
    std::map<QString, ConsentEntry> consents;
    // Only non-empty versions are kept.
    std::map<QString, QString> currentConsentVersions;
    // The account's language tag as sent; unset when empty.
    std::optional<QString> locale;

    bool operator==(const BasicProfile&) const = default;

    // Throws JsonTypeError when a value breaks its kind (a flag sent as text,
    // a text sent as a number, "consents" that is not an object, ...);
    // nothing partial is returned.
    static BasicProfile fromJson(const Json& map);

    // The consent of a type, or nullptr.
    const ConsentEntry* consent(const QString& type) const;
    bool isConsentCurrent(const QString& type) const;
    // Accepted at a version that no longer meets the requirement.
    bool isConsentOutdated(const QString& type) const;
    bool hasMandatoryConsents() const;
    bool hasBiometricConsent() const;
    // "18" for the age consent, else the required version, else kDefaultConsentVersion.
    QString consentVersionToRecord(const QString& type) const;

    bool shouldAskFirstRunOutcomes() const;
    bool hasRespondedToFirstRunOutcomes() const;

    // The app locale of the account's language tag; none when the app does
    // not speak the tag's language.
    std::optional<AppLocale> accountLocale() const;
};

// The supported app locale of a language tag ("pt_br" gives pt-BR), or none.
std::optional<AppLocale> supportedLocaleForTag(const std::optional<QString>& tag);

} // namespace velquin
