/*
 * Translates between the three account providers and the profile fields, texts and API calls that
 * belong to each. The functions keep no state: the screen passes in the current profile, draws the
 * account and switch rows it gets back, and later hands a row's key to sendIntegrationSetting. The
 * keys are therefore written twice, once where the rows are made and once where they are sent, and
 * the two places must agree.
 */
#include "features/settings/integration_settings.h"

#include "core/api/api_client.h"
#include "l10n/app_localizations.h"

namespace velquin {

// Brings the differently named profile fields into one shape, so the screen can treat the
// providers alike.
IntegrationAccount integrationAccount(IntegrationProvider provider, const BasicProfile& p) {
    IntegrationAccount a;
    switch (provider) {
    case IntegrationProvider::google:
        // The braces fill the fields in their declared order: connected, label, signInInvalid.
        // Reordering the struct would silently swap the two flags.
        a = {p.googleConnected, p.googleEmail, p.googleAuthInvalid};
        break;
    case IntegrationProvider::microsoft:
        a = {p.outlookConnected, p.outlookEmail, p.outlookAuthInvalid};
        break;
    case IntegrationProvider::notion:
        // Notion has a workspace name where the other two have an e-mail address.
        a = {p.notionConnected, p.notionWorkspaceName, p.notionAuthInvalid};
        break;
    }
    // Drops a stale invalid flag: connected false with invalid true becomes false, so the account
    // reads as not connected and not as a lost connection.
    a.signInInvalid = a.connected && a.signInInvalid;
    return a;
}

// Builds the rows afresh from the profile on each call. Rows of one group must be pushed next to
// each other, because the screen compares a row's group with that of the row before it to choose
// the divider.
std::vector<IntegrationSwitch> integrationSwitches(IntegrationProvider provider, const BasicProfile& p,
                                                   const AppLocalizations& t) {
    using S = IntegrationSwitch;
    std::vector<S> rows;
    switch (provider) {
    case IntegrationProvider::google:
        // The closing true marks the calendar import row, after which the screen may place the
        // calendar choice. Rows that leave it out get false.
        rows.push_back({"sync_google_calendar_to_velquin", t.settingsIntegrationsscreenImportGoogleEvents(),
                        std::nullopt, p.syncGoogleCalendarToVelquin, 0, true});
        rows.push_back({"sync_velquin_calendar_to_google",
                        t.settingsIntegrationsscreenPushVelquinEventsToGoogleCale(), std::nullopt,
                        p.syncVelquinCalendarToGoogle, 0});
        // Without this row the send switch still holds group 1, so the groups run 0, 0, 1, 2, 2
        // instead of 0, 0, 1, 1, 2, 2 and the dividers still fall right.
        if (p.gmailReadAvailable) {
            rows.push_back({"gmail_read_enabled", t.settingsIntegrationsscreenReadEmails(),
                            t.settingsIntegrationsscreenAllowAiToReadYourUnreadEmail(), p.gmailReadEnabled,
                            1});
        }
        rows.push_back({"gmail_send_enabled", t.settingsIntegrationsscreenSendEmails(),
                        t.settingsIntegrationsscreenAllowAiToDraftAndSendEmails(), p.gmailSendEnabled, 1});
        rows.push_back({"sync_google_tasks_to_velquin", t.settingsIntegrationsscreenImportGoogleTasks(),
                        std::nullopt, p.syncGoogleTasksToVelquin, 2});
        rows.push_back({"sync_velquin_to_google_tasks",
                        t.settingsIntegrationsscreenExportActionItemsToGoogleTas(), std::nullopt,
                        p.syncVelquinToGoogleTasks, 2});
        break;
    case IntegrationProvider::microsoft:
        rows.push_back({"sync_outlook_calendar_to_velquin", t.settingsIntegrationsscreenImportOutlookEvents(),
                        std::nullopt, p.syncOutlookCalendarToVelquin, 0, true});
        rows.push_back({"sync_velquin_calendar_to_outlook",
                        t.settingsIntegrationsscreenPushVelquinEventsToOutlookCal(), std::nullopt,
                        p.syncVelquinCalendarToOutlook, 0});
        // The sent keys for mail lack the "outlook" that the profile fields carry. A key has
        // meaning only together with its provider.
        rows.push_back({"mail_read_enabled", t.settingsIntegrationsscreenReadEmails(),
                        t.settingsIntegrationsscreenAllowAiToReadYourOutlookEmai(), p.outlookMailReadEnabled,
                        1});
        rows.push_back({"mail_send_enabled", t.settingsIntegrationsscreenSendEmails(),
                        t.settingsIntegrationsscreenAllowAiToDraftAndSendEmails(), p.outlookMailSendEnabled,
                        1});
        rows.push_back({"sync_todo_to_velquin", t.settingsIntegrationsscreenImportMicrosoftToDoTasks(),
                        std::nullopt, p.syncTodoToVelquin, 2});
        rows.push_back({"sync_velquin_to_todo", t.settingsIntegrationsscreenExportActionItemsToToDo(),
                        std::nullopt, p.syncVelquinToTodo, 2});
        // OneNote forms a fourth group, which the other providers do not have.
        rows.push_back({"onenote_save_conversations_enabled",
                        t.settingsIntegrationsscreenSaveConversationsToOnenote(),
                        t.settingsIntegrationsscreenAutomaticallySaveConversatio(),
                        p.onenoteSaveConversationsEnabled, 3});
        rows.push_back({"onenote_read_enabled", t.settingsIntegrationsscreenAiReadOnenoteNotes(),
                        t.settingsIntegrationsscreenAllowAiToSearchAndReadYourOn(), p.onenoteReadEnabled, 3});
        break;
    case IntegrationProvider::notion:
        // Both Notion rows share group 0, so they stand as one block.
        rows.push_back({"save_conversations_enabled", t.settingsIntegrationsscreenSaveConversationsToNotion(),
                        t.settingsIntegrationsscreenAutomaticallySaveConversatio(),
                        p.notionSaveConversationsEnabled, 0});
        rows.push_back({"read_enabled", t.settingsIntegrationsscreenAiReadNotionPages(),
                        t.settingsIntegrationsscreenAllowAiToSearchAndReadYourNo(), p.notionReadEnabled, 0});
        break;
    }
    return rows;
}

// The key and the shared API pointer are taken by value, so the coroutine's frame holds its own
// copies and they stay valid while the request is awaited, even if the caller's are gone.
QCoro::Task<void> sendIntegrationSetting(std::shared_ptr<ApiClient> api, IntegrationProvider provider,
                                         QString key, bool value) {
    // Wrapped in an optional so that switching off is still a value: false is sent as false, while
    // the fields left alone stay empty.
    const std::optional<bool> v = value;
    switch (provider) {
    case IntegrationProvider::google: {
        // The chain of conditions picks the one field to write. Its branches must share one type,
        // or the result could not be assigned to. The last branch takes whatever key did not match
        // before it, so a new Google row needs its own condition here.
        GoogleSettingsUpdate u;
        (key == QLatin1String("sync_google_calendar_to_velquin")   ? u.syncCalendarFromGoogle
         : key == QLatin1String("sync_velquin_calendar_to_google") ? u.syncCalendarToGoogle
         : key == QLatin1String("gmail_read_enabled")              ? u.gmailRead
         : key == QLatin1String("gmail_send_enabled")              ? u.gmailSend
         : key == QLatin1String("sync_google_tasks_to_velquin")    ? u.syncGoogleTasksToVelquin
                                                                   : u.syncVelquinToGoogleTasks) = v;
        co_await api->updateGoogleSettings(u);
        break;
    }
    case IntegrationProvider::microsoft: {
        // Works as for Google, with eight keys; here the unmatched rest lands in the OneNote read
        // field.
        OutlookSettingsUpdate u;
        (key == QLatin1String("sync_outlook_calendar_to_velquin")     ? u.syncCalendarFromOutlook
         : key == QLatin1String("sync_velquin_calendar_to_outlook")   ? u.syncCalendarToOutlook
         : key == QLatin1String("mail_read_enabled")                  ? u.mailRead
         : key == QLatin1String("mail_send_enabled")                  ? u.mailSend
         : key == QLatin1String("sync_todo_to_velquin")               ? u.syncTodoToVelquin
         : key == QLatin1String("sync_velquin_to_todo")               ? u.syncVelquinToTodo
         : key == QLatin1String("onenote_save_conversations_enabled") ? u.oneNoteSaveConversationsEnabled
                                                                      : u.oneNoteReadEnabled) = v;
        co_await api->updateOutlookSettings(u);
        break;
    }
    case IntegrationProvider::notion:
        // The Notion call takes its two settings by position, reading first and saving second.
        // "read_enabled" with true becomes (true, none); the other key fills the second place and
        // leaves the first empty.
        if (key == QLatin1String("read_enabled")) {
            co_await api->updateNotionSettings(v, std::nullopt);
        } else {
            co_await api->updateNotionSettings(std::nullopt, v);
        }
        break;
    }
}

// Returns the service's whole answer, not just the address, because the caller needs both
// "auth_url" and "state" from it.
QCoro::Task<Json> integrationAuthUrl(std::shared_ptr<ApiClient> api, IntegrationProvider provider) {
    switch (provider) {
    case IntegrationProvider::google:
        co_return co_await api->getGoogleAuthUrl();
    case IntegrationProvider::microsoft:
        co_return co_await api->getOutlookAuthUrl();
    // Notion leaves the switch and is served by the last statement, so each path through the
    // function ends in a return. The functions below follow the same pattern.
    case IntegrationProvider::notion:
        break;
    }
    co_return co_await api->getNotionAuthUrl();
}

// Only makes the request. Reading the profile again afterwards is up to the caller.
QCoro::Task<void> disconnectIntegration(std::shared_ptr<ApiClient> api, IntegrationProvider provider) {
    switch (provider) {
    case IntegrationProvider::google:
        co_await api->disconnectGoogle();
        co_return;
    case IntegrationProvider::microsoft:
        co_await api->disconnectOutlook();
        co_return;
    case IntegrationProvider::notion:
        break;
    }
    co_await api->disconnectNotion();
}

// The names come from the translations and are meant for display; integrationGlyphId gives the
// fixed form.
QString integrationBrandName(IntegrationProvider provider, const AppLocalizations& t) {
    switch (provider) {
    case IntegrationProvider::google:
        return t.inboundAgentCalendarGoogle();
    case IntegrationProvider::microsoft:
        return t.integrationsScreenMicrosoftBrand();
    case IntegrationProvider::notion:
        break;
    }
    return t.integrationsScreenNotionBrand();
}

// Besides choosing the picture, these ids become part of the object names on the integrations
// screen, so changing one also changes the names its widgets are found by.
QString integrationGlyphId(IntegrationProvider provider) {
    switch (provider) {
    case IntegrationProvider::google:
        return QStringLiteral("google");
    case IntegrationProvider::microsoft:
        return QStringLiteral("microsoft");
    case IntegrationProvider::notion:
        break;
    }
    return QStringLiteral("notion");
}

// Google gets the general text about the sign-in address, while the other two say that the service
// itself is not configured.
QString integrationNotConfiguredText(IntegrationProvider provider, const AppLocalizations& t) {
    switch (provider) {
    case IntegrationProvider::google:
        return t.integrationsScreenAuthUrlError();
    case IntegrationProvider::microsoft:
        return t.integrationsScreenOutlookNotConfigured();
    case IntegrationProvider::notion:
        break;
    }
    return t.integrationsScreenNotionNotConfigured();
}

// An empty result keeps the calendar row off the screen even if a switch were marked as a calendar
// import.
std::optional<QString> integrationCalendarsRoute(IntegrationProvider provider) {
    switch (provider) {
    case IntegrationProvider::google:
        return QStringLiteral("/settings/calendars");
    case IntegrationProvider::microsoft:
        return QStringLiteral("/settings/outlook-calendars");
    case IntegrationProvider::notion:
        break;
    }
    return std::nullopt;
}

} // namespace velquin
