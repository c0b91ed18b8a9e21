#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

// What a call quote is for. Equal targets ask the same question; the refresh
// generation is never sent and only makes a holder ask again.
class CallQuoteTarget {
public:
    // A call to a phone number: both must be E.164 ("Invalid call quote target").
    CallQuoteTarget(QString destination, QString callerId);
    static CallQuoteTarget aiLine();
    static CallQuoteTarget recordingLine();
    // A target of a saved job ("Invalid job quote target").
    static CallQuoteTarget jobCall(qint64 refreshGeneration, QString jobId, QString targetId);
    // A target of an unsaved job ("Invalid draft quote target" past 131,072 characters).
    static CallQuoteTarget jobDraft(const Json& jobRequest);

    const QString& destination() const { return destination_; }
    const QString& callerId() const { return callerId_; }
    const std::optional<QString>& jobId() const { return jobId_; }
    const std::optional<QString>& targetId() const { return targetId_; }
    const std::optional<QString>& draftJob() const { return draftJob_; }
    const std::optional<qint64>& targetIndex() const { return targetIndex_; }
    qint64 refreshGeneration() const { return refreshGeneration_; }

    QString requestedService() const;
    bool acceptsService(const QString& service) const;

    bool operator==(const CallQuoteTarget& other) const = default;

private:
    CallQuoteTarget() = default;

    QString destination_;
    QString callerId_;
    std::optional<QString> jobId_;
    std::optional<QString> targetId_;
    std::optional<QString> draftJob_;
    std::optional<qint64> targetIndex_;
    qint64 refreshGeneration_ = 0;
};

size_t qHash(const CallQuoteTarget& target, size_t seed = 0);

struct CallQuoteComponent {
    QString component;
    qint64 credits = 0;

    // A live-service part ("<name>_live:...").
    bool isLiveComponent() const;
};

// A verified price of one call, built only by fromJson.
struct CallQuote {
    CallQuoteTarget target;
    QString service;
    qint64 estimatedCredits = 0;
    qint64 minimumRequiredCredits = 0;
    qint64 maxDurationSeconds = 0;
    qint64 sharedMaxDurationSeconds = 0;
    qint64 finalizationCredits = 0;
    std::vector<CallQuoteComponent> components;
    QDateTime expiresAt;
    bool insufficientCredits = false;
    std::optional<QString> recordingUnavailable;

    static CallQuote fromJson(const Json& body, const CallQuoteTarget& target, bool insufficient);

    bool isFreeParticipant() const {
        return service == QLatin1String("in_app_call") && minimumRequiredCredits == 0;
    }
    qint64 displaySeconds() const {
        return service == QLatin1String("in_app_call") ? sharedMaxDurationSeconds : maxDurationSeconds;
    }
};

} // namespace velquin
