/*
 * Keeps the job template list in a state notifier and reads the do-not-call list through a future
 * provider. A refresh replaces the whole list, while create, update and delete send their request
 * first and then patch a copy of the list held at that moment. Each of these coroutines takes its
 * own hold on the API client and a guard pointer before it suspends, and looks at the guard before
 * touching the notifier again. A generation counter, shared by refresh and the sign-out handler,
 * decides whether a list answer may still be stored.
 */
#include "features/jobs/job_templates_state.h"

#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/utils/json.h"
#include "l10n/app_localizations.h"

#include <QPointer>

#include <algorithm>

namespace velquin::jobs {

namespace {

// A missing key and an explicit null both give a null pointer, which callers treat as an empty
// list. Any other value is returned as it is, so the caller still has to check that it is an
// array.
const Json* listOf(const Json& body, const char* key) {
    const Json* list = wire::find(body, key);
    return list && !list->is_null() ? list : nullptr;
}

} // namespace

// Omitted arguments keep the current value. An empty vector is not the same as nullopt: it
// replaces the list with nothing. A null newError also means "keep", so removing an error takes
// clearError, which is applied last and wins over a newError given in the same call.
JobTemplatesState JobTemplatesState::copyWith(std::optional<std::vector<JobTemplate>> newTemplates,
                                              std::optional<bool> loading, std::exception_ptr newError,
                                              bool clearError) const {
    JobTemplatesState copy = *this;
    if (newTemplates) {
        copy.templates = std::move(*newTemplates);
    }
    if (loading) {
        copy.isLoading = *loading;
    }
    if (newError) {
        copy.error = std::move(newError);
    }
    if (clearError) {
        copy.error = nullptr;
    }
    return copy;
}

std::vector<JobTemplate> JobTemplatesState::systemTemplates() const {
    std::vector<JobTemplate> out;
    std::copy_if(templates.begin(), templates.end(), std::back_inserter(out),
                 [](const JobTemplate& t) { return t.isSystem; });
    return out;
}

std::vector<JobTemplate> JobTemplatesState::userTemplates() const {
    std::vector<JobTemplate> out;
    std::copy_if(templates.begin(), templates.end(), std::back_inserter(out),
                 [](const JobTemplate& t) { return !t.isSystem; });
    return out;
}

// presence_ is the context object of the connection, so Qt drops the connection when the notifier
// is destroyed and the captured this is not used afterwards.
JobTemplatesNotifier::JobTemplatesNotifier(std::shared_ptr<ApiClient> api, Catalogue catalogue)
    : StateNotifier(JobTemplatesState{}), api_(std::move(api)), catalogue_(std::move(catalogue)) {
    // The list outlives a session: a sign-out empties it, so the next
    // account never sees these templates.
    QObject::connect(&SessionPresence::instance(), &SessionPresence::changed, &presence_,
                     [this](std::optional<bool> present) {
                         // Only a definite false counts as a sign-out; an unset optional does not
                         // compare equal to false and leaves the list alone.
                         if (present == false && mounted()) {
                             // Makes a refresh still in flight stale. Without this its answer
                             // would refill the list just emptied.
                             ++refreshGeneration_;
                             setState(JobTemplatesState{});
                         }
                     });
}

QCoro::Task<void> JobTemplatesNotifier::refresh() {
    if (!mounted()) {
        co_return;
    }
    // With two overlapping refreshes numbered 1 and 2, the first finds the counter at 2 when its
    // answer arrives and leaves without touching the state, whichever answer comes first.
    const quint64 generation = ++refreshGeneration_;
    // Loading starts with the old error removed and the old templates still in place.
    setState(state().copyWith(std::nullopt, true, nullptr, true));
    // The local copy keeps the client alive through the suspension even if the notifier goes away
    // meanwhile.
    std::shared_ptr<ApiClient> api = api_;
    QPointer<QObject> guard(scope());
    std::optional<std::vector<JobTemplate>> read;
    std::exception_ptr failure;
    try {
        auto request = api->listJobTemplates();
        const Json body = co_await std::move(request);
        // Filled locally and handed over only when all items are parsed, so one bad item fails the
        // read without leaving a partial list.
        std::vector<JobTemplate> templates;
        if (const Json* list = listOf(body, "templates")) {
            if (!list->is_array()) {
                throw JsonTypeError("templates is not a list");
            }
            for (const Json& item : *list) {
                templates.push_back(JobTemplate::fromJson(item));
            }
        }
        read = std::move(templates);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer refresh owns the loading flag; this one's answer is stale.
    if (!guard || generation != refreshGeneration_) {
        co_return;
    }
    if (failure) {
        setState(state().copyWith(std::nullopt, false, failure));
    } else {
        setState(state().copyWith(std::move(read), false));
    }
}

// A failed request or an unreadable answer throws before the list is touched. If the notifier is
// gone by then, the caller still gets the created template.
QCoro::Task<JobTemplate> JobTemplatesNotifier::create(JobTemplate jobTemplate) {
    std::shared_ptr<ApiClient> api = api_;
    QPointer<QObject> guard(scope());
    auto request = api->createJobTemplate(QByteArray::fromStdString(jobTemplate.toJson().dump()));
    const Json answer = co_await std::move(request);
    JobTemplate created = JobTemplate::fromJson(answer);
    if (guard) {
        // Copied after the await, so changes made to the list during the request are kept.
        std::vector<JobTemplate> templates = state().templates;
        templates.push_back(created);
        setState(state().copyWith(std::move(templates)));
    }
    co_return created;
}

QCoro::Task<JobTemplate> JobTemplatesNotifier::update(QString templateId, JobTemplate jobTemplate) {
    std::shared_ptr<ApiClient> api = api_;
    QPointer<QObject> guard(scope());
    auto request =
        api->updateJobTemplate(templateId, QByteArray::fromStdString(jobTemplate.toUpdateJson().dump()));
    const Json answer = co_await std::move(request);
    JobTemplate updated = JobTemplate::fromJson(answer);
    if (guard) {
        std::vector<JobTemplate> templates = state().templates;
        // Matches on the id that was asked for, not the one in the answer; when no row has it the
        // list stays as it was.
        for (JobTemplate& t : templates) {
            if (t.templateId == templateId) {
                t = updated;
            }
        }
        setState(state().copyWith(std::move(templates)));
    }
    co_return updated;
}

QCoro::Task<JobTemplate> JobTemplatesNotifier::save(std::optional<QString> replaceId,
                                                    JobTemplate jobTemplate) {
    if (replaceId) {
        auto request = update(*replaceId, std::move(jobTemplate));
        co_return co_await std::move(request);
    }
    auto request = create(std::move(jobTemplate));
    co_return co_await std::move(request);
}

// Reads the template from the service, renames it and passes it to create(), which also adds it to
// the list. "Booking" becomes "Copy of Booking"; a source without a name takes the generic text in
// its place.
QCoro::Task<JobTemplate> JobTemplatesNotifier::clone(QString templateId) {
    const std::shared_ptr<const AppLocalizations> l10n = catalogue_();
    std::shared_ptr<ApiClient> api = api_;
    QPointer<QObject> guard(scope());
    auto request = api->getJobTemplate(templateId);
    const Json answer = co_await std::move(request);
    const JobTemplate source = JobTemplate::fromJson(answer);
    const QString name = source.name.value_or(l10n->jobsCreateJobTemplate());
    JobTemplate copy = source.copyWith(l10n->jobsTemplateCopyOfName(name));
    // create() uses members of this notifier, so the chain has to stop here once it is gone.
    if (!guard) {
        throw std::runtime_error("job templates disposed");
    }
    auto creating = create(std::move(copy));
    co_return co_await std::move(creating);
}

QCoro::Task<void> JobTemplatesNotifier::deleteTemplate(QString templateId) {
    std::shared_ptr<ApiClient> api = api_;
    QPointer<QObject> guard(scope());
    auto request = api->deleteJobTemplate(templateId);
    co_await std::move(request);
    if (guard) {
        std::vector<JobTemplate> templates = state().templates;
        std::erase_if(templates, [&](const JobTemplate& t) { return t.templateId == templateId; });
        setState(state().copyWith(std::move(templates)));
    }
}

const StateNotifierProvider<JobTemplatesNotifier>
    jobTemplatesProvider(QStringLiteral("jobTemplatesProvider"), [](Ref& ref) {
        std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        // The catalogue is looked up through the container at each clone, not once when the
        // notifier is built.
        ProviderContainer* container = &ref.container();
        return std::make_shared<JobTemplatesNotifier>(
            api, [container]() { return container->read(appLocalizationsProvider); });
    });

// Absent texts become empty strings, so an entry with nothing but a phone is accepted.
DNCEntry DNCEntry::fromJson(const Json& json) {
    const JsonReader r(json, "do-not-call entry", JsonReader::Fallback::snakeOnly);
    DNCEntry e{r.text("phone").value_or(QString()), r.text("reason").value_or(QString()),
               r.text("note").value_or(QString()), r.text("created_at").value_or(QString())};
    // The value is dropped; the read is there for its type check, so a "source" that is not text
    // fails the entry.
    r.text("source");
    return e;
}

QCoro::Task<std::vector<DNCEntry>> fetchDNCList(std::shared_ptr<ApiClient> api) {
    auto request = api->getDNCList();
    const Json body = co_await std::move(request);
    std::vector<DNCEntry> entries;
    if (const Json* list = listOf(body, "entries")) {
        if (!list->is_array()) {
            throw JsonTypeError("entries is not a list");
        }
        for (const Json& item : *list) {
            // Items that are not objects are skipped here, while the template list fails on them.
            // An object with a wrongly typed member still fails the whole read.
            if (item.is_object()) {
                entries.push_back(DNCEntry::fromJson(item));
            }
        }
    }
    co_return entries;
}

const FutureProvider<std::vector<DNCEntry>> dncListProvider(QStringLiteral("dncListProvider"), [](Ref& ref) {
    return fetchDNCList(ref.watch(apiClientProvider));
});

} // namespace velquin::jobs
