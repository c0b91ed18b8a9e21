#pragma once

// The account integrations as the profile reports them: whether each is
// connected and valid, its switches with the key each reads and the key it
// sends, and the one request a switch makes.

#include "core/models/basic_profile.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace velquin {

class ApiClient;
class AppLocalizations;

enum class IntegrationProvider { google, microsoft, notion };

inline constexpr IntegrationProvider kIntegrationProviders[] = {
    IntegrationProvider::google, IntegrationProvider::microsoft, IntegrationProvider::notion};

struct IntegrationAccount {
    bool connected = false;
    // The e-mail address or workspace; empty when the service gave none.
    QString label;
    // Counts only while connected.
    bool signInInvalid = false;
    bool canExpand() const { return connected && !signInInvalid; }
};
IntegrationAccount integrationAccount(IntegrationProvider provider, const BasicProfile& profile);

struct IntegrationSwitch {
    // The JSON key the provider's settings call writes.
    QString sentKey;
    QString title;
    std::optional<QString> subtitle;
    bool value = false;
    // Rows of one group stand together, dividers between groups.
    int group = 0;
    // The calendar import, after which "Choose calendars" stands while it is on.
    bool calendarImport = false;
};
// The provider's rows in the order shown.
std::vector<IntegrationSwitch> integrationSwitches(IntegrationProvider provider, const BasicProfile& profile,
                                                   const AppLocalizations& t);

// PUT of the provider's settings with the one key.
QCoro::Task<void> sendIntegrationSetting(std::shared_ptr<ApiClient> api, IntegrationProvider provider,
                                         QString sentKey, bool value);
QCoro::Task<Json> integrationAuthUrl(std::shared_ptr<ApiClient> api, IntegrationProvider provider);
QCoro::Task<void> disconnectIntegration(std::shared_ptr<ApiClient> api, IntegrationProvider provider);

QString integrationBrandName(IntegrationProvider provider, const AppLocalizations& t);
// The id ProviderGlyph draws.
QString integrationGlyphId(IntegrationProvider provider);
// The text when the service gave no sign-in address.
QString integrationNotConfiguredText(IntegrationProvider provider, const AppLocalizations& t);
// The calendar choice of the provider, none for Notion.
std::optional<QString> integrationCalendarsRoute(IntegrationProvider provider);

} // namespace velquin
