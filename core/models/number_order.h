#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace velquin {

// One journaled number order. Immutable; every rule is checked on
// construction ("Invalid original number order").
class NumberOrderRequest {
public:
    NumberOrderRequest(QString apiBaseUrl, qint64 createdAt, QString phoneNumber, QString requestId,
                       QString userId, int attempts = 0);

    const QString& apiBaseUrl() const { return apiBaseUrl_; }
    const QString& userId() const { return userId_; }
    const QString& requestId() const { return requestId_; }
    const QString& phoneNumber() const { return phoneNumber_; }
    qint64 createdAt() const { return createdAt_; }
    int attempts() const { return attempts_; }

    // Equal in everything but the attempts.
    bool same(const NumberOrderRequest& other) const;
    // The next attempt; the 33rd cannot be started.
    NumberOrderRequest starting() const;

private:
    QString apiBaseUrl_;
    QString userId_;
    QString requestId_;
    QString phoneNumber_;
    qint64 createdAt_;
    int attempts_;
};

// http(s), a host, no user information, query or fragment, at most 512 characters.
bool isValidApiBaseUrl(const QString& url);

struct NumberOrderResult {
    NumberOrderRequest request;
    QString purchaseId;
    QString status;
    QString code;
    QDateTime startBefore;
    std::optional<QDateTime> nextSlotAvailableAt;

    // Throws FormatException("Unverified original number-order result").
    static NumberOrderResult fromJson(const Json& map, const NumberOrderRequest& request);

    bool isAcquired() const { return status == QLatin1String("acquired") && code.isEmpty(); }
    bool isTerminal() const;
};

// A definitive refusal of the order: final for that request.
class NumberOrderRejected : public std::exception {
public:
    NumberOrderRejected(NumberOrderRequest request, QString code, std::optional<QString> reason,
                        std::optional<QDateTime> nextSlotAvailableAt)
        : request(std::move(request)), code(std::move(code)), reason(std::move(reason)),
          nextSlotAvailableAt(std::move(nextSlotAvailableAt)) {}
    const char* what() const noexcept override { return "NumberOrderRejected"; }

    NumberOrderRequest request;
    QString code;
    std::optional<QString> reason;
    std::optional<QDateTime> nextSlotAvailableAt;
};

} // namespace velquin
