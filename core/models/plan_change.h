#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>

namespace velquin {

// The billing platform of a plan-change request, sent as the query "platform".
enum class PlanChangePlatform { web };
QString wireName(PlanChangePlatform platform);

// The refusal of a plan-change request: its HTTP status and the body's "code".
class PlanChangeApiException : public std::exception {
public:
    PlanChangeApiException(int statusCode, QString code, Json body = nullptr);
    const char* what() const noexcept override { return what_.c_str(); }
    int statusCode() const { return statusCode_; }
    const QString& code() const { return code_; }
    const Json& body() const { return body_; }

private:
    int statusCode_;
    QString code_;
    Json body_;
    std::string what_;
};

struct ChangePreviewRequest {
    QString target;
    QString mode;
    int phoneCount = 0;
    QStringList keepNumbers;
    Json toJson() const;
};

struct ChangeConfirmRequest {
    QString quoteId;
    QStringList keepNumbers;
    Json toJson() const;
};

// Answer records of the plan-change operations; each keeps its answer object
// for the plan-change screens, which read the keys they show.
struct ChangeOptions {
    Json json;
    static ChangeOptions fromJson(const Json& json);
};

struct ChangePreview {
    Json json;
    static ChangePreview fromJson(const Json& json);
};

struct ChangeResult {
    QString state;
    Json json;
    static ChangeResult fromJson(const Json& json);
};

struct ChangeAttemptStatus {
    QString state;
    std::optional<QString> hostedInvoiceUrl;
    Json json;
    static ChangeAttemptStatus fromJson(const Json& json);
};

struct NumberKeepResult {
    qint64 keep = 0;
    std::optional<QDateTime> effectiveAt;
    static NumberKeepResult fromJson(const Json& json);
};

} // namespace velquin
