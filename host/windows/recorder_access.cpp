#include "host/windows/recorder_access.h"

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include <cwchar>

namespace velquin::host::win {

namespace {

constexpr const wchar_t* kConsentKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\microphone";
// The "desktop apps may use the microphone" switch, which governs this program.
constexpr const wchar_t* kDesktopAppsConsentKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\microphone\\"
    L"NonPackaged";

template <typename T> void release(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// "Allow", "Deny" or "Prompt" under the consent store, or nothing.
std::optional<ConsentValue> readConsent(HKEY root, const wchar_t* key) {
    wchar_t value[32] = {};
    DWORD bytes = sizeof(value);
    if (RegGetValueW(root, key, L"Value", RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (std::wcscmp(value, L"Allow") == 0) {
        return ConsentValue::Allow;
    }
    if (std::wcscmp(value, L"Deny") == 0) {
        return ConsentValue::Deny;
    }
    return ConsentValue::Prompt;
}

class CoreAudioBackend : public MicrophoneBackend {
public:
    ~CoreAudioBackend() override { release(endpoint_); }

    bool findDefaultCapture() override {
        IMMDeviceEnumerator* enumerator = nullptr;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                    __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator)))) {
            return false;
        }
        const HRESULT found = enumerator->GetDefaultAudioEndpoint(eCapture, eCommunications, &endpoint_);
        release(enumerator);
        return SUCCEEDED(found) && endpoint_;
    }

    // The machine-wide switches are the system's denial, the user's switches
    // the user's; a desktop program also needs the desktop-apps switch.
    std::optional<CapabilityStatus> accessStatus() override {
        return statusFromConsents(
            {.system = readConsent(HKEY_LOCAL_MACHINE, kConsentKey),
             .systemDesktopApps = readConsent(HKEY_LOCAL_MACHINE, kDesktopAppsConsentKey),
             .user = readConsent(HKEY_CURRENT_USER, kConsentKey),
             .userDesktopApps = readConsent(HKEY_CURRENT_USER, kDesktopAppsConsentKey)});
    }

    CaptureOpenResult openDefaultCapture() override {
        IAudioClient* client = nullptr;
        WAVEFORMATEX* format = nullptr;
        HRESULT result = endpoint_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                             reinterpret_cast<void**>(&client));
        if (SUCCEEDED(result)) {
            result = client->GetMixFormat(&format);
        }
        if (SUCCEEDED(result)) {
            // Initialised only: the client is never started, so nothing is recorded.
            result = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 0, 0, format, nullptr);
        }
        if (format) {
            CoTaskMemFree(format);
        }
        release(client);
        if (result == E_ACCESSDENIED) {
            return CaptureOpenResult::AccessDenied;
        }
        return SUCCEEDED(result) ? CaptureOpenResult::Opened : CaptureOpenResult::Failed;
    }

private:
    IMMDevice* endpoint_ = nullptr;
};

} // namespace

MicrophoneAnswer CheckMicrophoneAccess(bool test) {
    CoreAudioBackend backend;
    return checkMicrophoneAccess(backend, test);
}

void RegisterRecorderAccessChannel(Messenger* messenger) {
    messenger->setMethodHandler("velquin/recorder_access",
                                [](const std::string& method, MethodResult& result) {
                                    if (method == "microphoneAuthorization") {
                                        result.success(microphoneAnswerText(CheckMicrophoneAccess(false)));
                                    } else if (method == "testMicrophone") {
                                        result.success(microphoneAnswerText(CheckMicrophoneAccess(true)));
                                    } else {
                                        result.notImplemented();
                                    }
                                });
}

} // namespace velquin::host::win
