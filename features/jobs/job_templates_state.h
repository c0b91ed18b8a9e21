#pragma once

// The user's and the service's job templates with their create, update,
// clone and delete operations, and the account's do-not-call list.

#include "core/api/api_client.h"
#include "core/jobs/job_template.h"
#include "core/providers/provider_container.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {
class AppLocalizations;
}

namespace velquin::jobs {

struct JobTemplatesState {
    // In the order of the last list answer, with local changes applied.
    std::vector<JobTemplate> templates;
    bool isLoading = false;
    std::exception_ptr error;

    JobTemplatesState copyWith(std::optional<std::vector<JobTemplate>> newTemplates = std::nullopt,
                               std::optional<bool> loading = std::nullopt,
                               std::exception_ptr newError = nullptr, bool clearError = false) const;
    std::vector<JobTemplate> systemTemplates() const;
    std::vector<JobTemplate> userTemplates() const;
    bool operator==(const JobTemplatesState&) const = default;
};

class JobTemplatesNotifier : public StateNotifier<JobTemplatesState> {
public:
    using Catalogue = std::function<std::shared_ptr<const AppLocalizations>()>;

    JobTemplatesNotifier(std::shared_ptr<ApiClient> api, Catalogue catalogue);

    // Never fails: a failure is kept in the state's error, the old list stays.
    QCoro::Task<void> refresh();
    // These change the list only after the service answered; failures pass on.
    QCoro::Task<JobTemplate> create(JobTemplate jobTemplate);
    QCoro::Task<JobTemplate> update(QString templateId, JobTemplate jobTemplate);
    // An update of the template with this id when one is given, else a create.
    QCoro::Task<JobTemplate> save(std::optional<QString> replaceId, JobTemplate jobTemplate);
    // A user copy named "Copy of <name>" of the service's current template.
    QCoro::Task<JobTemplate> clone(QString templateId);
    QCoro::Task<void> deleteTemplate(QString templateId);

private:
    std::shared_ptr<ApiClient> api_;
    Catalogue catalogue_;
    quint64 refreshGeneration_ = 0;
    QObject presence_;
};

// Not user-scoped (no reload on a new session), but emptied at sign-out.
extern const StateNotifierProvider<JobTemplatesNotifier> jobTemplatesProvider;

struct DNCEntry {
    QString phone;
    QString reason;
    QString note;
    // The service's text, unchanged.
    QString createdAt;

    // Throws JsonTypeError for a member of the wrong type.
    static DNCEntry fromJson(const Json& json);
    bool operator==(const DNCEntry&) const = default;
};

QCoro::Task<std::vector<DNCEntry>> fetchDNCList(std::shared_ptr<ApiClient> api);

// Read when first watched; screens invalidate it after changing the list.
extern const FutureProvider<std::vector<DNCEntry>> dncListProvider;

} // namespace velquin::jobs
