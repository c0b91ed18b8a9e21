/*
 * Checks, in every catalogue locale, that certain call screen texts read the same as the text of
 * another key. A table pairs pointers to message methods, with replacements for single locales;
 * one loop builds each catalogue, calls both methods of a row on it and compares the strings. No
 * wording is written out here, so a translation may change as long as both keys change together.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace velquin {
namespace {

using Text = QString (AppLocalizations::*)() const;
using L = l10n::CatalogueLocale;

// One rule of the table: key must read like sameAs, unless the locale has an entry in except. The
// name appears only in failure messages.
struct SharedWording {
    const char* name;
    Text key;
    // The key whose text it carries, and the locales that carry another key's.
    Text sameAs;
    // An entry replaces sameAs for that locale instead of adding to it, so sameAs is not looked at
    // there.
    std::map<L, Text> except;
};

// The call screens' texts that read like another key's, locale by locale.
TEST(CallScreenTextsTest, SharedWordingsHoldInEveryLocale) {
    using A = AppLocalizations;
    // In the mute row, Spanish, Polish and Portuguese must match phoneSecondaryCallQuiet and the
    // other locales phoneAiConversationMute. Where key and sameAs are the same method, only the
    // locales listed in except compare two different keys.
    const std::vector<SharedWording> rows = {
        {"unknown caller", &A::phoneUnknownCaller, &A::dashboardCalendarEventDetailSheetUnknownOrganizer, {}},
        {"decline",
         &A::phoneActivecallviewDecline,
         &A::phoneSecondaryCallDecline,
         {{L::Pl, &A::commonDiscard}}},
        {"mute",
         &A::phoneActivecallviewMute,
         &A::phoneAiConversationMute,
         {{L::Es, &A::phoneSecondaryCallQuiet},
          {L::Pl, &A::phoneSecondaryCallQuiet},
          {L::Pt, &A::phoneSecondaryCallQuiet}}},
        {"keypad", &A::phoneActivecallviewKeypad, &A::phoneScreenTabKeypad, {}},
        {"record starting", &A::phoneActiveCallRecordStarting, &A::phoneAiConversationStarting, {}},
        {"microphone", &A::audioDeviceMicrophone, &A::voipServiceMicrophoneFallback, {}},
        {"AI speaker", &A::speakerLabelAi, &A::chatAichatscreenAiLabel, {}},
        {"alert title",
         &A::incomingCallAlertTitle,
         &A::phoneActiveCallStatusIncoming,
         {{L::Ja, &A::settingsSubtitleRecordingInbound}, {L::Ko, &A::settingsSubtitleRecordingInbound}}},
        {"second call",
         &A::phoneSecondaryCallIncoming,
         &A::phoneActiveCallStatusIncoming,
         {{L::Ja, &A::settingsSubtitleRecordingInbound}}},
        {"cancel", &A::dialogActionCancel, &A::commonCancel, {}},
        {"choose caller id",
         &A::phoneKeypadviewChooseCallerId,
         &A::jobsCallerIdSheetTitle,
         {{L::Es, &A::phoneKeypadviewSelectOutboundCallerId},
          {L::Pt, &A::phoneKeypadviewSelectOutboundCallerId}}},
        // Entries the views read through the named key itself.
        {"audio", &A::phoneActiveCallAudio, &A::phoneActiveCallAudio, {{L::Tr, &A::inboundAgentFieldVoice}}},
        {"outgoing call",
         &A::profileHistoryTypeOutgoingCall,
         &A::profileHistoryTypeOutgoingCall,
         {{L::Ja, &A::settingsSubtitleRecordingOutbound}, {L::Ko, &A::settingsSubtitleRecordingOutbound}}},
        {"incoming call",
         &A::phoneActiveCallStatusIncoming,
         &A::phoneActiveCallStatusIncoming,
         {{L::Ja, &A::settingsSubtitleRecordingInbound}, {L::Ko, &A::settingsSubtitleRecordingInbound}}},
        {"meeting recorder", &A::firstRunCapabilityMeetingRecorder, &A::voipServiceCallerVoiceMemo, {}},
        {"AI receptionist", &A::firstRunCapabilityAiReceptionist, &A::profileHistoryTypeAiReceptionist, {}},
        {"AI assistant", &A::firstRunCapabilityAiAssistant, &A::usageHistoryTypeAiTalk, {}},
    };
    // The cast relies on the enumerators running from 0 to kCatalogueLocaleCount - 1 without gaps;
    // a new locale at the end is checked only once the count is raised.
    for (int i = 0; i < l10n::kCatalogueLocaleCount; ++i) {
        const auto locale = static_cast<L>(i);
        const AppLocalizations c(locale);
        for (const SharedWording& row : rows) {
            const auto it = row.except.find(locale);
            const Text expected = it == row.except.end() ? row.sameAs : it->second;
            EXPECT_EQ((c.*row.key)(), (c.*expected)()) << row.name << " in " << c.localeName().toStdString();
        }
        // This text has no partner key to match, so it only has to be present.
        EXPECT_FALSE(c.commonPaste().isEmpty()) << c.localeName().toStdString();
    }
}

} // namespace
} // namespace velquin
