#pragma once

// What the screen check opens: every route of the route table with what it
// needs to open, and the states a user meets it in, as the stand-in
// account's control plays them.

#include "tools/fake_service/stand_in_account.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace velquin {
class ProviderContainer;
}

namespace velquin::testing {

// How the account's reads answer.
enum class ScreenState { loaded, empty, loading, failed, timedOut };
inline constexpr ScreenState kScreenStates[] = {ScreenState::loaded, ScreenState::empty, ScreenState::loading,
                                                ScreenState::failed, ScreenState::timedOut};
const char* screenStateName(ScreenState state);

// The sample account as the check signs in to it: with the fixture's
// password, a smaller address book and call tasks that keep still.
fake::StandInAccount::Options checkAccountOptions();
// Sets the control's rules for the state, in place of any before: every
// list emptied (a new user), answers held (past the client's bound for the
// timed-out state) until the rules are cleared, or 500 for everything. Sign-in, the token's refresh and
// the profile always answer, so the frame stays signed in.
void playState(fake::ServiceControl& control, ScreenState state);
// The reads answer as the account does; every request that changes
// something (a save, a cancel, a checkout) fails as the service fails, the
// token's refresh aside.
void failChanges(fake::ServiceControl& control);
// Requests held now by the rules of the loading and timed-out states.
int heldReads(const fake::ServiceControl& control);
// Every text the account's answers carry (names, titles, ...), and the
// language names, which stay as they are written in every language.
QSet<QString> accountTexts(const fake::StandInAccount& account);

// The checkout the tests read files from: given by the test run, else the
// one that holds build/<preset>/bin.
std::string checkoutDir();

// A route of the table as the check opens it.
struct CheckRoute {
    QString pattern;
    QString location;
    enum class Open { go, push, signedOut } open = Open::push;
    // What the page is handed on opening, made from the account it shows.
    std::function<QVariant(const fake::StandInAccount&)> extra;
    // F5 reads the page again.
    bool reloads = false;
    // Where a user opens the page from, and what they press on the way
    // there: each step a control's object name ("#name"), the text of a
    // catalogue key ("@key"), or a text a control or a list's row shows; a
    // named field and a text ("#name=text") types the text into the field.
    QString from;
    QStringList opener;
    // The opener's last step opens a sheet or dialog over the page it is
    // pressed on: the case is that surface, its reads answering as the
    // state says.
    bool sheet = false;
    // What the account holds before the case opens, as a user's earlier
    // steps left it (a second factor turned on, a number kept after its
    // release), done through the client where the account keeps it; now
    // is the program's clock.
    std::function<void(fake::StandInAccount&, ProviderContainer&, const QDateTime& now)> prepare;
    // The case's name where another row opens the same location.
    QString name;
    // What a user presses once the page stands, staying on it (an item
    // opened in the page's own pane), each step as an opener's.
    QStringList select;
    // A call placed from the page as a user places it, and the stage of it
    // the case inspects in the call window: none for a page's case.
    enum class Call { none, ringing, connected, aiJoined, aiView, ended } call = Call::none;
    // A call the account rings the client with while the page stands: the
    // ring screen accepted or declined by key, or rung while a call placed
    // from the page is connected (the second call's End and accept).
    enum class Incoming { none, accepted, declined, duringCall } incoming = Incoming::none;
    // The page starts with the keyboard on its body, not in its first
    // field (an edit read before it is changed).
    bool startsOnBody = false;
};
const std::vector<CheckRoute>& checkRoutes();
// Rows of the table that are no page of their own.
const QStringList& routesWithoutAPage();
// The far end of the account's calls without media (the call cases' media
// engine is the tests' own): it answers every offer, offers the calls it
// places to the client, and gathers nothing.
fake::CallFarEndFactory checkFarEnds();

} // namespace velquin::testing
