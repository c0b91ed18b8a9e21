/*
 * Lets a test stand between a reader and its action lists: a read stops at a co_await, and the
 * test decides when it goes on and with what. The three overridden reads put a shared Call in one
 * queue and suspend on it; answer() and fail() take a Call out, fill it and resume its coroutine.
 * The resumed reader runs inside that call, up to its next suspension, before the test gets
 * control back. Nothing here locks, so reads and answers belong on one thread.
 */
#pragma once

#include "core/services/actions_service.h"

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace velquin::testing {

// An actions source whose list reads wait until the test answers them, in
// any order: each read joins the queue with what it asked for, and answer()
// or fail() resumes it.
class ScriptedActionsService final : public ActionsService {
public:
    enum class Kind { all, sectioned, paged };
    using Answer = std::variant<AllCategoriesResponse, CategorizedActionsResponse, PagedActionsResponse>;

    // Shared by the queue and the suspended read. The reads fill it with designated initialisers,
    // which must follow the order of these fields.
    struct Call {
        Kind kind = Kind::all;
        std::optional<QString> cursor;
        std::optional<QString> actor;
        std::optional<QString> category;
        std::optional<Answer> answer;
        std::exception_ptr failure;
        bool done = false;
        std::coroutine_handle<> waiter;
    };

    ScriptedActionsService() : ActionsService(nullptr) {}

    QCoro::Task<AllCategoriesResponse> getAllCategorizedActions(std::optional<QString> cursor,
                                                                CancelTokenPtr) override {
        auto call = enqueue({.kind = Kind::all, .cursor = cursor});
        Wait wait{call};
        co_await wait;
        // Reached only after an answer, since a failure is thrown from the co_await. The answer
        // must hold this read's own response type; with another one std::get throws
        // std::bad_variant_access into the reader.
        co_return std::get<AllCategoriesResponse>(*call->answer);
    }

    QCoro::Task<CategorizedActionsResponse> getCategorizedActionsAndEvents(std::optional<QString> actor,
                                                                           std::optional<QString> category,
                                                                           CancelTokenPtr) override {
        auto call = enqueue({.kind = Kind::sectioned, .actor = actor, .category = category});
        Wait wait{call};
        co_await wait;
        co_return std::get<CategorizedActionsResponse>(*call->answer);
    }

    QCoro::Task<PagedActionsResponse> getActionsAndEvents(std::optional<QString> actor,
                                                          std::optional<QString> category,
                                                          std::optional<QString> cursor,
                                                          CancelTokenPtr) override {
        auto call = enqueue({.kind = Kind::paged, .cursor = cursor, .actor = actor, .category = category});
        Wait wait{call};
        co_await wait;
        co_return std::get<PagedActionsResponse>(*call->answer);
    }

    int pending() const { return static_cast<int>(queue_.size()); }
    // The waiting call at index (0: the oldest).
    const Call& call(int index = 0) const { return *queue_.at(static_cast<size_t>(index)); }
    // Counts reads ever made, while pending() counts those still waiting: after two reads and one
    // answer this is 2 and pending() is 1.
    int callCount() const { return calls_; }

    // Resumes the waiting call at index with the answer; false when none waits there.
    bool answer(Answer answer, int index = 0) {
        return settle(index, [&](Call& c) { c.answer = std::move(answer); });
    }
    bool fail(std::exception_ptr failure, int index = 0) {
        return settle(index, [&](Call& c) { c.failure = std::move(failure); });
    }

private:
    struct Wait {
        std::shared_ptr<Call> call;
        // A call settled before it is awaited has no waiter to resume, so the read then goes on
        // without suspending.
        bool await_ready() const noexcept { return call->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { call->waiter = h; }
        void await_resume() const {
            if (call->failure) {
                std::rethrow_exception(call->failure);
            }
        }
    };

    std::shared_ptr<Call> enqueue(Call call) {
        ++calls_;
        auto shared = std::make_shared<Call>(std::move(call));
        queue_.push_back(shared);
        return shared;
    }

    template <typename Fill> bool settle(int index, Fill fill) {
        if (index < 0 || index >= pending()) {
            return false;
        }
        // This copy keeps the call alive once the queue has let go of it.
        std::shared_ptr<Call> c = queue_.at(static_cast<size_t>(index));
        // Leaves the queue before the resume, because the resumed reader may start another read
        // and grow the queue. Later calls move down by one: after settling index 0, the former
        // index 1 is the oldest.
        queue_.erase(queue_.begin() + index);
        fill(*c);
        c->done = true;
        if (c->waiter) {
            // The handle is cleared before the resume, so a finished coroutine is never resumed
            // through it again.
            std::exchange(c->waiter, nullptr).resume();
        }
        return true;
    }

    std::deque<std::shared_ptr<Call>> queue_;
    int calls_ = 0;
};

} // namespace velquin::testing
