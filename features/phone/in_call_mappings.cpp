#include "features/phone/in_call_mappings.h"

#include "core/constants/icon_glyphs.h"
#include "core/services/ai_numbers_cache.h"
#include "l10n/app_localizations.h"

namespace velquin {

char16_t inCallOutputIcon(AudioOutputType type) {
    switch (type) {
    case AudioOutputType::bluetooth:
        return icon_glyphs::bluetooth;
    case AudioOutputType::wired:
        return icon_glyphs::headphones;
    case AudioOutputType::carplay:
        return icon_glyphs::car;
    case AudioOutputType::receiver:
        return icon_glyphs::phoneHandset;
    case AudioOutputType::speaker:
    case AudioOutputType::unknown:
        break;
    }
    return icon_glyphs::volumeHigh;
}

QString inCallOutputShortName(const AppLocalizations& l10n, const AudioOutputDevice& device) {
    const QString lower = device.label.toLower();
    if (lower.contains(QLatin1String("speaker"))) {
        return l10n.voipServiceAudioOutputSpeaker();
    }
    if (lower.contains(QLatin1String("airpod"))) {
        return QStringLiteral("AirPods");
    }
    if (lower.contains(QLatin1String("bluetooth"))) {
        return QStringLiteral("Bluetooth");
    }
    if (lower.contains(QLatin1String("headphone"))) {
        return l10n.audioDeviceHeadphones();
    }
    if (device.type == AudioOutputType::receiver) {
        return device.label;
    }
    const qsizetype space = device.label.indexOf(QLatin1Char(' '));
    return space < 0 ? device.label : device.label.left(space);
}

VoIPCallExperience inCallExperience(const VoIPState& state, const AINumbersCache* aiNumbers) {
    std::optional<QString> type;
    if (aiNumbers && state.callRemoteNumber) {
        type = aiNumbers->getTypeForNumber(*state.callRemoteNumber);
    }
    return resolveVoIPCallExperience(state.callRemoteNumber, type, state.isAIOrRecordingCall);
}

std::optional<VelquinCapability> inCallCapability(const VoIPState& state, VoIPCallExperience experience) {
    switch (experience) {
    case VoIPCallExperience::phone:
        return std::nullopt;
    case VoIPCallExperience::aiAssistant:
        return VelquinCapability::aiAssistant;
    case VoIPCallExperience::voiceMemo:
        return VelquinCapability::meetingRecorder;
    case VoIPCallExperience::agentTest:
        break;
    }
    const QString number = state.callRemoteNumber.value_or(QString()).trimmed().toLower();
    return number == QLatin1String("job_test") ? VelquinCapability::recruitingOutreach
                                               : VelquinCapability::aiReceptionist;
}

AppIconTone inCallTone(std::optional<VelquinCapability> capability) {
    if (!capability) {
        return AppIconTone::violet;
    }
    switch (*capability) {
    case VelquinCapability::aiReceptionist:
    case VelquinCapability::calling:
        return AppIconTone::blue;
    case VelquinCapability::aiAssistant:
        return AppIconTone::violet;
    case VelquinCapability::liveCallNotes:
    case VelquinCapability::sms:
        return AppIconTone::green;
    case VelquinCapability::meetingRecorder:
        return AppIconTone::rose;
    case VelquinCapability::recruitingOutreach:
        return AppIconTone::amber;
    }
    return AppIconTone::violet;
}

} // namespace velquin
