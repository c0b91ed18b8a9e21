// One journaled number order, kept in a record store of the probe's own
// ("journal_probe_orders_v1", never the program's order journal), against
// the service at --api. --abort-at kills the process with SIGKILL at a step:
//   before-send   the order is journaled, nothing has been sent
//   after-send    the service answered the order, the answer is not stored
//   after-answer  the answer is stored, the process has not finished
// Output: one line "result <status> <purchase id>" or "failed <what>".
//
// --mode credit-pack runs one credit-pack checkout through the shipped journal
// and purchase instead, with an opener that records the address in
// <data-home>/opened.txt. Its steps:
//   after-prepare  the attempt is journaled, nothing has been sent
//   after-answer   the service answered with the checkout address
//   after-open     the address reached the opener, the attempt is not retired
// Output: "checkout <end>".
//
// --mode number-order and --mode regulatory run the shipped journal and
// driver of a number order or a document submission for --user (with --place
// a new one, else only the recovery of what the journal holds: check, resend
// what this run may resend, acknowledge). Their steps:
//   after-prepare  the request is journaled with 0 attempts
//   after-start    the first attempt is journaled, nothing has been sent
//   after-post     the service answered the POST, the driver has not seen it
//   after-accept   the driver accepted the answer, nothing is acknowledged
//   after-resolve  the final result was acknowledged and the record removed
// Output: "result <status> <purchase id>" / "result <operation> <status>",
// or "none" when the journal holds nothing to recover.
//
// --mode greeting runs one paid voicemail greeting through the shipped
// journal and submission for --user, as the greeting action does: a new
// generate (refused while a record is open: "open <request id>"), then for an
// open record its state ("state <state>") and a retry under its key; the
// result is applied by appending its address to <data-home>/applied.txt,
// then acknowledged. Its steps: after-prepare, after-start, after-post (the
// service answered the generate), after-generated (the result is applied,
// nothing is acknowledged), after-resolve (acknowledged, the record removed).
// Output: "greeting <status> <request id>".
//
// --app-name keeps the journals in that program's data folder under the data
// home (the probe's own by default), so the program's next start finds them.
#include "core/api/api_path.h"
#include "core/api/http_client.h"
#include "core/api/number_order_api.h"
#include "core/api/regulatory_submission_api.h"
#include "core/api/request_identity.h"
#include "core/storage/record_storage.h"
#include "core/utils/clock.h"
#include "core/utils/uuid.h"
#include "features/numbers/number_order_store.h"
#include "features/numbers/regulatory_submission_store.h"
#include "features/profile/credit_pack_purchase.h"
#include "features/settings/greeting_request_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace velquin;

namespace {

QString abortAt;

void killHere(const QString& step) {
    if (abortAt == step) {
        std::fflush(stdout);
        std::raise(SIGKILL);
    }
}

// The service answered the order itself: die before anything is stored.
class KillOnOrderAnswer : public http::Interceptor {
public:
    QCoro::Task<http::ResponseStep> onResponse(http::Response response, http::HttpClient&) override {
        if (response.request.method == QLatin1String("POST")) {
            killHere(QStringLiteral("after-send"));
        }
        co_return http::ResponseStep::next(std::move(response));
    }
};

Json encodeRequest(const NumberOrderRequest& r) {
    return Json{{"api", sstr(r.apiBaseUrl())},       {"user", sstr(r.userId())},
                {"request_id", sstr(r.requestId())}, {"phone", sstr(r.phoneNumber())},
                {"created_at", r.createdAt()},       {"attempts", r.attempts()}};
}

NumberOrderRequest decodeRequest(const Json& j) {
    return NumberOrderRequest(qstr(j.at("api")), j.at("created_at").get<qint64>(), qstr(j.at("phone")),
                              qstr(j.at("request_id")), qstr(j.at("user")), j.at("attempts").get<int>());
}

struct Journaled {
    std::optional<NumberOrderRequest> request;
    std::optional<Json> result;
};

QCoro::Task<int> runOrder(QString api, QString user, QString phone) {
    // This mode's own record shape; the program's order journal is never its store.
    auto store = createRecordStorage(QStringLiteral("journal_probe_orders_v1"));
    const QString account = api + QLatin1Char('|') + user;

    // Journal the order (or find the one a previous run left) and count the attempt.
    auto begin = [&](const std::optional<QString>& current, const RecordWrite& write) {
        Journaled out;
        if (current) {
            const Json record = Json::parse(sstr(*current));
            out.request = decodeRequest(record.at("request"));
            if (record.contains("result")) {
                out.result = record.at("result");
                return out;
            }
        } else {
            out.request =
                NumberOrderRequest(api, Clock::instance().now().toMSecsSinceEpoch(), phone, uuidV7(), user);
        }
        out.request = out.request->starting();
        write(qstr(Json{{"request", encodeRequest(*out.request)}}.dump()));
        return out;
    };
    auto beginTask = store->transaction<Journaled>(account, begin);
    const Journaled journaled = co_await beginTask;
    if (journaled.result) {
        std::printf("result %s %s\n", journaled.result->at("status").get<std::string>().c_str(),
                    journaled.result->at("purchase_id").get<std::string>().c_str());
        co_return 0;
    }
    killHere(QStringLiteral("before-send"));

    http::HttpClient client{QUrl(api)};
    client.addInterceptor(std::make_shared<KillOnOrderAnswer>());
    NumberOrderApi orders(client);
    std::optional<NumberOrderResult> result;
    try {
        auto submitTask = orders.submit(*journaled.request);
        result = co_await submitTask;
    } catch (const std::exception& e) {
        std::printf("failed %s\n", e.what());
        co_return 2;
    }

    const Json stored = {{"status", sstr(result->status)}, {"purchase_id", sstr(result->purchaseId)}};
    auto settle = [&](const std::optional<QString>&, const RecordWrite& write) {
        write(qstr(Json{{"request", encodeRequest(*journaled.request)}, {"result", stored}}.dump()));
        return true;
    };
    auto settleTask = store->transaction<bool>(account, settle);
    co_await settleTask;
    killHere(QStringLiteral("after-answer"));
    std::printf("result %s %s\n", stored.at("status").get<std::string>().c_str(),
                stored.at("purchase_id").get<std::string>().c_str());
    co_return 0;
}

const char* endName(CreditPackPurchaseEnd end) {
    switch (end) {
    case CreditPackPurchaseEnd::opened:
        return "opened";
    case CreditPackPurchaseEnd::notOpened:
        return "not-opened";
    case CreditPackPurchaseEnd::alreadyPaid:
        return "already-paid";
    case CreditPackPurchaseEnd::noUser:
        return "no-user";
    case CreditPackPurchaseEnd::abandoned:
        return "abandoned";
    case CreditPackPurchaseEnd::failed:
        break;
    }
    return "failed";
}

QCoro::Task<int> runCreditPack(QString api, QString dataHome) {
    auto store = std::make_shared<StripeCreditPackCheckoutStore>(
        std::shared_ptr<TransactionalRecordStorage>(
            createRecordStorage(QString::fromLatin1(StripeCreditPackCheckoutStore::kStorageName))),
        api);
    auto client = std::make_shared<http::HttpClient>(QUrl(api));
    CreditPackPurchaseSteps steps;
    steps.store = store;
    steps.userId = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("user_1"); };
    steps.createCheckout = [client](QString pack, QString back, QString key) -> QCoro::Task<QString> {
        killHere(QStringLiteral("after-prepare"));
        auto posting = client->post(QStringLiteral("/me/purchases/stripe/credit-pack"),
                                    Json{{"pack_id", sstr(pack)},
                                         {"success_url", sstr(back)},
                                         {"cancel_url", sstr(back)},
                                         {"idempotency_key", sstr(key)}});
        const http::Response answer = co_await posting;
        killHere(QStringLiteral("after-answer"));
        co_return qstr(answer.body.at("checkout_url").get<std::string>());
    };
    steps.openLink = [dataHome](QString link) -> QCoro::Task<bool> {
        QFile opened(dataHome + QStringLiteral("/opened.txt"));
        if (opened.open(QIODevice::Append)) {
            opened.write(link.toUtf8() + '\n');
            opened.close();
        }
        killHere(QStringLiteral("after-open"));
        co_return true;
    };
    CreditPack pack;
    pack.id = QStringLiteral("pack_500");
    pack.price = 5;
    pack.creditAmount = 500;
    auto buying = purchaseCreditPack(steps, pack);
    const CreditPackPurchaseOutcome outcome = co_await buying;
    std::printf("checkout %s\n", endName(outcome.end));
    co_return 0;
}

// The shipped storage with a look at each committed write, to die right after it.
class KillingStorage : public TransactionalRecordStorage {
public:
    explicit KillingStorage(const QString& name) : inner_(createRecordStorage(name)) {}
    QCoro::Task<void> run(QString account, Action action) override {
        auto written = std::make_shared<std::optional<std::optional<QString>>>();
        Action watched = [action, written](const std::optional<QString>& current, const RecordWrite& write) {
            action(current, [&](std::optional<QString> value) {
                *written = value;
                write(std::move(value));
            });
        };
        auto task = inner_->run(std::move(account), std::move(watched));
        co_await task;
        if (*written) {
            const std::optional<QString>& text = **written;
            if (!text) {
                killHere(QStringLiteral("after-resolve"));
            } else if (text->contains(QLatin1String("\"attempts\":0"))) {
                killHere(QStringLiteral("after-prepare"));
            } else if (text->contains(QLatin1String("\"attempts\":1}")) ||
                       text->contains(QLatin1String("\"attempts\":1,\"text\":\"\"}"))) {
                killHere(QStringLiteral("after-start"));
            }
        }
    }

private:
    std::unique_ptr<TransactionalRecordStorage> inner_;
};

class KillOnPost : public http::Interceptor {
public:
    QCoro::Task<http::ResponseStep> onResponse(http::Response response, http::HttpClient&) override {
        if (response.request.method == QLatin1String("POST") &&
            !response.request.path.endsWith(QLatin1String("/resume")) &&
            !response.request.path.endsWith(QLatin1String("/cancel"))) {
            killHere(QStringLiteral("after-post"));
        }
        co_return http::ResponseStep::next(std::move(response));
    }
};

QCoro::Task<int> runNumberOrder(QString api, QString user, bool place) {
    auto store = std::make_shared<NumberOrderStore>(
        std::make_shared<KillingStorage>(QStringLiteral("velquin_number_orders_v1")), api);
    auto client = std::make_shared<http::HttpClient>(QUrl(api));
    client->addInterceptor(std::make_shared<KillOnPost>());
    NumberOrderSubmission submission(store, [user] { return std::optional<QString>(user); });
    // The api object refers to the client; both live as long as the calls.
    auto orders = std::make_shared<NumberOrderApi>(*client);
    const NumberOrderSubmission::Send send = [client, orders](NumberOrderRequest r) {
        return orders->submit(r);
    };
    const NumberOrderSubmission::Status status = [client, orders](NumberOrderRequest r) {
        return orders->status(r);
    };
    auto loading = submission.load();
    co_await loading;
    if (submission.request()) {
        auto checking = submission.check(status);
        if (!co_await checking) {
            auto resending = submission.submit(send);
            (void)co_await resending;
        }
    } else if (place) {
        auto placing = submission.submit(send, QStringLiteral("+14155550100"));
        (void)co_await placing;
    } else {
        std::printf("none\n");
        co_return 0;
    }
    killHere(QStringLiteral("after-accept"));
    const NumberOrderResult result = *submission.result();
    if (result.isTerminal()) {
        auto acknowledging = submission.acknowledge();
        co_await acknowledging;
    }
    std::printf("result %s %s\n", sstr(result.status).c_str(), sstr(result.purchaseId).c_str());
    co_return 0;
}

QCoro::Task<int> runRegulatory(QString api, QString user, bool place) {
    auto store = std::make_shared<RegulatorySubmissionStore>(
        std::make_shared<KillingStorage>(QString::fromLatin1(RegulatorySubmissionStore::kStorageName)), api);
    auto client = std::make_shared<http::HttpClient>(QUrl(api));
    client->addInterceptor(std::make_shared<KillOnPost>());
    RegulatorySubmission submission(store, QStringLiteral("DE"),
                                    [user]() -> QCoro::Task<std::optional<QString>> { co_return user; });
    const Json values = Json::array({{{"requirement_id", "req_name"}, {"field_value", "Ada Lovelace"}},
                                     {{"requirement_id", "req_doc"}, {"field_value", "doc_1"}}});
    auto loading = submission.load();
    co_await loading;
    if (submission.request()) {
        auto checking = submission.check(
            [client](RegulatoryRequest r) { return RegulatorySubmissionApi(*client).status(r); });
        (void)co_await checking;
    } else if (place) {
        auto submitting = submission.submit(values, [client](RegulatoryRequest r, Json v) {
            return RegulatorySubmissionApi(*client).submit(r, v);
        });
        (void)co_await submitting;
        killHere(QStringLiteral("after-accept"));
    } else {
        std::printf("none\n");
        co_return 0;
    }
    // The form never reached the service and its values are gone: cancel it.
    if (!submission.result()) {
        auto cancelling = submission.act(
            [client](RegulatoryRequest r) { return RegulatorySubmissionApi(*client).cancel(r); }, true);
        (void)co_await cancelling;
    } else if (submission.result()->canResume()) {
        auto resuming = submission.act(
            [client](RegulatoryRequest r) { return RegulatorySubmissionApi(*client).resume(r); }, false);
        (void)co_await resuming;
    }
    const RegulatoryResult result = *submission.result();
    if (result.isTerminal()) {
        auto acknowledging = submission.acknowledge();
        co_await acknowledging;
    }
    std::printf("result %s %s\n", sstr(result.operation).c_str(), sstr(result.status).c_str());
    co_return 0;
}

QCoro::Task<int> runGreeting(QString api, QString user, QString dataHome) {
    auto store = std::make_shared<GreetingRequestStore>(
        std::make_shared<KillingStorage>(QStringLiteral("velquin_greetings_v1")), api);
    auto client = std::make_shared<http::HttpClient>(QUrl(api));
    client->addInterceptor(std::make_shared<KillOnPost>());
    GreetingSubmission submission(store, [user]() -> QCoro::Task<std::optional<QString>> { co_return user; });
    // As the API client sends and checks them: the key in the header, echoed back.
    const GreetingSubmission::Send send = [client](QString requestId) -> QCoro::Task<Json> {
        http::Request request;
        request.method = QStringLiteral("POST");
        request.path = QStringLiteral("/me/voicemail/generate");
        request.body = Json::object();
        fundedRequestOptions(requestId).applyTo(request);
        auto fetching = client->fetch(std::move(request));
        const http::Response response = co_await std::move(fetching);
        verifyGreetingMutationIdentity(response.headers, requestId);
        Json answer = response.body;
        answer["request_id"] = sstr(requestId);
        co_return answer;
    };
    const GreetingSubmission::Send check = [client](QString requestId) -> QCoro::Task<Json> {
        http::Request request;
        request.path = apiPath(u"/me/voicemail/requests/{}", requestId);
        fundedRequestOptions(requestId).applyTo(request);
        auto fetching = client->fetch(std::move(request));
        const http::Response response = co_await std::move(fetching);
        co_return verifyGreetingRequestIdentity(response.body, requestId);
    };

    auto loading = submission.load();
    co_await loading;
    Json result;
    bool open = false;
    try {
        auto generating = submission.submit(false, send);
        result = co_await generating;
    } catch (const PendingGreetingExists& exists) {
        std::printf("open %s\n", sstr(exists.stored().requestId()).c_str());
        open = true;
    }
    // No co_await in a handler: the open record is recovered after it.
    if (open) {
        auto checking = submission.check(check);
        const std::optional<Json> state = co_await checking;
        std::printf("state %s\n", state ? state->value("state", "").c_str() : "not_found");
        auto retrying = submission.submit(true, send);
        result = co_await retrying;
    }
    QFile applied(dataHome + QStringLiteral("/applied.txt"));
    if (applied.open(QIODevice::Append)) {
        applied.write(QByteArray::fromStdString(result.value("url", "")) + '\n');
        applied.close();
    }
    killHere(QStringLiteral("after-generated"));
    auto acknowledging = submission.acknowledge();
    co_await acknowledging;
    std::printf("greeting %s %s\n", result.value("status", "").c_str(),
                result.value("request_id", "").c_str());
    co_return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("api"), QStringLiteral("API base URL"), QStringLiteral("url")});
    parser.addOption({QStringLiteral("data-home"), QStringLiteral("Data folder"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("abort-at"), QStringLiteral("Step to die at"), QStringLiteral("step")});
    parser.addOption({QStringLiteral("mode"), QStringLiteral("What to run"), QStringLiteral("mode")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Account id"), QStringLiteral("id")});
    parser.addOption({QStringLiteral("place"), QStringLiteral("Start a new order or submission")});
    parser.addOption(
        {QStringLiteral("app-name"), QStringLiteral("Whose data folder"), QStringLiteral("name")});
    parser.process(app);
    const QString appName = parser.isSet(QStringLiteral("app-name"))
                                ? parser.value(QStringLiteral("app-name"))
                                : QStringLiteral("VelquinJournalProbe");
    QCoreApplication::setOrganizationName(appName);
    QCoreApplication::setApplicationName(appName);
    if (!parser.isSet(QStringLiteral("api")) || !parser.isSet(QStringLiteral("data-home"))) {
        std::fprintf(stderr, "usage: journal_probe --api URL --data-home DIR [--abort-at STEP]\n");
        return 64;
    }
    qputenv("XDG_DATA_HOME", parser.value(QStringLiteral("data-home")).toUtf8());
    abortAt = parser.value(QStringLiteral("abort-at"));

    int code = 1;
    auto work = [&]() -> QCoro::Task<void> {
        const QString api = parser.value(QStringLiteral("api"));
        const QString mode = parser.value(QStringLiteral("mode"));
        const QString user = parser.isSet(QStringLiteral("user")) ? parser.value(QStringLiteral("user"))
                                                                  : QStringLiteral("user_1");
        const bool place = parser.isSet(QStringLiteral("place"));
        auto task = mode == QLatin1String("credit-pack")
                        ? runCreditPack(api, parser.value(QStringLiteral("data-home")))
                    : mode == QLatin1String("number-order") ? runNumberOrder(api, user, place)
                    : mode == QLatin1String("regulatory")   ? runRegulatory(api, user, place)
                    : mode == QLatin1String("greeting")
                        ? runGreeting(api, user, parser.value(QStringLiteral("data-home")))
                        : runOrder(api, QStringLiteral("user_1"), QStringLiteral("+14155550100"));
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
    return app.exec();
}
