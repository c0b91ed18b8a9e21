/*
 * Keeps one process-wide table of the app's routes and answers lookups against it. matchRoute
 * walks the rows from the top and returns row indexes plus decoded parameters; the row's redirect
 * and builder are then read through routeTable(). Redirects are plain functions of RouteState that
 * return a new location, or nullopt to stay. Row positions matter twice: they decide which of two
 * fitting patterns wins, and match chains and binding snapshots refer to rows by index. Builders
 * start out empty and are filled in by pattern, while the number and order of rows stay fixed.
 */
#include "core/router/route_table.h"

#include "core/models/velquin_capability.h"
#include "core/router/route_extra_codec.h"

#include <QStringList>
#include <QUrl>

#include <cmath>

namespace velquin {

namespace {

constexpr int kBuildIndex = 71;

// Compares the exact stored type, so a QByteArray or a number is refused even though QVariant
// could convert it to text. An empty QString still counts as text, because only the type is looked
// at.
bool isText(const QVariant& extra) {
    return extra.metaType().id() == QMetaType::QString;
}

// Shares its reader with the codec header, so the guard on "/mfa-verify" accepts exactly those
// extras that mfaRouteExtra can turn into a value. A map whose challenge_token is the number 1,
// for instance, gives no value and is turned away.
bool hasMfaExtra(const QVariant& extra) {
    return mfaRouteExtra(extra).has_value();
}

// Screens register their extra types with Q_DECLARE_METATYPE under these names.
std::function<bool(const QVariant&)> isOfType(const char* typeName) {
    // The lambda keeps the bare pointer and not a copy of the characters, so typeName must outlive
    // the table. The string literals passed below do, as they live as long as the program.
    return [typeName](const QVariant& extra) {
        // Matching by name spares this code the headers that define the extra types. The price is
        // that the text must equal the registered name in full, namespace included:
        // "ServerContact" would not match "velquin::ServerContact", and the compiler cannot notice
        // such a slip or a renamed type.
        return extra.isValid() && qstrcmp(extra.metaType().name(), typeName) == 0;
    };
}

// For rows that exist only to forward an old or alternative location. The captured QString is a
// copy, so the argument may be a temporary. The targets used below, "/onboarding/outcomes" and
// "/settings/integrations", have no redirect of their own in the table, so forwarding ends after
// one step.
RouteRedirect fixedRedirect(const QString& location) {
    return [location](const RouteState&) { return std::optional<QString>(location); };
}

// Lets the start page open only with a capability that the model knows. "/onboarding/start"
// without the query item, and "/onboarding/start?capability=" followed by an unknown id, both go
// back to the outcome choice.
std::optional<QString> onboardingStartRedirect(const RouteState& state) {
    const auto capability = state.queryValue(QStringLiteral("capability"));
    // The order of the two tests matters: the optional is dereferenced only once it is known to
    // hold a value. An item that is present but empty gets past the first test and is left to
    // fromId to judge.
    if (!capability || !velquin_capability::fromId(*capability)) {
        return QStringLiteral("/onboarding/outcomes");
    }
    return std::nullopt;
}

// Wide windows show the conversation inside the Phone destination.
std::optional<QString> smsRedirect(const RouteState& state) {
    // NaN needs its own test because any comparison with it is false, so "NaN < 600" would fall
    // through to the redirect with no window to show it in. The limit itself counts as wide: 599
    // stays on the conversation page, 600 moves to the Phone destination. The default width of 0
    // stays as well.
    if (std::isnan(state.windowWidth) || state.windowWidth < 600) {
        return std::nullopt;
    }
    const QString phone = state.pathParameter(QStringLiteral("phone"));
    // The path parameter arrives decoded, so it has to be encoded again before it goes into a
    // query. "+4915" becomes "/phone?sms=%2B4915"; left raw, a character such as "&" or "#" would
    // cut the value short.
    return QStringLiteral("/phone?sms=") + QString::fromUtf8(QUrl::toPercentEncoding(phone));
}

// Gives one capability a different home: "/build/live_call_notes" turns into
// "/build/calling?notes=1". The value is exactly "1" because RouteState::queryFlag accepts nothing
// else as true. The target matches this same row again, but now with "calling" as the capability,
// so the second pass returns nullopt and there is no loop.
std::optional<QString> liveNotesRedirect(const RouteState& state) {
    if (state.pathParameter(QStringLiteral("capability")) == QLatin1String("live_call_notes")) {
        return QStringLiteral("/build/calling?notes=1");
    }
    return std::nullopt;
}

// Sole owner of the rows; the functions below reach them through here or through routeTable(). The
// static is built on the first call, which also avoids any dependence on the initialisation order
// of other globals. Callers may change a row's builder or redirect but must not add, remove or
// reorder rows, since indexes held in matches, parent links and snapshots would then point at
// other routes.
std::vector<RouteDefinition>& mutableTable() {
    // Where a fixed segment and a parameter could take the same path, the fixed row has to come
    // first. "/inbound-agents/recording-optouts" stands above "/inbound-agents/:id", and
    // "/job/create" above "/job/:id"; swapped, the fixed pages could not be reached and "create"
    // would be taken for a job id. Rows with different segment counts never compete, so their
    // relative order is free. A new row also shifts the index of all rows after it, which matters
    // to parent values.
    static std::vector<RouteDefinition> table{
        {QStringLiteral("/call"),
         QStringLiteral(""),
         RouteShell::none,
         PageKind::transparentCall,
         {},
         {},
         -1},
        {QStringLiteral("/splash"),
         QStringLiteral("SplashScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/login"),
         QStringLiteral("LoginScreen"),
         RouteShell::auth,
         PageKind::signIn,
         {},
         {},
         -1},
        {QStringLiteral("/signup"),
         QStringLiteral("SignupScreen"),
         RouteShell::auth,
         PageKind::signIn,
         {},
         {},
         -1},
        {QStringLiteral("/verify"),
         QStringLiteral("VerificationScreen"),
         RouteShell::auth,
         PageKind::signIn,
         redirectWithoutExtra(isText, QStringLiteral("/splash")),
         {},
         -1},
        {QStringLiteral("/forgot-password"),
         QStringLiteral("ForgotPasswordScreen"),
         RouteShell::auth,
         PageKind::signIn,
         {},
         {},
         -1},
        {QStringLiteral("/reset-password"),
         QStringLiteral("ResetPasswordScreen"),
         RouteShell::auth,
         PageKind::signIn,
         redirectWithoutExtra(isText, QStringLiteral("/forgot-password")),
         {},
         -1},
        {QStringLiteral("/device-challenge"),
         QStringLiteral("DeviceChallengeScreen"),
         RouteShell::auth,
         PageKind::signIn,
         redirectWithoutExtra(isOfType("velquin::DeviceChallengeArgs"), QStringLiteral("/splash")),
         {},
         -1},
        {QStringLiteral("/mfa-verify"),
         QStringLiteral("MFAVerificationScreen"),
         RouteShell::auth,
         PageKind::signIn,
         redirectWithoutExtra(hasMfaExtra, QStringLiteral("/splash")),
         {},
         -1},
        {QStringLiteral("/permissions"),
         QStringLiteral(""),
         RouteShell::none,
         PageKind::standard,
         fixedRedirect(QStringLiteral("/onboarding/outcomes")),
         {},
         -1},
        {QStringLiteral("/onboarding/outcomes"),
         QStringLiteral("FirstRunOutcomeScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/onboarding/start"),
         QStringLiteral("FirstRunStartScreen"),
         RouteShell::none,
         PageKind::standard,
         onboardingStartRedirect,
         {},
         -1},
        {QStringLiteral("/onboarding/notifications"),
         QStringLiteral("NotificationsPermissionScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/onboarding/voicemail"),
         QStringLiteral("VoicemailOnboardingScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/onboarding/voice-recognition"),
         QStringLiteral("VoiceRecognitionOnboardingScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/legal/consent"),
         QStringLiteral("LegalConsentScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/legal/recording-responsibility"),
         QStringLiteral("RecordingResponsibilityScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/legal/job-calling"),
         QStringLiteral("JobCallingConsentScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/legal/biometric-consent"),
         QStringLiteral("BiometricConsentScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/legal/data-export"),
         QStringLiteral("DataExportScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/legal/manage-consents"),
         QStringLiteral("ManageConsentsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/blocked-numbers"),
         QStringLiteral("BlockedNumbersScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings"),
         QStringLiteral("SettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/account-deletion"),
         QStringLiteral("AccountDeletionScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/mfa"),
         QStringLiteral("MFASettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/mfa/setup"),
         QStringLiteral("MFASetupScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/reminders"),
         QStringLiteral("RemindersScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/voicemail"),
         QStringLiteral("VoicemailSettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/voice-recognition"),
         QStringLiteral("VoiceRecognitionSettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/recording"),
         QStringLiteral("RecordingSettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/ai-voice"),
         QStringLiteral("AIVoiceSettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/assistant-tools"),
         QStringLiteral("AssistantConnectedToolsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        // The tool choice of an owner that keeps it in its own form; the
        // owner hands the picker's parameters over as the extra.
        {QStringLiteral("/connected-tools"),
         QStringLiteral("ConnectedToolsPickerScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/integrations"),
         QStringLiteral("IntegrationsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/calendars"),
         QStringLiteral("CalendarSelectionScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/outlook-calendars"),
         QStringLiteral("OutlookCalendarSelectionScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/change-password"),
         QStringLiteral("ChangePasswordScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/change-email"),
         QStringLiteral("ChangeEmailScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/confirm-email-change"),
         QStringLiteral("ConfirmEmailChangeScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/passkeys"),
         QStringLiteral("PasskeysScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/devices"),
         QStringLiteral("DevicesScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/developer"),
         QStringLiteral("DeveloperScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/developer/new-key"),
         QStringLiteral("NewAPIKeyScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/security"),
         QStringLiteral("SecurityHubScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/security/activity"),
         QStringLiteral("SecurityActivityScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/billing"),
         QStringLiteral("BillingScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/restore"),
         QStringLiteral("RestoreAccountScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/inbound-agents"),
         QStringLiteral("InboundAgentsListScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/inbound-agents/recording-optouts"),
         QStringLiteral("RecordingOptOutsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/inbound-agents/:id"),
         QStringLiteral("InboundAgentDetailScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/inbound-agent-templates"),
         QStringLiteral("InboundAgentTemplatesScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/mcp-servers"),
         QStringLiteral(""),
         RouteShell::none,
         PageKind::standard,
         fixedRedirect(QStringLiteral("/settings/integrations")),
         {},
         -1},
        {QStringLiteral("/mcp-marketplace"),
         QStringLiteral("MCPMarketplaceScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/notifications"),
         QStringLiteral("NotificationSettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/device-notifications"),
         QStringLiteral("DeviceNotificationSettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/language"),
         QStringLiteral("LanguageSettingsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/about"),
         QStringLiteral("AboutScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/settings/about/licenses"),
         QStringLiteral("LicensesScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/profile/select-number"),
         QStringLiteral("SelectNumberScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/profile/select-number/requirements/:country"),
         QStringLiteral("NumberRequirementsScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/contacts/add"),
         QStringLiteral("AddContactScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/contacts/edit"),
         QStringLiteral("AddContactScreen"),
         RouteShell::none,
         PageKind::standard,
         redirectWithoutExtra(isOfType("velquin::ServerContact"), QStringLiteral("/phone")),
         {},
         -1},
        {QStringLiteral("/jobs"),
         QStringLiteral("JobsHomeScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/job/create"),
         QStringLiteral("CreateJobScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/job/:id"),
         QStringLiteral("JobDetailScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/job-templates"),
         QStringLiteral("JobTemplatesScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/job-templates/new"),
         QStringLiteral("EditJobTemplateScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/job-templates/edit/:id"),
         QStringLiteral("EditJobTemplateScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/sms/:phone"),
         QStringLiteral("SmsConversationScreen"),
         RouteShell::none,
         PageKind::standard,
         smsRedirect,
         {},
         -1},
        {QStringLiteral("/conversation/:id"),
         QStringLiteral("ConversationDetailScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/actions/edit-categories"),
         QStringLiteral("EditCategoriesScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/device-management"),
         QStringLiteral("DeviceManagementScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/chat"),
         QStringLiteral("AiChatScreen"),
         RouteShell::none,
         PageKind::standard,
         {},
         {},
         -1},
        {QStringLiteral("/build"),
         QStringLiteral("AdaptiveScaffold"),
         RouteShell::scaffold,
         PageKind::destination,
         {},
         {},
         -1},
        {QStringLiteral("/build/:capability"),
         QStringLiteral("AdaptiveScaffold"),
         RouteShell::scaffold,
         PageKind::destination,
         liveNotesRedirect,
         {},
         kBuildIndex},
        {QStringLiteral("/dashboard"),
         QStringLiteral("AdaptiveScaffold"),
         RouteShell::scaffold,
         PageKind::destination,
         {},
         {},
         -1},
        {QStringLiteral("/actions"),
         QStringLiteral("AdaptiveScaffold"),
         RouteShell::scaffold,
         PageKind::destination,
         {},
         {},
         -1},
        {QStringLiteral("/phone"),
         QStringLiteral("AdaptiveScaffold"),
         RouteShell::scaffold,
         PageKind::destination,
         {},
         {},
         -1},
        {QStringLiteral("/profile"),
         QStringLiteral("AdaptiveScaffold"),
         RouteShell::scaffold,
         PageKind::destination,
         {},
         {},
         -1},
        {QStringLiteral("/calendar"),
         QStringLiteral("AdaptiveScaffold"),
         RouteShell::scaffold,
         PageKind::destination,
         {},
         {},
         -1},
    };
    return table;
}

// Used for patterns and for real paths alike, so both are cut by the same rule. Empty parts are
// dropped, which makes "/job/a1/" and "//job/a1" equal to "/job/a1", and a bare "/" yields no
// segments and matches no row. A query must be removed beforehand, or it would stick to the last
// segment.
QStringList segmentsOf(const QString& path) {
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts;
}

} // namespace

std::optional<QString> RouteState::queryValue(const QString& name) const {
    // queryItemValue returns an empty string both for a missing item and for an empty one. Asking
    // for presence first keeps them apart: "?capability=" gives an empty string, no item at all
    // gives nullopt.
    if (!query.hasQueryItem(name)) {
        return std::nullopt;
    }
    // Percent escapes are resolved here, so callers compare and store plain text. If the name
    // occurs more than once, the first occurrence is the one returned.
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// Reads the text from the live table through the last index of the chain, which is the matched row
// itself; the indexes before it are its ancestors. A default-made match has an empty chain and
// gives an empty string instead of reading out of range.
QString RouteMatch::pattern() const {
    if (chain.empty()) {
        return {};
    }
    return routeTable()[static_cast<size_t>(chain.back())].pattern;
}

// Hands out a read-only view of the same vector and not a copy, so a reference kept by a caller
// sees builders and redirects that are bound later.
const std::vector<RouteDefinition>& routeTable() {
    return mutableTable();
}

// The pattern is compared as written in the table, not matched like a path: "/inbound-agents/:id"
// finds its row, "/inbound-agents/a1" does not. Rows that name the same screen are still separate,
// so "/job-templates/new" and "/job-templates/edit/:id" each need a call. Binding again replaces
// the earlier builder, and an empty function takes it away.
bool bindRouteBuilder(const QString& pattern, RouteBuilder builder) {
    for (RouteDefinition& route : mutableTable()) {
        if (route.pattern == pattern) {
            route.builder = std::move(builder);
            return true;
        }
    }
    return false;
}

RouteRedirect replaceRouteRedirectForTests(const QString& pattern, RouteRedirect redirect) {
    for (RouteDefinition& route : mutableTable()) {
        if (route.pattern == pattern) {
            // After the swap the parameter holds the old redirect, which is what gets returned;
            // passing that value back in undoes the change.
            std::swap(route.redirect, redirect);
            return redirect;
        }
    }
    // An empty function comes back for an unknown pattern, and equally for a known route that had
    // no redirect, so the result alone does not tell the two apart.
    return {};
}

// Copies the functions row by row into two parallel lists, so entry i of both belongs to row i of
// the table. The copies are independent of the table, and later binds leave the snapshot as it
// was.
RouteBindings routeBindingsForTests() {
    RouteBindings bindings;
    for (const RouteDefinition& route : mutableTable()) {
        bindings.builders.push_back(route.builder);
        bindings.redirects.push_back(route.redirect);
    }
    return bindings;
}

// Takes the snapshot by value and moves the functions out of it, so one snapshot object serves
// several restores only if the caller passes copies. Rows that had no builder or redirect when it
// was taken get an empty function back, which is what removes a test's bindings.
void restoreRouteBindingsForTests(RouteBindings bindings) {
    std::vector<RouteDefinition>& table = mutableTable();
    // The bound looks at the builders alone, so redirects must be at least as long, as it is in a
    // snapshot from routeBindingsForTests. Rows beyond the end of a shorter snapshot keep what
    // they have.
    for (size_t i = 0; i < table.size() && i < bindings.builders.size(); ++i) {
        table[i].builder = std::move(bindings.builders[i]);
        table[i].redirect = std::move(bindings.redirects[i]);
    }
}

// Expects the percent-encoded path without its query. Splitting comes before decoding, so an
// encoded slash stays inside its segment: "/job/a%2Fb" has two segments and gives the id "a/b",
// whereas "/job/a/b" has three and matches nothing.
std::optional<RouteMatch> matchRoute(const QString& path) {
    const QStringList actual = segmentsOf(path);
    const auto& table = routeTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const QStringList wanted = segmentsOf(table[i].pattern);
        // A pattern has to cover the whole path, there is no prefix match. It also makes it valid
        // to index both lists with the same s below.
        if (wanted.size() != actual.size()) {
            continue;
        }
        // Started anew for each row, so parameters captured by a row that fails on a later segment
        // cannot leak into the result of another.
        RouteMatch match;
        bool ok = true;
        for (qsizetype s = 0; s < wanted.size() && ok; ++s) {
            // Fixed segments are compared in decoded form too, and with regard to case. An escaped
            // letter in a fixed part therefore still matches, but "/Job/create" does not.
            const QString decoded = QUrl::fromPercentEncoding(actual[s].toUtf8());
            if (wanted[s].startsWith(QLatin1Char(':'))) {
                // mid(1) strips the colon, so the key is "id" for ":id". With "/sms/%2B4915112345"
                // the entry becomes phone = "+4915112345". A name used twice in one pattern would
                // keep only its last value.
                match.pathParameters.insert(wanted[s].mid(1), decoded);
            } else {
                ok = wanted[s] == decoded;
            }
        }
        if (!ok) {
            continue;
        }
        // Climbs from the matched row along the parent links until it meets -1. Putting each index
        // in front of the earlier ones leaves the outermost first and the matched row last, where
        // leaf() and pattern() look for it. A row without a parent gives a chain of one. The links
        // must end in -1, as a cycle would never leave this loop.
        for (int at = static_cast<int>(i); at >= 0; at = table[static_cast<size_t>(at)].parent) {
            match.chain.insert(match.chain.begin(), at);
        }
        return match;
    }
    return std::nullopt;
}

// Builds the guard for screens that cannot work without the object handed to them. The test runs
// at each navigation and not when the table is built: "/verify" opened with a text extra stays,
// while the same location opened without one leads to "/splash". hasExtra has to be callable,
// since invoking an empty std::function throws.
RouteRedirect redirectWithoutExtra(std::function<bool(const QVariant&)> hasExtra, const QString& fallback) {
    // The closure owns the predicate and a copy of the fallback, because it lives on in the table
    // long after both arguments are gone.
    return [hasExtra = std::move(hasExtra), fallback](const RouteState& state) -> std::optional<QString> {
        if (hasExtra(state.extra)) {
            return std::nullopt;
        }
        return fallback;
    };
}

// Chooses what the conversation screen receives. The extra is passed on only if it names the same
// conversation as the location, so one left over from another conversation cannot override the id.
// With id "abc", {CallSid: "abc", Title: 1} is returned whole, while {ConversationId: "xyz"} is
// dropped for {ConversationId: "abc"}.
QVariantMap conversationRouteArgument(const QString& id, const QVariant& extra) {
    const int type = extra.metaType().id();
    // Both map forms are let in and brought to QVariantMap. Text, numbers and an invalid extra
    // skip this block and end in the minimal map.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        const QVariantMap map = extra.toMap();
        auto matches = [&](const char* key) {
            const QVariant v = map.value(QLatin1String(key));
            // The type is tested before the text, as toString() would turn the number 5 into "5"
            // and let it pass for the id "5". A missing key gives an invalid variant, which fails
            // the type test as well.
            return v.metaType().id() == QMetaType::QString && v.toString() == id;
        };
        // Either key is enough. A map that matches by CallSid alone is returned unchanged, so the
        // receiver must be ready to find the id under that key with no ConversationId beside it.
        if (matches("ConversationId") || matches("CallSid")) {
            return map;
        }
    }
    return QVariantMap{{QStringLiteral("ConversationId"), id}};
}

} // namespace velquin
