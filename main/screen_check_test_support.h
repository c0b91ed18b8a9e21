#pragma once

// What the screen check opens: every route of the route table with what it
// needs to open, the account the stand-in serves for it, and the states a
// user meets it in.

#include "tools/fake_service/fake_service.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velquin::testing {

// How the account's reads answer.
enum class ScreenState { loaded, empty, loading, failed, timedOut };
inline constexpr ScreenState kScreenStates[] = {ScreenState::loaded, ScreenState::empty, ScreenState::loading,
                                                ScreenState::failed, ScreenState::timedOut};
const char* screenStateName(ScreenState state);

// The account on the stand-in: a little of everything, so that every page
// can load. Every answer follows the state, which a test switches once the
// signed-in frame stands: emptied lists, answers held until the service is
// released, 500 for everything, or answers held past the client's bound.
// Sign-in and the profile always answer, so the frame stays signed in.
class ScreenCheckAccount {
public:
    // sourceDir holds tools/fake_service/*_routes.json.
    ScreenCheckAccount(fake::FakeService& service, const std::string& sourceDir);
    void setState(ScreenState state) { state_ = state; }
    ScreenState state() const { return state_; }
    // Reads that found no route ("GET /api/v1/...").
    QStringList unanswered() const;
    // Reads held now, since the state was set.
    int held() const { return held_; }
    // Every text the account's answers carry (names, titles, ...).
    const QSet<QString>& texts() const { return texts_; }

private:
    fake::ScriptedResponse answer(const fake::ScriptedResponse& loaded, const fake::RecordedRequest& request);

    std::atomic<ScreenState> state_{ScreenState::loaded};
    std::atomic<int> held_{0};
    mutable std::mutex mutex_;
    QStringList unanswered_;
    QSet<QString> texts_;
};

// The checkout the tests read files from: given by the test run, else the
// one that holds build/<preset>/bin.
std::string checkoutDir();

// The same answers, the state aside: the stand-in serves them as they are.
void serveStandInAccount(fake::FakeService& service, const std::string& sourceDir, QStringList* unanswered);

// A body with every list in it emptied: the account of a new user.
nlohmann::json emptied(const nlohmann::json& body);

// A route of the table as the check opens it.
struct CheckRoute {
    QString pattern;
    QString location;
    enum class Open { go, push, signedOut } open = Open::push;
    std::function<QVariant()> extra;
    // F5 reads the page again.
    bool reloads = false;
};
const std::vector<CheckRoute>& checkRoutes();
// Rows of the table that are no page of their own.
const QStringList& routesWithoutAPage();

} // namespace velquin::testing
