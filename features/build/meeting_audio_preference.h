#pragma once

// Whether a meeting recording includes the computer's sound: one user's
// per-device choice, kept by the service. A device that still holds the
// old local opt-in hands it over once, only where the service has none.

#include "core/providers/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class PreferencesStore;

// "recorder.computer_audio." and the SHA-256 (lower-case hex) of "<API base>|<user id>".
QString meetingAudioLegacyKey(const QString& apiBaseUrl, const QString& userId);

class MeetingAudioPreference : public StateNotifier<AsyncValue<bool>> {
public:
    using Reader = std::function<QCoro::Task<std::optional<bool>>()>;
    using Writer = std::function<QCoro::Task<bool>(bool value, bool ifUnset)>;
    // The legacy opt-in; false for anything but a stored true.
    using LegacyOptIn = std::function<bool()>;

    MeetingAudioPreference(QString userId, Reader reader, Writer writer, LegacyOptIn legacy);

    const QString& userId() const { return userId_; }
    bool saving() const { return saving_; }
    int generation() const { return generation_; }

    // The confirmed choice once the latest load has ended; fails with
    // "Audio preference unconfirmed" when there is none.
    QCoro::Task<bool> readSaved();
    // Loads again, unless a save runs. Completes when the load has ended.
    QCoro::Task<void> retry();
    // Completes once the service confirmed; fails with the writer's error,
    // the previous state put back.
    QCoro::Task<void> save(bool value);

    void dispose() override;

private:
    struct Flight;
    void startLoad();
    QCoro::Task<void> load(int generation);

    QString userId_;
    Reader reader_;
    Writer writer_;
    LegacyOptIn legacy_;
    int generation_ = 0;
    bool saving_ = false;
    std::shared_ptr<Flight> loaded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Reads the legacy opt-in of a store; a missing value, another type or a
// failure gives false.
bool readMeetingAudioLegacyOptIn(const std::shared_ptr<PreferencesStore>& store, const QString& key);

extern const ProviderFamily<QString, StateNotifierProvider<MeetingAudioPreference>>
    meetingAudioPreferenceProvider;

} // namespace velquin
