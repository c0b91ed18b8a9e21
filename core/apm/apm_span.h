#pragma once

#include "core/utils/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class APMService;
class ApmTransaction;

// One measured span of work, child of a transaction or the transaction itself.
class ApmSpan : public std::enable_shared_from_this<ApmSpan> {
public:
    virtual ~ApmSpan() = default;

    const QString& traceId() const { return traceId_; }
    const QString& spanId() const { return spanId_; }
    const QString& parentSpanId() const { return parentSpanId_; }
    const QString& op() const { return op_; }
    const QString& description() const { return description_; }
    const std::optional<QString>& status() const { return status_; }
    bool isFinished() const { return finished_; }

    void setStatus(const QString& status) { status_ = status; }
    void setData(const QString& key, Json value) { data_[sstr(key)] = std::move(value); }

    std::shared_ptr<ApmSpan> startChild(const QString& op, const QString& description);
    // Finishing twice has no further effect.
    virtual void finish(std::optional<QString> status = std::nullopt);

    // The span's entry in its transaction's "spans" list.
    Json toJson() const;
    ApmTransaction* root() const { return root_; }

protected:
    friend class ApmTransaction;
    ApmSpan() = default;

    QString traceId_;
    QString spanId_;
    QString parentSpanId_;
    QString op_;
    QString description_;
    std::optional<QString> status_;
    Json data_ = Json::object();
    double start_ = 0;
    double end_ = 0;
    bool finished_ = false;
    ApmTransaction* root_ = nullptr;
};

class ApmTransaction : public ApmSpan {
public:
    static std::shared_ptr<ApmTransaction> create(APMService& service, const QString& name, const QString& op,
                                                  bool sampled);

    const QString& name() const { return name_; }
    bool sampled() const { return sampled_; }
    void finish(std::optional<QString> status = std::nullopt) override;

    // The transaction as a crash-reporting event document (without scope data).
    Json toEventJson() const;

private:
    friend class ApmSpan;
    ApmTransaction() = default;

    APMService* service_ = nullptr;
    QString name_;
    bool sampled_ = false;
    std::vector<std::shared_ptr<ApmSpan>> children_;
};

// Seconds since the epoch on the process clock.
double apmNowSeconds();

} // namespace velquin
