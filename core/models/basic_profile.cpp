/*
 * Builds a BasicProfile from one JSON object and answers consent questions from the result.
 * Reading mixes two manners: ProfileReader throws on a value of the wrong type, while the
 * profile_json helpers convert or fall back. The consent queries build on each other: consent
 * finds the entry, isConsentCurrent tests acceptance and then the version, and the mandatory check
 * repeats that over a fixed list. They read the maps filled by fromJson and change nothing.
 */
#include "core/models/basic_profile.h"

#include "core/models/profile_json.h"

namespace velquin {

namespace {

// The kinds of the profile's values: absent or null is the default, a value
// of another JSON type fails the whole read (wire's field reads).
class ProfileReader {
public:
    explicit ProfileReader(const Json& map) : map_(map) {}

    bool flag(const char* key, bool defaultValue = false) const {
        return wire::optBooleanAt(map_, key).value_or(defaultValue);
    }
    // Keeps "not sent" apart from false, which flag merges into its default.
    std::optional<bool> optionalFlag(const char* key) const { return wire::optBooleanAt(map_, key); }
    QString text(const char* key, const QString& defaultValue = QString()) const {
        return wire::optTextAt(map_, key).value_or(defaultValue);
    }
    std::optional<QString> optionalText(const char* key) const { return wire::optTextAt(map_, key); }

    // An absent or null list gives an empty one, but one bad entry rejects the whole list: [5,
    // 2.5] and [5, "10"] both throw instead of yielding {5}.
    std::vector<qint64> integerList(const char* key) const {
        std::vector<qint64> out;
        const std::optional<Json> list = wire::optListAt(map_, key);
        for (const Json& entry : list.value_or(Json::array())) {
            const std::optional<qint64> number = wire::integer(&entry, wire::kMinInteger, wire::kMaxInteger);
            if (!number) {
                throw JsonTypeError(std::string("\"") + key + "\" is not a list of whole numbers");
            }
            out.push_back(*number);
        }
        return out;
    }

private:
    // A reference, not a copy, so the JSON object has to outlive the reader; fromJson keeps its
    // reader local for that reason.
    const Json& map_;
};

// Absent or null consents give an empty map, any other non-object throws. An entry whose value is
// not an object is still added, with an empty version, so finding a type in the map does not mean
// it was accepted.
std::map<QString, ConsentEntry> consentsOf(const Json& map) {
    std::map<QString, ConsentEntry> out;
    const Json* consents = wire::find(map, "consents");
    if (!consents || consents->is_null()) {
        return out;
    }
    wire::requireObject(*consents, "consents");
    for (const auto& [type, value] : consents->items()) {
        out.emplace(qstr(type), ConsentEntry::fromJson(value));
    }
    return out;
}

} // namespace

// The list is built on the first call and then shared, so the returned reference stays valid for
// later callers.
const QStringList& mandatoryConsentIds() {
    static const QStringList ids{consent_ids::terms, consent_ids::privacy, consent_ids::eula,
                                 consent_ids::aiProcessing, consent_ids::age};
    return ids;
}

bool consentVersionSatisfies(const QString& consentType, const QString& accepted,
                             const std::optional<QString>& requiredIn) {
    const bool age = consentType == consent_ids::age;
    // For age the caller's requirement is ignored: with "99" passed in, an accepted "21" is still
    // measured against "18" and passes.
    const std::optional<QString> required = age ? std::optional<QString>(kAgeConsentVersion) : requiredIn;
    // Without a requirement even an empty accepted version passes here; isConsentCurrent therefore
    // tests isAccepted before it calls this.
    if (!required || required->isEmpty()) {
        return true;
    }
    // Text order would be wrong for ages: "9" sorts after "18", whereas 9 >= 18 is false as
    // numbers.
    if (age) {
        bool okAccepted = false;
        bool okRequired = false;
        const qlonglong a = accepted.toLongLong(&okAccepted);
        const qlonglong r = required->toLongLong(&okRequired);
        if (okAccepted && okRequired) {
            return a >= r;
        }
    }
    // Code unit by code unit: date versions ("2026-05-16") compare correctly.
    return QString::compare(accepted, *required, Qt::CaseSensitive) >= 0;
}

ConsentEntry ConsentEntry::fromJson(const Json& value) {
    ConsentEntry entry;
    // The untouched entry has an empty version, which makes both isAccepted and isWithdrawn false.
    if (!value.is_object()) {
        return entry;
    }
    entry.version = wire::optTextAt(value, "version").value_or(QString());
    // An unreadable date such as "soon" leaves the field unset instead of throwing, unlike a
    // "version" of the wrong type.
    entry.acceptedAt = profile_json::dateTimeField(value, "accepted_at");
    entry.withdrawnAt = profile_json::dateTimeField(value, "withdrawn_at");
    return entry;
}

// The defaults passed in here match the member initialisers, so an empty object reads equal to
// BasicProfile(). A new field needs the same default in both places to keep that.
BasicProfile BasicProfile::fromJson(const Json& map) {
    wire::requireObject(map, "profile");
    const ProfileReader read(map);
    BasicProfile p;
    p.userId = read.text("user_id");
    p.name = read.text("name");
    p.email = read.text("email");
    p.avatarUrl = read.text("avatar_url");
    p.country = read.text("country");
    p.timezone = read.text("timezone");
    p.voicemailEnabled = read.flag("voicemail_enabled");
    p.callReminderEnabled = read.flag("call_reminder_enabled");
    p.reminderMinutesBefore = read.integerList("reminder_minutes_before");
    p.customVoicemail = read.flag("custom_voicemail");
    p.voicemailGreetingUrl = read.text("voicemail_greeting_url");
    p.voiceRecognitionEnabled = read.flag("voice_recognition_enabled");
    p.customVoiceRecognition = read.flag("custom_voice_recognition");
    p.voicemailOnboardingCompleted = read.flag("voicemail_onboarding_completed");
    p.voiceRecognitionOnboardingCompleted = read.flag("voice_recognition_onboarding_completed");
    p.autoRecordingInboundEnabled = read.flag("auto_recording_inbound_enabled");
    p.autoRecordingOutboundEnabled = read.flag("auto_recording_outbound_enabled");
    // Stays unset when absent, so a stored false can be told from no choice.
    p.webMeetingComputerAudio = read.optionalFlag("web_meeting_computer_audio");
    p.preferredCapabilities = profile_json::capabilitiesField(map);
    // A known id sets the value; an unknown one such as "teleport" leaves it unset, while a number
    // throws in optionalText.
    if (const std::optional<QString> primary = read.optionalText("primary_capability")) {
        p.primaryCapability = velquin_capability::fromId(*primary);
    }
    // Read leniently: "2" gives 2 and "x" gives 0, with no throw.
    p.firstRunOutcomesVersion = profile_json::intField(map, "first_run_outcomes_version");
    p.firstRunOutcomesEnabled = read.flag("first_run_outcomes_enabled", true);
    p.firstRunVariant = read.text("first_run_variant", QStringLiteral("question"));
    p.googleConnected = read.flag("google_connected");
    p.googleEmail = read.text("google_email");
    p.syncGoogleCalendarToVelquin = read.flag("sync_google_calendar_to_velquin");
    p.syncVelquinCalendarToGoogle = read.flag("sync_velquin_calendar_to_google");
    p.gmailReadEnabled = read.flag("gmail_read_enabled");
    p.gmailReadAvailable = read.flag("gmail_read_available");
    p.gmailSendEnabled = read.flag("gmail_send_enabled");
    p.syncGoogleTasksToVelquin = read.flag("sync_google_tasks_to_velquin");
    p.syncVelquinToGoogleTasks = read.flag("sync_velquin_to_google_tasks");
    p.outlookConnected = read.flag("outlook_connected");
    p.outlookEmail = read.text("outlook_email");
    p.syncOutlookCalendarToVelquin = read.flag("sync_outlook_calendar_to_velquin");
    p.syncVelquinCalendarToOutlook = read.flag("sync_velquin_calendar_to_outlook");
    p.outlookMailReadEnabled = read.flag("outlook_mail_read_enabled");
    p.outlookMailSendEnabled = read.flag("outlook_mail_send_enabled");
    p.syncTodoToVelquin = read.flag("sync_todo_to_velquin");
    p.syncVelquinToTodo = read.flag("sync_velquin_to_todo");
    p.onenoteSaveConversationsEnabled = read.flag("onenote_save_conversations_enabled");
    p.onenoteReadEnabled = read.flag("onenote_read_enabled");
    p.notionConnected = read.flag("notion_connected");
    p.notionWorkspaceName = read.text("notion_workspace_name");
    p.notionSaveConversationsEnabled = read.flag("notion_save_conversations_enabled");
    p.notionReadEnabled = read.flag("notion_read_enabled");
    p.googleAuthInvalid = read.flag("google_auth_invalid");
    p.outlookAuthInvalid = read.flag("outlook_auth_invalid");
    p.notionAuthInvalid = read.flag("notion_auth_invalid");
    // The default stands in for absent or null; an empty text sent by the service stays empty.
    p.aiVoice = read.text("ai_voice", QStringLiteral("Puck"));
    p.aiModel = read.text("ai_model");
    p.muteAllNotifications = read.flag("mute_all_notifications");
    p.muteCallNotifications = read.flag("mute_call_notifications");
    p.muteSmsNotifications = read.flag("mute_sms_notifications");
    p.muteVoicemailNotifications = read.flag("mute_voicemail_notifications");
    p.muteReminderNotifications = read.flag("mute_reminder_notifications");
    p.muteAnalysisNotifications = read.flag("mute_analysis_notifications");
    p.muteSystemNotifications = read.flag("mute_system_notifications");
    p.quietHoursEnabled = read.flag("quiet_hours_enabled");
    p.quietHoursStart = read.text("quiet_hours_start");
    p.quietHoursEnd = read.text("quiet_hours_end");
    p.consents = consentsOf(map);
    // Entries that are empty or not text are dropped, which later reads as "no requirement" for
    // that consent type.
    p.currentConsentVersions = profile_json::stringMapField(wire::valueAt(map, "current_consent_versions"));
    // Lenient as well: the number 12 becomes "12", and an empty text leaves the locale unset.
    p.locale = profile_json::optionalStringField(map, "locale");
    // Checked, not kept.
    (void)read.optionalText("voice_recognition_sample_url");
    return p;
}

// The pointer refers into this profile's own map: it must not outlive the profile or the removal
// of that entry.
const ConsentEntry* BasicProfile::consent(const QString& type) const {
    const auto it = consents.find(type);
    return it == consents.end() ? nullptr : &it->second;
}

// Acceptance comes first, so a withdrawn consent fails whatever its version. An accepted
// "2026-05-16" against a required "2026-09-01" is false; with no required version it is true.
bool BasicProfile::isConsentCurrent(const QString& type) const {
    const ConsentEntry* entry = consent(type);
    if (!entry || !entry->isAccepted()) {
        return false;
    }
    const auto required = currentConsentVersions.find(type);
    return consentVersionSatisfies(
        type, entry->version,
        required == currentConsentVersions.end() ? std::nullopt : std::optional<QString>(required->second));
}

// A consent that was withdrawn or not given is not outdated; false here can thus mean either
// "current" or "not accepted at all".
bool BasicProfile::isConsentOutdated(const QString& type) const {
    const ConsentEntry* entry = consent(type);
    return entry && entry->isAccepted() && !isConsentCurrent(type);
}

bool BasicProfile::hasMandatoryConsents() const {
    for (const QString& type : mandatoryConsentIds()) {
        if (!isConsentCurrent(type)) {
            return false;
        }
    }
    return true;
}

// Looks at acceptance alone, so a newer required version does not make this false.
bool BasicProfile::hasBiometricConsent() const {
    const ConsentEntry* entry = consent(consent_ids::biometric);
    return entry && entry->isAccepted();
}

// Mirrors the rules in consentVersionSatisfies: a consent accepted at the returned version passes
// isConsentCurrent against this same profile.
QString BasicProfile::consentVersionToRecord(const QString& type) const {
    if (type == consent_ids::age) {
        return kAgeConsentVersion;
    }
    const auto required = currentConsentVersions.find(type);
    return required == currentConsentVersions.end() ? kDefaultConsentVersion : required->second;
}

// The variant must match exactly; any other text, such as "bypass", means not asking even when the
// feature is enabled.
bool BasicProfile::shouldAskFirstRunOutcomes() const {
    return firstRunOutcomesEnabled && firstRunVariant == QLatin1String("question");
}

// Either sign is enough: a positive version or at least one stored capability. A version of 0 or
// below does not count.
bool BasicProfile::hasRespondedToFirstRunOutcomes() const {
    return firstRunOutcomesVersion > 0 || !preferredCapabilities.empty();
}

} // namespace velquin
