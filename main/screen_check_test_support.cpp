#include "main/screen_check_test_support.h"

#include "core/auth/auth_service.h"
#include "core/i18n/locale_provider.h"
#include "core/jobs/job_template.h"
#include "core/models/server_contact.h"
#include "core/providers/provider_container.h"
#include "features/auth/device_challenge_args.h"
#include "features/jobs/edit_job_template_screen.h"
#include "features/settings/settings_home_rules.h"
#include "tools/testing/test_support.h"
#include "tools/testing/totp.h"

#include <QCoreApplication>
#include <QDateTime>

#include <ctime>

namespace velquin::testing {

// Gives a state a fixed lowercase name. The switch has no default, so a compiler that checks enum
// switches can point out a state added without a name; a value outside the enum falls through to
// "?".
const char* screenStateName(ScreenState state) {
    switch (state) {
    case ScreenState::loaded:
        return "loaded";
    case ScreenState::empty:
        return "empty";
    case ScreenState::loading:
        return "loading";
    case ScreenState::failed:
        return "failed";
    case ScreenState::timedOut:
        return "timed_out";
    }
    return "?";
}

// Uses VELQUIN_SOURCE_DIR when it holds text; unset and set-but-empty count the same. Otherwise it
// climbs three levels from the executable's directory: a binary in /src/build/main/tests gives
// /src/build/main/tests/../../.., which is /src. The path is not normalised, so the dots stay in
// the result. The fallback needs the QCoreApplication to exist already.
std::string checkoutDir() {
    const QString given = qEnvironmentVariable("VELQUIN_SOURCE_DIR");
    return (given.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../../..") : given)
        .toStdString();
}

// The password has to match the one turnOnSecondFactor signs in with and the one the
// mfa_verify_from_login row types at the login page. Change all three together, or those sign-ins
// no longer fit the account.
fake::StandInAccount::Options checkAccountOptions() {
    fake::StandInAccount::Options options;
    options.contacts = 300;
    options.tickMs = 0;
    options.password = "pw";
    return options;
}

// Sets the service up for one state. Broad rules go in first and the exceptions after the switch,
// because a later rule overrides an earlier one; in the other order the catch-all would swallow
// sign-in, token refresh and the profile, and no session could stand while the screen is being
// watched.
void playState(fake::ServiceControl& control, ScreenState state) {
    // Rules left from an earlier state would otherwise still apply, above all for loaded, which
    // adds none of its own.
    control.clear();
    switch (state) {
    // Returns rather than breaks: with no catch-all rule in place there is nothing to make
    // exceptions from.
    case ScreenState::loaded:
        return;
    case ScreenState::empty:
        // Covers GET alone, so a request that changes something is not touched by this rule.
        control.empty("GET", "/*");
        break;
    // Both states get the same rule, so nothing here tells them apart; the difference has to come
    // from how long the caller waits.
    case ScreenState::loading:
    case ScreenState::timedOut:
        // Held until the case ends, then refused: no route runs for a request
        // whose client gave up while the account goes.
        control.answer("*", "/*", {.status = 503, .hold = true});
        break;
    case ScreenState::failed:
        control.answer(
            "*", "/*",
            {.status = 500, .body = {{"error", "Internal server error"}, {"code", "internal_error"}}});
        break;
    }
    // The latest rule wins: these answer as the account does.
    for (const char* path : {"/me/profile", "/auth/signin/*", "/auth/refresh/*"})
        control.answer("*", path, {});
}

// Makes changes fail while GET requests keep their usual answers, so a page can load and then have
// its save refused. Sign-in gets no exception here, unlike in playState: one sent with any of the
// four methods is answered with 500, so the session has to exist before this is called.
void failChanges(fake::ServiceControl& control) {
    control.clear();
    // One rule per method, since a single "*" rule would take in GET as well.
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        control.answer(
            method, "/*",
            {.status = 500, .body = {{"error", "Internal server error"}, {"code", "internal_error"}}});
    control.answer("*", "/auth/refresh/*", {});
}

// Counts over every method and path, so a held POST counts as well as a held GET. The loading and
// timedOut rules of playState are the ones here that hold requests.
int heldReads(const fake::ServiceControl& control) {
    return control.held("*", "/*");
}

// Gathers texts that come from data and not from the app's own wording. Sample texts are stored
// trimmed, so a text looked up in the set has to be trimmed the same way to be found. Being a set,
// it keeps a text that occurs twice only once.
QSet<QString> accountTexts(const fake::StandInAccount& account) {
    QSet<QString> out;
    for (const std::string& text : account.sampleTexts())
        out.insert(QString::fromStdString(text).trimmed());
    // The language list names each language in itself ("English" in French
    // too), and in English beside it.
    for (const AppLocale& locale : appLocales()) {
        out.insert(nativeLanguageName(locale.languageTag()));
        // A locale without an English name adds just its native one. Where both names are the
        // same, as they would be for English, the set holds one entry.
        if (const std::optional<QString> english = englishLanguageName(locale.languageTag()))
            out.insert(*english);
    }
    return out;
}

// The list is a function-local static, built on the first call, so the returned reference stays
// good for later calls.
const QStringList& routesWithoutAPage() {
    // Both only redirect.
    static const QStringList rows = {QStringLiteral("/permissions"), QStringLiteral("/mcp-servers")};
    return rows;
}

// Hands out a factory for far ends that take part in call setup without any network. Each call of
// the factory makes a new object, and the caller owns it. The objects hold no state, so they can't
// influence one another.
fake::CallFarEndFactory checkFarEnds() {
    struct Answering final : fake::CallFarEnd {
        // Gives the same minimal session description whatever the offer says. It has no media
        // lines, so it describes a session in which no audio or video is set up, and its address
        // is from a range reserved for documentation.
        std::string answer(const std::string&) override {
            return "v=0\r\no=- 2 2 IN IP4 192.0.2.1\r\ns=-\r\nt=0 0\r\n";
        }
        // Candidates from the client are dropped and none are offered back, so there is no network
        // path to try between the two sides.
        void addCandidate(unsigned, const std::string&) override {}
        std::vector<Candidate> candidates() override { return {}; }
        // Same shape as the answer, but the o= line carries session id 3 in place of 2, which
        // keeps the two descriptions distinct.
        std::string offer() override { return "v=0\r\no=- 3 2 IN IP4 192.0.2.1\r\ns=-\r\nt=0 0\r\n"; }
        void acceptAnswer(const std::string&) override {}
    };
    return [] { return std::make_unique<Answering>(); };
}

namespace {

// Records the page to start from and the steps to press there. The route, location and way of
// opening stay as the row gave them. The row is taken by value and moved through, so the helpers
// can be nested, as sheetFrom does with this one.
CheckRoute reachedFrom(CheckRoute route, QString from, QStringList opener) {
    route.from = std::move(from);
    route.opener = std::move(opener);
    return route;
}

// A sheet or dialog the last step opens over `from`.
CheckRoute sheetFrom(CheckRoute route, QString from, QStringList opener, QString name) {
    // The moved-from row is assigned again right here, so the lines below work on a whole object.
    route = reachedFrom(std::move(route), std::move(from), std::move(opener));
    route.sheet = true;
    // A sheet shares its route with the page beneath it, so the route alone can't identify the row
    // and it needs a name.
    route.name = std::move(name);
    return route;
}

// Two-factor turned on as the security settings turn it on, then signed
// out: the next sign-in asks for the code.
void turnOnSecondFactor(fake::StandInAccount&, ProviderContainer& container, const QDateTime&) {
    // Goes through the app's own service and not through the account's data, so the client and the
    // account both see the real sequence. The steps depend on each other: setup runs within the
    // session, the code is made from the secret that setup returns, and logging out has to come
    // last so that the row can begin at the login page.
    const std::shared_ptr<AuthService> auth = container.read(authServiceProvider);
    run(auth->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
    const MFASetupResponse setup = run(auth->mfaSetup());
    // The code depends on the time as well as the secret, so it is worked out just before it is
    // sent. It uses the wall clock and not the time passed to this function, which is ignored.
    run(auth->mfaVerifySetup(
        QString::fromStdString(totp::codeAt(setup.secret.toStdString(), std::time(nullptr)))));
    run(auth->logout());
}

// The clinic's rented number after its release came due: kept for a while
// to be restored, its slot already given to the plan's other numbers.
void retainRentedNumber(fake::StandInAccount& account, ProviderContainer&, const QDateTime& now) {
    // The lambda captures the time by value and edits the account's data in place.
    account.change([now](Json& db) {
        Json& numbers = db["numbers"];
        for (Json& n : numbers["registered_numbers"]) {
            // A number without the flag counts as not purchased, so numbers that are not rented
            // are left alone. If none is purchased, the loop changes nothing and only the limit
            // below is set.
            if (!n.value("is_purchased_did", false))
                continue;
            // Replaces any retention entry already there. The two times straddle the present so
            // the number is past its cover but can still be restored: with now on the 10th, cover
            // ended on the 9th and the restore period runs to the 23rd. Moving restore_by before
            // now would contradict can_restore.
            n["rental_retention"] = {
                {"state", "reserved"},
                {"generation", "0190f3a2-7c4e-7d21-9a3b-5c6d7e8f9a0b"},
                {"can_restore", true},
                {"coverage_ends_at", now.addDays(-1).toString(Qt::ISODate).toStdString()},
                {"restore_by", now.addDays(13).toString(Qt::ISODate).toStdString()}};
        }
        // Set once for the whole account, outside the loop, whether or not a number was marked.
        numbers["did_limit"] = 1;
    });
}

// Adds things to select once the page is open. Unlike reachedFrom it sets neither a start page nor
// opening steps, so the row is opened by its location.
CheckRoute openedOnPage(CheckRoute route, QStringList select) {
    route.select = std::move(select);
    return route;
}

// The call window at one stage of a call placed from Phone's keypad, or,
// for the AI's own view, from the AI assistant's workflow page.
CheckRoute callFrom(CheckRoute::Call stage, QString name) {
    // Only the aiView stage starts from the assistant's page. In the other rows the second field
    // is the location of the page itself; here it is the page the call is placed from, while the
    // route stays "/call" for every stage. That makes the name the means of telling the call rows
    // apart.
    const bool ai = stage == CheckRoute::Call::aiView;
    CheckRoute route{QStringLiteral("/call"),
                     ai ? QStringLiteral("/build/ai_assistant") : QStringLiteral("/phone"),
                     CheckRoute::Open::go};
    route.call = stage;
    route.name = std::move(name);
    return route;
}

// A call the account rings the client with while Phone stands, the
// keyboard on its keypad; during a call placed from that keypad for the
// second call's banner.
CheckRoute incomingOn(CheckRoute::Incoming how, QString name) {
    // Builds on callFrom, so the row starts from Phone in either case. duringCall needs a call
    // already connected for the second one to interrupt; accepted and declined use the ringing
    // stage. For example, duringCall gives a row with call set to connected and incoming set to
    // duringCall.
    CheckRoute route = callFrom(how == CheckRoute::Incoming::duringCall ? CheckRoute::Call::connected
                                                                        : CheckRoute::Call::ringing,
                                std::move(name));
    route.incoming = how;
    return route;
}

// Marks the row as one where the keyboard begins on the page's body and not in a field.
CheckRoute startingOnBody(CheckRoute route) {
    route.startsOnBody = true;
    return route;
}

} // namespace

// Each row gives the route pattern, a concrete location that fits it, and how to open it, then
// optionally a function that makes the page's argument. Patterns repeat, as "/build/:capability"
// does for sms, ai_assistant and meeting_recorder, so a pattern is no unique key. Order matters
// too: the looks a row gets depend on its place, so new rows belong at the end, where they don't
// shift the ones before them.
const std::vector<CheckRoute>& checkRoutes() {
    using Open = CheckRoute::Open;
    // Wraps a fixed text as a page argument. The inner lambda keeps only the pointer and lives as
    // long as the static table, so pass string literals and not a buffer that goes away. The text
    // is read as Latin-1.
    auto text = [](const char* t) {
        return [t](const fake::StandInAccount&) { return QVariant(QString::fromLatin1(t)); };
    };
    // Built on the first call and kept. Values that depend on the clock or the account therefore
    // sit inside lambdas; computed directly in a row they would freeze at that moment.
    static const std::vector<CheckRoute> rows = {
        {QStringLiteral("/splash"), QStringLiteral("/splash"), Open::signedOut},
        {QStringLiteral("/login"), QStringLiteral("/login"), Open::signedOut},
        {QStringLiteral("/signup"), QStringLiteral("/signup"), Open::signedOut},
        {QStringLiteral("/verify"), QStringLiteral("/verify"), Open::signedOut, text("ada@example.com")},
        {QStringLiteral("/forgot-password"), QStringLiteral("/forgot-password"), Open::signedOut},
        {QStringLiteral("/reset-password"), QStringLiteral("/reset-password"), Open::signedOut,
         text("ada@example.com")},
        {QStringLiteral("/device-challenge"), QStringLiteral("/device-challenge"), Open::signedOut,
         [](const fake::StandInAccount&) {
             // The active count equals the limit, 2 of 2, so the account has no room for another
             // device, which is the situation the challenge is about. The page gets the struct
             // itself inside the QVariant, so it has to be taken out as the same type.
             DeviceChallengeArgs args;
             args.challenge.challengeToken = QStringLiteral("challenge-1");
             args.challenge.userId = QStringLiteral("u1");
             args.challenge.emailHint = QStringLiteral("a***@example.com");
             args.challenge.deviceLimit = 2;
             args.challenge.activeCount = 2;
             args.email = QStringLiteral("ada@example.com");
             return QVariant::fromValue(args);
         }},
        {QStringLiteral("/mfa-verify"), QStringLiteral("/mfa-verify"), Open::signedOut,
         [](const fake::StandInAccount&) {
             // This page takes a map with string keys, not a struct as the device challenge does,
             // so a misspelt key would compile without complaint.
             return QVariant(QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("mfa-1")},
                                         {QStringLiteral("has_passkey"), false}});
         }},
        {QStringLiteral("/onboarding/outcomes"), QStringLiteral("/onboarding/outcomes?edit=1"), Open::push},
        {QStringLiteral("/onboarding/start"), QStringLiteral("/onboarding/start?capability=ai_receptionist"),
         Open::push},
        {QStringLiteral("/onboarding/notifications"), QStringLiteral("/onboarding/notifications"),
         Open::push},
        {QStringLiteral("/onboarding/voicemail"), QStringLiteral("/onboarding/voicemail"), Open::push},
        {QStringLiteral("/onboarding/voice-recognition"), QStringLiteral("/onboarding/voice-recognition"),
         Open::push},
        {QStringLiteral("/legal/consent"), QStringLiteral("/legal/consent"), Open::push},
        {QStringLiteral("/legal/recording-responsibility"), QStringLiteral("/legal/recording-responsibility"),
         Open::push},
        {QStringLiteral("/legal/job-calling"), QStringLiteral("/legal/job-calling"), Open::push},
        {QStringLiteral("/legal/biometric-consent"), QStringLiteral("/legal/biometric-consent"), Open::push},
        reachedFrom({QStringLiteral("/legal/data-export"), QStringLiteral("/legal/data-export"), Open::push},
                    QStringLiteral("/settings"), {QStringLiteral("#settings.dataExport")}),
        {QStringLiteral("/legal/manage-consents"), QStringLiteral("/legal/manage-consents"), Open::push},
        {QStringLiteral("/settings/blocked-numbers"), QStringLiteral("/settings/blocked-numbers"),
         Open::push},
        {QStringLiteral("/settings"), QStringLiteral("/settings"), Open::push},
        // Opened as the sign-in opens it, with the day the deletion is due.
        {QStringLiteral("/account-deletion"), QStringLiteral("/account-deletion"), Open::push,
         [](const fake::StandInAccount&) {
             // Worked out when the row is opened, so the deletion stays seven days ahead however
             // long the run has lasted. The time is in UTC, with milliseconds.
             return QVariant(
                 QVariantMap{{QStringLiteral("scheduled_for"),
                              QDateTime::currentDateTimeUtc().addDays(7).toString(Qt::ISODateWithMs)},
                             {QStringLiteral("requested_at"), QString()}});
         }},
        {QStringLiteral("/settings/mfa"), QStringLiteral("/settings/mfa"), Open::push},
        {QStringLiteral("/settings/mfa/setup"), QStringLiteral("/settings/mfa/setup"), Open::push},
        {QStringLiteral("/settings/reminders"), QStringLiteral("/settings/reminders"), Open::push},
        {QStringLiteral("/settings/voicemail"), QStringLiteral("/settings/voicemail"), Open::push},
        {QStringLiteral("/settings/voice-recognition"), QStringLiteral("/settings/voice-recognition"),
         Open::push},
        {QStringLiteral("/settings/recording"), QStringLiteral("/settings/recording"), Open::push},
        {QStringLiteral("/settings/ai-voice"), QStringLiteral("/settings/ai-voice"), Open::push},
        reachedFrom({QStringLiteral("/settings/assistant-tools"), QStringLiteral("/settings/assistant-tools"),
                     Open::push},
                    QStringLiteral("/settings"), {QStringLiteral("#settings-assistant-tools")}),
        {QStringLiteral("/connected-tools"), QStringLiteral("/connected-tools"), Open::push},
        {QStringLiteral("/settings/integrations"), QStringLiteral("/settings/integrations"), Open::push},
        {QStringLiteral("/settings/calendars"), QStringLiteral("/settings/calendars"), Open::push},
        {QStringLiteral("/settings/outlook-calendars"), QStringLiteral("/settings/outlook-calendars"),
         Open::push},
        {QStringLiteral("/settings/change-password"), QStringLiteral("/settings/change-password"),
         Open::push},
        {QStringLiteral("/settings/change-email"), QStringLiteral("/settings/change-email"), Open::push},
        {QStringLiteral("/settings/confirm-email-change"), QStringLiteral("/settings/confirm-email-change"),
         Open::push},
        {QStringLiteral("/settings/passkeys"), QStringLiteral("/settings/passkeys"), Open::push},
        {QStringLiteral("/settings/devices"), QStringLiteral("/settings/devices"), Open::push},
        {QStringLiteral("/settings/developer"), QStringLiteral("/settings/developer"), Open::push},
        {QStringLiteral("/settings/developer/new-key"), QStringLiteral("/settings/developer/new-key"),
         Open::push},
        {QStringLiteral("/settings/security"), QStringLiteral("/settings/security"), Open::push},
        {QStringLiteral("/settings/security/activity"), QStringLiteral("/settings/security/activity"),
         Open::push},
        {QStringLiteral("/settings/billing"), QStringLiteral("/settings/billing"), Open::push},
        {QStringLiteral("/settings/restore"), QStringLiteral("/settings/restore"), Open::push},
        {QStringLiteral("/inbound-agents"), QStringLiteral("/inbound-agents"), Open::push},
        reachedFrom({QStringLiteral("/inbound-agents/recording-optouts"),
                     QStringLiteral("/inbound-agents/recording-optouts"), Open::push},
                    QStringLiteral("/inbound-agents"),
                    {QStringLiteral("#header.more"), QStringLiteral("@inboundAgentsManageRecordingOptOuts")}),
        reachedFrom(
            {QStringLiteral("/inbound-agents/:id"), QStringLiteral("/inbound-agents/rcp-front"), Open::push},
            QStringLiteral("/inbound-agents"), {QStringLiteral("Lovelace Family Clinic")}),
        {QStringLiteral("/inbound-agent-templates"), QStringLiteral("/inbound-agent-templates"), Open::push},
        {QStringLiteral("/mcp-marketplace"), QStringLiteral("/mcp-marketplace"), Open::push},
        {QStringLiteral("/settings/notifications"), QStringLiteral("/settings/notifications"), Open::push},
        {QStringLiteral("/settings/device-notifications"), QStringLiteral("/settings/device-notifications"),
         Open::push},
        {QStringLiteral("/settings/language"), QStringLiteral("/settings/language"), Open::push},
        {QStringLiteral("/settings/about"), QStringLiteral("/settings/about"), Open::push},
        {QStringLiteral("/settings/about/licenses"), QStringLiteral("/settings/about/licenses"), Open::push},
        {QStringLiteral("/profile/select-number"), QStringLiteral("/profile/select-number"), Open::push},
        {QStringLiteral("/profile/select-number/requirements/:country"),
         QStringLiteral("/profile/select-number/requirements/US"), Open::push},
        {QStringLiteral("/contacts/add"), QStringLiteral("/contacts/add"), Open::push},
        // An edit starts on the page: keys scroll it, Tab enters the form.
        startingOnBody({QStringLiteral("/contacts/edit"), QStringLiteral("/contacts/edit"), Open::push,
                        [](const fake::StandInAccount&) {
                            // Fills in just an id, a name and one number. The number is the same
                            // as in the "/sms/:phone" row, where its plus sign is written %2B
                            // because it is part of a path.
                            ServerContact contact;
                            contact.contactId = QStringLiteral("c-mary");
                            contact.displayName = QStringLiteral("Mary Ann Lee");
                            contact.phoneNumbers.push_back(
                                ContactPhoneNumber{QStringLiteral("+14155550123")});
                            // The variant holds its own copy, so the local contact may go out of
                            // scope.
                            return QVariant::fromValue(contact);
                        }}),
        {QStringLiteral("/jobs"), QStringLiteral("/jobs"), Open::push},
        {QStringLiteral("/job/create"), QStringLiteral("/job/create"), Open::push},
        reachedFrom({QStringLiteral("/job/:id"), QStringLiteral("/job/job-multi"), Open::push, {}, true},
                    QStringLiteral("/jobs"), {QStringLiteral("Book a follow-up visit with each client")}),
        // The same page as Outcomes opens it.
        reachedFrom({QStringLiteral("/job/:id"),
                     QStringLiteral("/job/job-multi?from=outcomes"),
                     Open::push,
                     {},
                     true},
                    QStringLiteral("/actions"), {QStringLiteral("Book a follow-up visit with each client")}),
        {QStringLiteral("/job-templates"), QStringLiteral("/job-templates"), Open::push},
        {QStringLiteral("/job-templates/new"), QStringLiteral("/job-templates/new"), Open::push},
        {QStringLiteral("/job-templates/edit/:id"), QStringLiteral("/job-templates/edit/tpl-mine"),
         Open::push,
         [](const fake::StandInAccount& account) {
             // The page edits only a template handed over, as the list hands
             // over one of the account's own.
             for (const Json& t : account.state("job_templates")) {
                 // An entry without an id reads as an empty string and is passed over. The first
                 // match is converted and returned, so the argument follows whatever the account
                 // holds at that time.
                 if (t.value("template_id", "") == "tpl-mine")
                     return QVariant::fromValue(jobs::JobTemplate::fromJson(t));
             }
             // With no matching template the argument is an invalid QVariant, and the page opens
             // with nothing to edit. The id here and the one in the row's location have to agree.
             return QVariant();
         }},
        {QStringLiteral("/sms/:phone"), QStringLiteral("/sms/%2B14155550123"), Open::push, {}, true},
        {QStringLiteral("/conversation/:id"), QStringLiteral("/conversation/conv-ai"), Open::push},
        {QStringLiteral("/actions/edit-categories"), QStringLiteral("/actions/edit-categories"), Open::push},
        {QStringLiteral("/device-management"), QStringLiteral("/device-management"), Open::push},
        {QStringLiteral("/chat"), QStringLiteral("/chat"), Open::push},
        {QStringLiteral("/build"), QStringLiteral("/build"), Open::go},
        {QStringLiteral("/build/:capability"), QStringLiteral("/build/sms"), Open::go},
        {QStringLiteral("/dashboard"), QStringLiteral("/dashboard"), Open::go, {}, true},
        {QStringLiteral("/actions"), QStringLiteral("/actions"), Open::go, {}, true},
        {QStringLiteral("/phone"), QStringLiteral("/phone"), Open::go, {}, true},
        {QStringLiteral("/profile"), QStringLiteral("/profile?tab=1"), Open::go, {}, true},
        {QStringLiteral("/calendar"), QStringLiteral("/calendar"), Open::go},
        // The workflows whose pages the sample account's readiness opens up;
        // last, so that the rows above keep the looks the share gives them.
        {QStringLiteral("/build/:capability"), QStringLiteral("/build/ai_assistant"), Open::go},
        {QStringLiteral("/build/:capability"), QStringLiteral("/build/meeting_recorder"), Open::go},
        // The screens the account's flows lead to, each from what a user
        // presses on the way; last, for the same reason.
        [] {
            // The lambda is called on the spot, since a name can't be given inside the braces of a
            // plain row. The two presses run in order: the workflow is chosen first, then its chat
            // link.
            CheckRoute row = reachedFrom(
                {QStringLiteral("/chat"), QStringLiteral("/chat"), Open::push}, QStringLiteral("/build"),
                {QStringLiteral("#build.workflow.ai_assistant"), QStringLiteral("#build.link.chat")});
            // The "/chat" row further up has the same route and location; the name keeps this one
            // distinct.
            row.name = QStringLiteral("chat_from_build");
            return row;
        }(),
        sheetFrom({QStringLiteral("/profile"), QStringLiteral("/profile?tab=1"), Open::go},
                  QStringLiteral("/profile?tab=1"),
                  {QStringLiteral("#billing.plan.pro.monthly.action.upgrade_now")},
                  QStringLiteral("plan_change")),
        sheetFrom({QStringLiteral("/profile"), QStringLiteral("/profile"), Open::go},
                  QStringLiteral("/profile"), {QStringLiteral("#numbers.row.schedule")},
                  QStringLiteral("number_release")),
        [] {
            // Same page and route as number_release, but pressing the restore action in place of
            // the schedule one.
            CheckRoute row = sheetFrom({QStringLiteral("/profile"), QStringLiteral("/profile"), Open::go},
                                       QStringLiteral("/profile"), {QStringLiteral("#numbers.row.restore")},
                                       QStringLiteral("number_restore"));
            // The restore action concerns a number in retention, so the account has to be changed
            // first; retainRentedNumber puts its purchased numbers in that state.
            row.prepare = retainRentedNumber;
            return row;
        }(),
        reachedFrom({QStringLiteral("/profile/select-number/requirements/:country"),
                     QStringLiteral("/profile/select-number/requirements/DE"), Open::push},
                    QStringLiteral("/profile/select-number"),
                    {QStringLiteral("#numbers.country"), QStringLiteral("#numbers.country.DE"),
                     QStringLiteral("#numbers.docs.action")}),
        [] {
            CheckRoute row = reachedFrom(
                {QStringLiteral("/mfa-verify"), QStringLiteral("/mfa-verify"), Open::signedOut,
                 [](const fake::StandInAccount&) {
                     // The same map as in the direct "/mfa-verify" row, so the page can also be
                     // opened by itself with these values.
                     return QVariant(QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("mfa-1")},
                                                 {QStringLiteral("has_passkey"), false}});
                 }},
                QStringLiteral("/login"),
                {QStringLiteral("#auth.login.email.edit=ada@example.com"),
                 QStringLiteral("#auth.login.password.edit=pw"), QStringLiteral("#auth.login.submit")});
            // Without this the account has no second factor, and the sign-in would not lead to the
            // code page. It ends signed out, as the login page requires.
            row.prepare = turnOnSecondFactor;
            row.name = QStringLiteral("mfa_verify_from_login");
            return row;
        }(),
        // An event of today opened in the calendar's pane.
        openedOnPage({QStringLiteral("/calendar"), QStringLiteral("/calendar"), Open::go},
                     {QStringLiteral("Supplier call")}),
        // The two-factor page just set up: back from the codes the user saved.
        reachedFrom(
            {QStringLiteral("/settings/mfa"), QStringLiteral("/settings/mfa?after=setup"), Open::push},
            QStringLiteral("/settings/mfa"),
            {QStringLiteral("#mfa.setup"), QStringLiteral("#mfaSetup.copyKey"),
             QStringLiteral("#mfaSetup.next"), QStringLiteral("totp:#mfaSetup.code"),
             QStringLiteral("#mfaSetup.verify"), QStringLiteral("#mfaSetup.saved")}),
        // The call window, last for the same reason.
        callFrom(CheckRoute::Call::ringing, QStringLiteral("call_ringing")),
        callFrom(CheckRoute::Call::connected, QStringLiteral("call_connected")),
        callFrom(CheckRoute::Call::aiJoined, QStringLiteral("call_ai_joined")),
        callFrom(CheckRoute::Call::aiView, QStringLiteral("call_ai_view")),
        callFrom(CheckRoute::Call::ended, QStringLiteral("call_ended")),
        incomingOn(CheckRoute::Incoming::accepted, QStringLiteral("call_incoming_accepted")),
        incomingOn(CheckRoute::Incoming::declined, QStringLiteral("call_incoming_declined")),
        incomingOn(CheckRoute::Incoming::duringCall, QStringLiteral("call_incoming_end_and_accept")),
    };
    // The reference is to the static table, so callers may keep it or pointers to its rows; the
    // table is const and doesn't change after it is built.
    return rows;
}

} // namespace velquin::testing
