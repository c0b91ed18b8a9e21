/*
 * Installs handlers under both channel names in the shared registry and sends every call through
 * one coroutine, which counts it, waits if the method is held, then looks up its answer.
 */
#pragma once

// The recorder's two platform channels answered from a script, counting
// every call; a held method waits until release().

#include "core/calling/media_module.h"
#include "core/services/method_channel.h"
#include "core/utils/async_wait.h"

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <set>

namespace velquin::testing {

class ScriptedRecorderChannels {
public:
    ScriptedRecorderChannels() {
        ChannelRegistry::instance().setHandler(kRecorderAccessChannel,
                                               [this](QString method, QVariant) { return answer(method); });
        ChannelRegistry::instance().setHandler(kLoopbackAudioChannel,
                                               [this](QString method, QVariant) { return answer(method); });
    }
    // Opens the gate first, so a call still held is not left waiting on it.
    ~ScriptedRecorderChannels() {
        release();
        ChannelRegistry::instance().setHandler(kRecorderAccessChannel, {});
        ChannelRegistry::instance().setHandler(kLoopbackAudioChannel, {});
    }
    // The handlers capture this, so a copy would not be the object they answer from.
    ScriptedRecorderChannels(const ScriptedRecorderChannels&) = delete;
    ScriptedRecorderChannels& operator=(const ScriptedRecorderChannels&) = delete;

    void set(const char* method, const QVariant& value) { answers[QString::fromLatin1(method)] = value; }
    // Answers the method only once release() is called.
    void hold(const char* method) { held_.insert(QString::fromLatin1(method)); }
    // The new gate is in place before the old one finishes, so a method held again from then on
    // waits for the next release().
    void release() {
        held_.clear();
        auto gate = std::move(gate_);
        gate_ = std::make_shared<Completion>();
        gate->finish();
    }
    int count(const char* method) const {
        const auto it = calls.find(QString::fromLatin1(method));
        return it == calls.end() ? 0 : it->second;
    }

    inline static const QString kRecorderAccessChannel = QStringLiteral("velquin/recorder_access");
    std::map<QString, QVariant> answers;
    std::map<QString, int> calls;

private:
    QCoro::Task<QVariant> answer(QString method) {
        // Counted before the wait and the lookup, so held and failing calls count too.
        ++calls[method];
        if (held_.count(method)) {
            // The local pointer keeps this gate alive after release() replaces the member.
            std::shared_ptr<Completion> gate = gate_;
            co_await waitFor(gate);
        }
        // Looked up after the wait, so an answer changed while the method was held is the one
        // given.
        const auto it = answers.find(method);
        if (it == answers.end())
            throw MissingPluginException(QStringLiteral("scripted"), method);
        co_return QVariant(it->second);
    }

    std::set<QString> held_;
    std::shared_ptr<Completion> gate_ = std::make_shared<Completion>();
};

} // namespace velquin::testing
