/*
 * Runs a scriptable HTTP service on loopback in its own thread, for programs that need a server
 * whose answers, delays and failures they control. Each request is recorded, then answered by the
 * front handler, a route or the unmatched handler, with the back handler last to touch an ordinary
 * answer. Handlers run on the server's worker threads with no service lock held. One mutex guards
 * the routes, the request log and the release counter, and each event stream has its own. Stopping
 * first wakes whatever waits, since the server cannot end while a worker is blocked.
 */
#include "tools/fake_service/fake_service.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace velquin::fake {

namespace {

// The accepted socket of this process whose peer is the client's port on
// loopback, or -1. The server library does not hand its sockets to handlers.
int connectionSocket(int localPort, int remotePort) {
    // Tries each descriptor number. One that is not a socket fails getsockname and a listening
    // socket fails getpeername, so only connected IPv4 sockets are compared.
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            local.sin_family != AF_INET) {
            continue;
        }
        // Both ports must match in this direction. When the client lives in the same process its
        // own end is found here too, but with local and peer ports swapped.
        if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort) {
            return fd;
        }
    }
    return -1;
}

// The client closed its side (a hang-up shows as end of input; the server
// would only notice when a write finally fails, which on loopback can take long).
bool peerClosed(int fd) {
    // With no socket found, a hang-up cannot be seen here, and the caller goes on until a write
    // fails.
    if (fd < 0) {
        return false;
    }
    // A timeout of 0 makes poll return at once, so this only asks for the present state and never
    // waits.
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string lower(std::string s) {
    // The unsigned char matters: tolower is undefined for a negative value, which a plain char
    // above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}
} // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    // Header names were lower-cased when the request was recorded, so any spelling of the name
    // finds its entry.
    auto it = headers.find(lower(name));
    if (it == headers.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> RecordedRequest::queryValue(const std::string& name) const {
    auto it = query.find(name);
    if (it == query.end()) {
        return std::nullopt;
    }
    return it->second;
}

nlohmann::json RecordedRequest::json() const {
    // Parsing without exceptions: an empty or malformed body gives a discarded value, so callers
    // can test is_discarded() instead of catching.
    return nlohmann::json::parse(body, nullptr, false);
}

ScriptedResponse ScriptedResponse::json(int status, const nlohmann::json& body) {
    ScriptedResponse r;
    r.status = status;
    // dump() throws on strings that are not valid UTF-8, so binary bodies belong in text() or
    // file().
    r.body = body.dump();
    return r;
}

ScriptedResponse ScriptedResponse::text(int status, std::string body) {
    ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = "text/plain";
    return r;
}

ScriptedResponse ScriptedResponse::file(std::string bytes, std::string contentType) {
    ScriptedResponse r;
    r.body = std::move(bytes);
    r.contentType = std::move(contentType);
    // Marks the answer for byte ranges. The handler then leaves the status to the server library,
    // so a status set on this answer has no effect.
    r.ranged = true;
    return r;
}

void EventStream::send(std::string chunk) {
    // Each open connection gets its own copy, and its provider writes it later on a worker thread.
    // A client that connects afterwards does not see the chunk unless it was also kept.
    std::lock_guard lock(mutex_);
    for (auto& c : connections_) {
        if (!c->closed) {
            c->pending.push_back(chunk);
        }
    }
    cv_.notify_all();
}

void EventStream::close() {
    // Ends the streams in an orderly way: chunks already queued are still written, then the
    // response is finished. Later sends skip these connections.
    std::lock_guard lock(mutex_);
    for (auto& c : connections_) {
        c->closed = true;
    }
    cv_.notify_all();
}

void EventStream::cut() {
    // Queued chunks still go out, but then the provider fails and the connection drops without the
    // final chunk, which a client sees as a broken stream and not as its end.
    std::lock_guard lock(mutex_);
    for (auto& c : connections_) {
        c->cut = true;
    }
    cv_.notify_all();
}

void EventStream::keep(std::vector<std::pair<std::string, std::string>> events) {
    // Replaces the history that new connections are given, as pairs of event id and frame.
    // Connections already open receive nothing from it.
    std::lock_guard lock(mutex_);
    kept_ = std::move(events);
}

void EventStream::keepOne(std::string id, std::string frame, size_t limit) {
    std::lock_guard lock(mutex_);
    kept_.emplace_back(std::move(id), std::move(frame));
    // Drops the oldest events beyond the limit: with a limit of 3, a fourth event removes the
    // first. Like keep(), this only feeds later connections.
    if (kept_.size() > limit) {
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<long>(kept_.size() - limit));
    }
}

void EventStream::resumeOnly(bool on) {
    // When on, a client that names no known last event gets no history. One that names a kept
    // event still gets those after it.
    std::lock_guard lock(mutex_);
    resumeOnly_ = on;
}

int EventStream::connections() const {
    std::lock_guard lock(mutex_);
    // Counts the connections made so far, refused ones included. It does not go down when one
    // ends, so a reconnect shows as a higher number.
    return connectionCount_;
}

bool EventStream::waitForConnections(int n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Returns false if the total has not reached n in time. As the total includes past
    // connections, waiting for a reconnect needs a higher n than for the first.
    return cv_.wait_for(lock, timeout, [&] { return connectionCount_ >= n; });
}

FakeService::FakeService(int port) : server_(std::make_unique<httplib::Server>()) {
    // Answers any method and path, on a worker thread for each connection. Its branches are an
    // event stream, a held answer, a ranged file and a plain answer, tried in that order.
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        // The query as sent, still percent-encoded, next to the decoded values in rec.query. For
        // "/a?x=1" it is "x=1".
        const auto q = req.target.find('?');
        if (q != std::string::npos) {
            rec.rawQuery = req.target.substr(q + 1);
        }
        for (const auto& [k, v] : req.params) {
            rec.query.emplace(k, v);
        }
        for (const auto& [k, v] : req.headers) {
            rec.headers.emplace(lower(k), v);
        }
        rec.body = req.body;
        if (req.is_multipart_form_data()) {
            // Keep the raw form visible to tests as a JSON summary of its parts.
            nlohmann::json parts = nlohmann::json::array();
            for (const auto& [name, file] : req.files) {
                parts.push_back({{"name", name},
                                 {"filename", file.filename},
                                 {"content_type", file.content_type},
                                 {"content", file.content}});
                // The bytes of each part are kept unchanged here, since the JSON summary replaces
                // those that are not UTF-8.
                rec.fileParts.emplace(name, file.content);
            }
            // Audio and other binary parts are not UTF-8: replaced, not thrown on.
            rec.body = parts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }

        std::shared_ptr<EventStream> stream;
        int generation = 0;
        // Records the request and picks its answer. When it sets the stream, the returned response
        // is empty and goes unused.
        ScriptedResponse answer = this->answer(rec, stream, generation);
        if (stream) {
            auto connection = std::make_shared<EventStream::Connection>();
            {
                std::lock_guard lock(stream->mutex_);
                // Chooses where the history starts. With events 1, 2 and 3 kept, last_event_id 2
                // sends only event 3. An unknown id or none sends all three, or nothing under
                // resumeOnly.
                auto from = stream->resumeOnly_ ? stream->kept_.end() : stream->kept_.begin();
                if (const auto last = rec.queryValue("last_event_id")) {
                    const auto seen = std::find_if(stream->kept_.begin(), stream->kept_.end(),
                                                   [&](const auto& e) { return e.first == *last; });
                    if (seen != stream->kept_.end()) {
                        from = seen + 1;
                    }
                }
                for (auto it = from; it != stream->kept_.end(); ++it) {
                    connection->pending.push_back(it->second);
                }
                // Registered under the same lock that copied the history, so an event sent
                // meanwhile is queued after it and cannot fall between the two.
                stream->connections_.push_back(connection);
                ++stream->connectionCount_;
                res.status = stream->status_;
                for (const auto& [k, v] : stream->headers_) {
                    res.set_header(k, v);
                }
                stream->cv_.notify_all();
            }
            // A refused stream is answered at once with a small error body. Its connection has
            // been counted above, so tests can wait for the refused attempt as well.
            if (res.status != 200) {
                res.set_content("{\"error\":\"stream refused\"}", "application/json");
                return;
            }
            res.set_chunked_content_provider(
                "text/event-stream", [stream, connection](size_t, httplib::DataSink& sink) {
                    std::unique_lock lock(stream->mutex_);
                    // The wait is bounded to 200 ms so that the provider returns regularly even on
                    // a silent stream. The library calls it again, and the check at its end can
                    // notice a client that has gone.
                    stream->cv_.wait_for(lock, std::chrono::milliseconds(200), [&] {
                        return !connection->pending.empty() || connection->closed || connection->cut ||
                               stream->stopping_;
                    });
                    while (!connection->pending.empty()) {
                        std::string chunk = std::move(connection->pending.front());
                        connection->pending.pop_front();
                        // The lock is released while writing, so a slow client does not block
                        // send() or the other connections. The queue is therefore checked again
                        // after each chunk.
                        lock.unlock();
                        if (!sink.write(chunk.data(), chunk.size())) {
                            return false;
                        }
                        lock.lock();
                    }
                    if (connection->cut) {
                        return false;
                    }
                    // Reached only with an empty queue, so the last chunks sent before close() are
                    // not lost.
                    if (connection->closed || stream->stopping_) {
                        sink.done();
                        return true;
                    }
                    return sink.is_writable();
                });
            return;
        }

        // The request is already recorded and its handler has run. The delay holds back only the
        // answer, not its effects.
        if (answer.delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
        }
        // A held answer sends its status and headers at once, then a space about every 20 ms until
        // it is released, and only then its body. JSON allows leading spaces, so the body still
        // parses.
        if (answer.hold) {
            res.status = answer.status;
            for (const auto& [k, v] : answer.headers) {
                res.set_header(k, v);
            }
            // Looked up while the request is being handled, when its connection is certain to
            // exist, and then used by the provider to spot a hang-up.
            const int connection = connectionSocket(port_, req.remote_port);
            res.set_chunked_content_provider(
                answer.contentType,
                [this, body = answer.body, generation, connection](size_t, httplib::DataSink& sink) {
                    bool released = false;
                    {
                        std::unique_lock lock(mutex_);
                        // Released by stop() or by a counter that has moved on since the request
                        // came in. A request that arrived at generation 0 goes on when
                        // releaseStalled() makes it 1; one that arrives after that waits for 2.
                        released = stallCv_.wait_for(lock, std::chrono::milliseconds(20), [&] {
                            return released_ || releaseGeneration_ != generation;
                        });
                    }
                    if (released) {
                        if (!body.empty() && !sink.write(body.data(), body.size())) {
                            return false;
                        }
                        sink.done();
                        return true;
                    }
                    // The client gave up before the release. It is counted for hangUps(), and the
                    // failed provider ends the connection.
                    if (peerClosed(connection)) {
                        std::lock_guard lock(mutex_);
                        ++hangUps_;
                        return false;
                    }
                    return sink.write(" ", 1);
                });
            return;
        }
        if (answer.ranged) {
            // cpp-httplib answers a Range request with 206 only while the
            // status is left unset; a set status sends the part as a 200.
            for (const auto& [k, v] : answer.headers) {
                res.set_header(k, v);
            }
            res.set_header("Accept-Ranges", "bytes");
            res.set_content(answer.body, answer.contentType);
            return;
        }
        // Unlike a held answer, a stalled one sends nothing at all, not even headers, and keeps
        // its worker blocked until the release.
        if (answer.stall) {
            std::unique_lock lock(mutex_);
            stallCv_.wait(lock, [&] { return released_ || releaseGeneration_ != generation; });
        }
        res.status = answer.status;
        for (const auto& [k, v] : answer.headers) {
            res.set_header(k, v);
        }
        // With both empty no content is set, so a bare status such as 204 goes out without a
        // Content-Type.
        if (!answer.body.empty() || !answer.contentType.empty()) {
            res.set_content(answer.body, answer.contentType);
        }
    };
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        const std::string m(method);
        const auto pattern = R"(.*)";
        if (m == "GET") {
            server_->Get(pattern, handle);
        } else if (m == "POST") {
            server_->Post(pattern, handle);
        } else if (m == "PUT") {
            server_->Put(pattern, handle);
        } else if (m == "PATCH") {
            server_->Patch(pattern, handle);
        } else {
            server_->Delete(pattern, handle);
        }
    }
    // A connection keeps its thread for as long as it lasts, so streams, held and stalled answers
    // each use one up. With 16, several can wait while ordinary requests are still served.
    server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // An idle kept-alive connection holds its worker, and so the stop, this long.
    server_->set_keep_alive_timeout(1);
    // A fixed port allows a service to come back at the address of an earlier one. With 0 the
    // system picks a free port, and origin() tells which.
    if (port > 0) {
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    } else {
        port_ = server_->bind_to_any_port("127.0.0.1");
    }
    if (port_ <= 0) {
        throw std::runtime_error("the stand-in service could not bind its port");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The constructor returns only once the server runs, so the caller can send requests or stop
    // it straight away.
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeService::~FakeService() {
    // The routes and the server thread use this object, so they must have ended before its members
    // are destroyed.
    stop();
}

void FakeService::stop() {
    // Lets stop() be called more than once, also from several threads. A later call waits for the
    // first and then finds no thread left to join.
    std::lock_guard once(stopMutex_);
    {
        std::lock_guard lock(mutex_);
        // Waiting workers are released before the server is stopped, because joining the server's
        // thread waits for them. The locks are taken in the order service, then stream; taking
        // them the other way round elsewhere could deadlock.
        released_ = true;
        for (auto& s : streams_) {
            std::lock_guard slock(s->mutex_);
            s->stopping_ = true;
            s->cv_.notify_all();
        }
    }
    stallCv_.notify_all();
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string FakeService::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeService::on(const std::string& method, const std::string& path, ScriptedResponse response) {
    // A sequence of one, which repeats its last entry, so the same response is given for every
    // request.
    onSequence(method, path, {std::move(response)});
}

void FakeService::onSequence(const std::string& method, const std::string& path,
                             std::vector<ScriptedResponse> responses) {
    std::lock_guard lock(mutex_);
    Route route;
    route.sequence = std::move(responses);
    // Replaces whatever the route was before, including its place in an earlier sequence. The new
    // one starts from its first response.
    routes_[{method, path}] = std::move(route);
}

void FakeService::onHandler(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    Route route;
    // The handler is called without the service's lock and may run on several workers at once. It
    // can call back into this service, but has to guard its own state.
    route.handler = std::move(handler);
    routes_[{method, path}] = std::move(route);
}

std::shared_ptr<EventStream>
FakeService::onEventStream(const std::string& path, int status,
                           std::vector<std::pair<std::string, std::string>> headers) {
    auto stream = std::make_shared<EventStream>();
    // Set before the route is published, so no worker can see the stream without its status and
    // headers.
    stream->status_ = status;
    stream->headers_ = std::move(headers);
    std::lock_guard lock(mutex_);
    Route route;
    route.stream = stream;
    routes_[{"GET", path}] = std::move(route);
    // Kept apart from the route, so that stop() still reaches the stream and its open connections
    // after another route has taken its path.
    streams_.push_back(stream);
    return stream;
}

void FakeService::onUnmatched(Handler handler) {
    std::lock_guard lock(mutex_);
    // Asked only when no route fits. Without it such a request gets a 404.
    unmatched_ = std::move(handler);
}

void FakeService::onFront(FrontHandler handler) {
    std::lock_guard lock(mutex_);
    // Asked before the routes, with each request. An answer from it is final: the route's sequence
    // does not advance and the back handler is not called. An empty result lets the request go on.
    front_ = std::move(handler);
}

void FakeService::onBack(BackHandler handler) {
    std::lock_guard lock(mutex_);
    // Sees each answer after it was chosen, the 404 included, and may change it. Event streams and
    // answers of the front handler do not pass through it.
    back_ = std::move(handler);
}

void FakeService::limitRequestLog(size_t limit) {
    std::lock_guard lock(mutex_);
    // Zero keeps everything. Otherwise count() and requests() see only what is still in the log,
    // while requestsSeen() goes on counting all requests.
    requestLogLimit_ = limit;
}

namespace {

// "/me/x/:id" matches "/me/x/abc": each ":id" stands for one non-empty segment.
bool matchesIdRoute(std::string_view route, std::string_view path) {
    if (route.find("/:id") == std::string_view::npos) {
        return false;
    }
    while (!route.empty() && !path.empty()) {
        // Takes one segment with its leading slash from each side: "/me/x/abc" is read as "/me",
        // "/x", "/abc". When no further slash follows, the rest of the string is the segment.
        const size_t routeEnd = std::min(route.find('/', 1), route.size());
        const size_t pathEnd = std::min(path.find('/', 1), path.size());
        const std::string_view routeSegment = route.substr(0, routeEnd);
        const std::string_view pathSegment = path.substr(0, pathEnd);
        // The slash is part of the segment, so a non-empty id needs at least two characters.
        // "/me/x/" therefore does not match "/me/x/:id".
        if (routeSegment == "/:id" ? pathSegment.size() < 2 || pathSegment[0] != '/'
                                   : routeSegment != pathSegment) {
            return false;
        }
        route.remove_prefix(routeEnd);
        path.remove_prefix(pathEnd);
    }
    // Both must be used up together; a path with a segment too many or too few is no match.
    return route.empty() && path.empty();
}

} // namespace

bool routeMatches(std::string_view route, std::string_view path) {
    if (route == path) {
        return true;
    }
    if (route.size() >= 2 && route.substr(route.size() - 2) == "/*") {
        const std::string_view prefix = route.substr(0, route.size() - 1);
        return path.substr(0, prefix.size()) == prefix || path == route.substr(0, route.size() - 2);
    }
    return matchesIdRoute(route, path);
}

ScriptedResponse FakeService::answer(const RecordedRequest& request, std::shared_ptr<EventStream>& stream,
                                     int& releaseGeneration) {
    Handler handler;
    ScriptedResponse scripted;
    bool found = false;
    FrontHandler front;
    BackHandler back;
    {
        // The release counter is read in the same locked step that logs the request. A test that
        // sees the request in the log and then calls releaseStalled() is thus sure to release it.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        ++requestsSeen_;
        // Trimmed only at more than twice the limit, so that old entries are not shifted out on
        // each request. With a limit of 100 the log grows to 200, and the next request cuts it to
        // the newest 100.
        if (requestLogLimit_ > 0 && requests_.size() > requestLogLimit_ * 2) {
            requests_.erase(requests_.begin(), requests_.end() - static_cast<long>(requestLogLimit_));
        }
        releaseGeneration = releaseGeneration_;
        front = front_;
        back = back_;
    }
    if (front) {
        if (std::optional<ScriptedResponse> answer = front(request)) {
            return *answer;
        }
    }
    {
        std::lock_guard lock(mutex_);
        // The exact path goes first, so a route for "/me/x/list" wins over "/me/x/:id" for that
        // path.
        auto it = routes_.find({request.method, request.path});
        if (it == routes_.end()) {
            it = std::find_if(routes_.begin(), routes_.end(), [&](const auto& entry) {
                return entry.first.first == request.method &&
                       matchesIdRoute(entry.first.second, request.path);
            });
        }
        if (it != routes_.end()) {
            Route& route = it->second;
            if (route.stream) {
                stream = route.stream;
                return {};
            }
            if (route.handler) {
                // Copied, to be called after the lock is released. A handler that calls on() or
                // count() would otherwise block on the mutex its own thread holds.
                handler = route.handler;
            } else if (!route.sequence.empty()) {
                // The last response repeats once the sequence is used up: with A and B scripted,
                // the requests get A, B, B and so on.
                scripted = route.sequence[std::min(route.next, route.sequence.size() - 1)];
                ++route.next;
                found = true;
            }
        } else if (unmatched_) {
            handler = unmatched_;
        }
    }
    ScriptedResponse out = handler ? handler(request)
                           : found
                               ? std::move(scripted)
                               : ScriptedResponse::json(404, {{"error", "Not found"}, {"code", "not_found"}});
    if (back) {
        back(request, out);
    }
    return out;
}

std::vector<RecordedRequest> FakeService::requests() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, since workers go on adding to the log while a test reads it.
    return requests_;
}

std::vector<RecordedRequest> FakeService::requests(const std::string& method, const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_) {
        // The path is compared exactly and holds no query, so requests that differ only in their
        // query count together.
        if (r.method == method && r.path == path) {
            out.push_back(r);
        }
    }
    return out;
}

int FakeService::count(const std::string& method, const std::string& path) const {
    return static_cast<int>(requests(method, path).size());
}

size_t FakeService::requestsSeen() const {
    std::lock_guard lock(mutex_);
    return requestsSeen_;
}

void FakeService::clearRequests() {
    std::lock_guard lock(mutex_);
    // Empties only the log. The total of requestsSeen() and the positions in the routes' sequences
    // stay as they are.
    requests_.clear();
}

int FakeService::hangUps() const {
    // Counts clients that left while their answer was held. Those leaving a stalled answer or an
    // event stream are not included.
    std::lock_guard lock(mutex_);
    return hangUps_;
}

void FakeService::releaseStalled() {
    {
        std::lock_guard lock(mutex_);
        // Frees the held and stalled requests that have arrived so far. It is a counter and not a
        // flag, so requests that come later wait again without any reset.
        ++releaseGeneration_;
    }
    stallCv_.notify_all();
}

} // namespace velquin::fake
