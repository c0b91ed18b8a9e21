#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace velquin::fake {

// One request as the stand-in service received it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string rawQuery;
    std::multimap<std::string, std::string> query;
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;
    // A multipart form's file parts, byte for byte, by field name (the body
    // summarises them as JSON).
    std::multimap<std::string, std::string> fileParts;

    std::optional<std::string> header(const std::string& name) const;
    std::optional<std::string> queryValue(const std::string& name) const;
    nlohmann::json json() const; // the body parsed, or discarded on failure
};

struct ScriptedResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Real-time delay before answering.
    int delayMs = 0;
    // Hold the answer until releaseStalled() or the service stops.
    bool stall = false;
    // Send the status and headers at once, then hold the body back until
    // releaseStalled() (a space now and then keeps the answer moving; JSON
    // readers skip it). A client closing the connection meanwhile ends the
    // answer and counts in hangUps().
    bool hold = false;
    // A file that honours Range requests: 206 with Content-Range for a range,
    // 200 with the whole file otherwise (see file()).
    bool ranged = false;

    static ScriptedResponse json(int status, const nlohmann::json& body);
    // A media file served as a real file server does, with Accept-Ranges.
    static ScriptedResponse file(std::string bytes, std::string contentType);
    static ScriptedResponse text(int status, std::string body);
};

using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;
// Looked at before the routes: an answer replaces the route's, nothing lets
// the route answer. It may block its worker thread (a held answer).
using FrontHandler = std::function<std::optional<ScriptedResponse>(const RecordedRequest&)>;
// Looked at after a route (or the unmatched handler) answered, not after a
// front answer or a stream: it may change the answer.
using BackHandler = std::function<void(const RecordedRequest&, ScriptedResponse&)>;

// A server-sent event stream that a test feeds. Chunks go out as written.
class EventStream {
public:
    void send(std::string chunk);
    void close();
    // Ends every open connection without the closing chunk: a broken stream.
    void cut();
    // Events the stream keeps, as (id, frame): a new connection first gets
    // every kept frame after the "last_event_id" it asks with (all of them
    // without one or for an id the stream does not know), as a service that
    // resumes does.
    void keep(std::vector<std::pair<std::string, std::string>> events);
    // Adds one kept event, dropping the oldest past `limit`.
    void keepOne(std::string id, std::string frame, size_t limit);
    // A connection without a known "last_event_id" starts with nothing kept
    // (a service that only resumes), instead of every kept event.
    void resumeOnly(bool on);
    int connections() const;
    // Blocks (real time) until at least n clients connected or the timeout passes.
    bool waitForConnections(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    friend class FakeService;
    struct Connection {
        std::deque<std::string> pending;
        bool closed = false;
        bool cut = false;
    };
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<std::shared_ptr<Connection>> connections_;
    int connectionCount_ = 0;
    bool stopping_ = false;
    int status_ = 200;
    bool resumeOnly_ = false;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::vector<std::pair<std::string, std::string>> kept_;
};

// Whether a route pattern matches a request path: equal, or each ":id" of the
// pattern standing for one non-empty segment, or a pattern ending in "/*"
// matching that prefix and anything below it.
bool routeMatches(std::string_view route, std::string_view path);

// The stand-in for the hosted service: a loopback HTTP server on a
// system-chosen port. Routes are exact paths, or paths with ":id" segments
// that each match one segment (an exact route wins); an unscripted route
// answers 404.
class FakeService {
public:
    // port 0: one the system chooses; otherwise that port or a failure.
    explicit FakeService(int port = 0);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int port() const { return port_; }
    std::string origin() const; // "http://127.0.0.1:<port>"
    // Answers nothing more: held answers and streams end, the requests under
    // way finish, and the call returns once no handler runs. Calling it again
    // does nothing.
    void stop();
    std::string apiBase() const { return origin() + "/api/v1"; }

    void on(const std::string& method, const std::string& path, ScriptedResponse response);
    // One answer per call, in order; the last one repeats.
    void onSequence(const std::string& method, const std::string& path,
                    std::vector<ScriptedResponse> responses);
    void onHandler(const std::string& method, const std::string& path, Handler handler);
    std::shared_ptr<EventStream> onEventStream(const std::string& path, int status = 200,
                                               std::vector<std::pair<std::string, std::string>> headers = {});
    // Answers every request that no route matches.
    void onUnmatched(Handler handler);
    void onFront(FrontHandler handler);
    void onBack(BackHandler handler);
    // Keeps only the latest `limit` requests (a long-running stand-in).
    void limitRequestLog(size_t limit);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const;
    int count(const std::string& method, const std::string& path) const;
    // Every request received since the start, whatever the log keeps.
    size_t requestsSeen() const;
    void clearRequests();
    void releaseStalled();
    // Held answers whose client closed the connection before the release.
    int hangUps() const;

private:
    struct Route {
        std::vector<ScriptedResponse> sequence;
        size_t next = 0;
        Handler handler;
        std::shared_ptr<EventStream> stream;
    };
    // Records the request and picks its answer. releaseGeneration is the
    // release count at recording time, so a release that follows a test's
    // sight of the request always frees it.
    ScriptedResponse answer(const RecordedRequest& request, std::shared_ptr<EventStream>& stream,
                            int& releaseGeneration);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::mutex stopMutex_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stallCv_;
    bool released_ = false;
    int releaseGeneration_ = 0;
    int hangUps_ = 0;
    std::map<std::pair<std::string, std::string>, Route> routes_;
    Handler unmatched_;
    FrontHandler front_;
    BackHandler back_;
    size_t requestLogLimit_ = 0;
    size_t requestsSeen_ = 0;
    std::vector<RecordedRequest> requests_;
    std::vector<std::shared_ptr<EventStream>> streams_;
};

} // namespace velquin::fake
