// One journaled job creation, as the job-creation screen runs it, against the
// service at --api. --abort-at kills the process with SIGKILL at a step:
//   after-prepare the request is journaled, its send not yet counted
//   before-send   the request is journaled and its send counted, nothing sent
//   after-send    the service answered the creation, the answer is not handled
//   during-lookup the service answered the question about the request, the
//                 answer is not handled
//   after-answer  the answer is handled (journal cleared, job noted), not finished
// A restart takes the journal's record up again. Output: one line
// "result <job id>" or "failed <what>".
#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/providers/app_providers.h"
#include "core/storage/preferences.h"
#include "core/storage/record_storage.h"
#include "core/storage/secure_storage.h"
#include "features/jobs/job_creation_submission.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace velquin;
using namespace velquin::jobs;

namespace {

const QString kUser = QStringLiteral("user_1");
QString abortAt;

void killHere(const QString& step) {
    if (abortAt == step) {
        std::fflush(stdout);
        std::raise(SIGKILL);
    }
}

// The service answered the creation, or the question about the request:
// die before the answer is handled.
class KillOnCreationAnswer : public http::Interceptor {
public:
    QCoro::Task<http::ResponseStep> onResponse(http::Response response, http::HttpClient&) override {
        if (response.request.method == QLatin1String("POST")) {
            killHere(QStringLiteral("after-send"));
        } else if (response.request.path.contains(QLatin1String("/jobs/requests/"))) {
            killHere(QStringLiteral("during-lookup"));
        }
        co_return http::ResponseStep::next(std::move(response));
    }
    QCoro::Task<http::FailureStep> onFailure(http::HttpFailure failure, http::HttpClient&) override {
        if (failure.request().path.contains(QLatin1String("/jobs/requests/"))) {
            killHere(QStringLiteral("during-lookup")); // "not found" is a failure of the client
        }
        co_return http::FailureStep::next(std::move(failure));
    }
};

// The journal's storage: dies once a record still at 0 attempts is committed,
// that is prepared and not yet started.
class KillAfterPrepare final : public TransactionalRecordStorage {
public:
    explicit KillAfterPrepare(std::shared_ptr<TransactionalRecordStorage> inner) : inner_(std::move(inner)) {}
    QCoro::Task<void> run(QString account, Action action) override {
        auto prepared = std::make_shared<bool>(false);
        Action watched = [action = std::move(action), prepared](const std::optional<QString>& current,
                                                                const RecordWrite& write) {
            action(current, [&write, prepared](std::optional<QString> value) {
                if (value && value->contains(QLatin1String("\"attempts\":0,"))) {
                    *prepared = true;
                }
                write(std::move(value));
            });
        };
        std::shared_ptr<TransactionalRecordStorage> inner = inner_;
        auto task = inner->run(std::move(account), std::move(watched));
        co_await task;
        if (*prepared) {
            killHere(QStringLiteral("after-prepare"));
        }
    }

private:
    std::shared_ptr<TransactionalRecordStorage> inner_;
};

// The draft of the screen; member order and keys as a caller may give them.
Json draftBody() {
    return Json::parse(
        R"({"name":"Book a table","mission":{"objective":"Reserve for two at 7 pm","tone":"friendly"},
        "targets":[{"phone":"+14155550100","name":"Café Ünïcode"}],"scheduling":{"mode":"now"},"zé":1,"z":2})");
}

QCoro::Task<int> runSubmission(QString dataHome) {
    // What the screen keeps once the job exists: the job it opens next.
    QFile done(QDir(dataHome).filePath(QStringLiteral("job_probe_done.txt")));
    if (done.exists() && done.open(QIODevice::ReadOnly)) {
        std::printf("result %s\n", done.readAll().constData());
        co_return 0;
    }

    JobSubmissionStore store(std::make_shared<EnvironmentJobSubmissionStorage>(
        std::make_shared<KillAfterPrepare>(createJobSubmissionStorage()), ApiClient::apiBaseUrl()));
    auto reading = store.read(kUser);
    const std::optional<PendingJobSubmission> pending = co_await reading;
    std::shared_ptr<JobCreationSubmission> submission = pending
                                                            ? JobCreationSubmission::restore(*pending, store)
                                                            : std::make_shared<JobCreationSubmission>(store);

    auto api = appContainer()->read(apiClientProvider);
    api->httpClient().addInterceptor(std::make_shared<KillOnCreationAnswer>());
    const JobCreationSubmission::Create send = JobCreationSubmission::apiCreate(api);
    const JobCreationSubmission::Create create = [send](QByteArray body) {
        killHere(QStringLiteral("before-send"));
        return send(std::move(body));
    };
    auto submitting = submission->submit(pending ? pending->body() : draftBody(),
                                         JobCreationSubmission::apiLookup(api), create);
    const Json answer = co_await submitting;
    const QString jobId = JobCreationSubmission::jobIdOf(answer).value_or(QString());
    if (!done.open(QIODevice::WriteOnly) || done.write(jobId.toUtf8()) != jobId.toUtf8().size() ||
        !done.flush()) {
        std::printf("failed cannot note the job\n");
        co_return 4;
    }
    done.close();
    killHere(QStringLiteral("after-answer"));
    std::printf("result %s\n", qPrintable(jobId));
    co_return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelquinJobProbe"));
    QCoreApplication::setApplicationName(QStringLiteral("VelquinJobProbe"));
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("api"), QStringLiteral("API base URL"), QStringLiteral("url")});
    parser.addOption({QStringLiteral("data-home"), QStringLiteral("Data folder"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("abort-at"), QStringLiteral("Step to die at"), QStringLiteral("step")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("api")) || !parser.isSet(QStringLiteral("data-home"))) {
        std::fprintf(stderr, "usage: job_probe --api URL --data-home DIR [--abort-at STEP]\n");
        return 64;
    }
    const QString dataHome = parser.value(QStringLiteral("data-home"));
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    abortAt = parser.value(QStringLiteral("abort-at"));

    auto prefs = std::make_shared<InMemoryPreferences>();
    auto secure = std::make_shared<InMemorySecureStorage>();
    secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
    secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
    secure->values.insert(auth_keys::userId, kUser);
    prefs->setValue(auth_keys::tokenVersion, 1);
    ProviderContainer container({apiUrlSettingProvider.overrideWithValue(parser.value(QStringLiteral("api"))),
                                 preferencesProvider.overrideWithValue(prefs),
                                 secureStorageProvider.overrideWithValue(secure)});
    setAppContainer(&container);

    int code = 1;
    auto work = [&]() -> QCoro::Task<void> {
        auto task = runSubmission(dataHome);
        try {
            code = co_await task;
        } catch (const std::exception& e) {
            std::printf("failed %s\n", e.what());
            code = 3;
        }
        std::fflush(stdout);
        QCoreApplication::exit(code);
    };
    QTimer::singleShot(0, &app, [&] { work(); });
    const int exitCode = app.exec();
    setAppContainer(nullptr);
    return exitCode;
}
