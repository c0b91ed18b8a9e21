#pragma once

#include "core/utils/json.h"

#include <QString>

namespace velquin {

// The journaled regulatory submission of one user and country. Immutable;
// every rule is checked on construction ("Invalid original regulatory submission").
class RegulatoryRequest {
public:
    RegulatoryRequest(QString apiBaseUrl, QString country, qint64 createdAt, QString inputDigest,
                      QString requestId, QString userId, int attempts = 0);

    const QString& apiBaseUrl() const { return apiBaseUrl_; }
    const QString& userId() const { return userId_; }
    const QString& requestId() const { return requestId_; }
    const QString& country() const { return country_; }
    const QString& inputDigest() const { return inputDigest_; }
    qint64 createdAt() const { return createdAt_; }
    int attempts() const { return attempts_; }

private:
    QString apiBaseUrl_;
    QString userId_;
    QString requestId_;
    QString country_;
    QString inputDigest_;
    qint64 createdAt_;
    int attempts_;
};

// SHA-256 (lower-case hex) of the canonical form input: 1 to 32 entries, each
// exactly {"requirement_id", "field_value"} with non-empty unique ids, sorted
// by id. Throws FormatException "Invalid regulatory input" or
// "Regulatory input too large" (over 65,536 bytes of JSON).
QString regulatoryInputDigest(const QString& country, const Json& values);

// The service's account of one submission.
struct RegulatoryResult {
    RegulatoryRequest request;
    QString operation;
    QString status;

    // Throws FormatException "Unverified regulatory result" or "Missing submission evidence".
    static RegulatoryResult fromJson(const Json& map, const RegulatoryRequest& request);

    bool isTerminal() const;
    bool canResume() const {
        return operation == QLatin1String("created") && status == QLatin1String("unapproved");
    }
};

} // namespace velquin
