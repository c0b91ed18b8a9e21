// One journaled number order, as the number-order journal runs it, against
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
#include "core/api/http_client.h"
#include "core/api/number_order_api.h"
#include "core/storage/record_storage.h"
#include "core/utils/clock.h"
#include "core/utils/uuid.h"
#include "features/profile/credit_pack_purchase.h"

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
    auto store = createRecordStorage(QStringLiteral("velquin_number_orders_v1"));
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelquinJournalProbe"));
    QCoreApplication::setApplicationName(QStringLiteral("VelquinJournalProbe"));
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("api"), QStringLiteral("API base URL"), QStringLiteral("url")});
    parser.addOption({QStringLiteral("data-home"), QStringLiteral("Data folder"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("abort-at"), QStringLiteral("Step to die at"), QStringLiteral("step")});
    parser.addOption({QStringLiteral("mode"), QStringLiteral("What to run"), QStringLiteral("mode")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("api")) || !parser.isSet(QStringLiteral("data-home"))) {
        std::fprintf(stderr, "usage: journal_probe --api URL --data-home DIR [--abort-at STEP]\n");
        return 64;
    }
    qputenv("XDG_DATA_HOME", parser.value(QStringLiteral("data-home")).toUtf8());
    abortAt = parser.value(QStringLiteral("abort-at"));

    int code = 1;
    auto work = [&]() -> QCoro::Task<void> {
        const QString api = parser.value(QStringLiteral("api"));
        auto task = parser.value(QStringLiteral("mode")) == QLatin1String("credit-pack")
                        ? runCreditPack(api, parser.value(QStringLiteral("data-home")))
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
