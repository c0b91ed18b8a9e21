#pragma once

// A signed-in container against the stand-in, which answers one GET with a
// prepared body and keeps when it last answered, so a paint can be timed
// from the answer rather than from the request.

#include "core/auth/auth_tokens.h"
#include "core/providers/app_providers.h"
#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "tools/fake_service/fake_service.h"

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace velquin::bench {

class TimedStandIn {
public:
    TimedStandIn(const std::string& path, fake::ScriptedResponse answer) {
        // A JSON type the stand-in does not compress: at its slowest setting
        // its compression of a large answer takes far longer than the page,
        // and that time would be counted as the page's.
        answer.contentType = "application/json; charset=utf-8";
        service.onHandler("GET", path, [this, answer](const fake::RecordedRequest&) {
            answeredAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
            return answer;
        });
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
            preferencesProvider.overrideWithValue(prefs),
            secureStorageProvider.overrideWithValue(secure),
        });
    }
    // Seconds since the last answer left the handler.
    double secondsSinceAnswer() const {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return std::chrono::duration<double>(std::chrono::steady_clock::duration(now - answeredAt_)).count();
    }

    fake::FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::unique_ptr<ProviderContainer> container;

private:
    std::atomic<std::chrono::steady_clock::rep> answeredAt_{0};
};

// Runs the event loop until done() holds; false after ms milliseconds.
inline bool spinUntil(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace velquin::bench
