/*
 * Compares phone numbers by their digits alone, and keeps the last answer on notification
 * permission. contactCheckProvider runs the comparison over both contact lists and stops at the
 * first match. The permission answer lives in one static optional, which refresh() and
 * setCachedGranted() both write.
 */
#include "features/conversations/first_use_checks.h"

#include "core/desktop/desktop_notifications.h"
#include "core/services/ai_numbers_cache.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"

namespace velquin {

namespace {

// Keeps 0-9 only. isDigit() also accepts digits of other scripts, so the code point test drops
// those.
QString digitsOf(const QString& number) {
    QString out;
    out.reserve(number.size());
    for (QChar ch : number) {
        if (ch.isDigit() && ch.unicode() < 128)
            out.append(ch);
    }
    return out;
}

std::optional<bool>& cached() {
    static std::optional<bool> granted;
    return granted;
}

} // namespace

bool contactNumberMatches(const QString& aiNumber, const QString& contactNumber) {
    const QString n = digitsOf(aiNumber);
    const QString p = digitsOf(contactNumber);
    if (n.isEmpty() || p.isEmpty())
        return false;
    // AI number "+1 555 010 2000" becomes 15550102000 and a contact's "555-010-2000" becomes
    // 5550102000, so the ending matches. A four-digit "2000" is too short for that and must be
    // equal.
    return p == n || (p.size() >= 7 && n.endsWith(p)) || (n.size() >= 7 && p.endsWith(n));
}

const FutureProvider<bool>
    contactCheckProvider(QStringLiteral("contactCheckProvider"), [](Ref& ref) -> QCoro::Task<bool> {
        ProviderContainer* container = &ref.container();
        const ContactsCacheState contacts = ref.watch(contactsCacheProvider);
        const AINumbersData numbers = co_await aiNumbersProvider.future(*container);
        const std::optional<AINumberEntry> entry = numbers.defaultNumber();
        // A number without digits could match nothing, so the lists aren't walked.
        if (!entry || digitsOf(entry->number).isEmpty())
            co_return false;
        for (const CachedContactList* list : {&contacts.contacts, &contacts.serverContacts}) {
            for (const CachedContactPtr& contact : *list) {
                if (!contact)
                    continue;
                for (const QString& phone : contact->phoneNumbers) {
                    if (contactNumberMatches(entry->number, phone))
                        co_return true;
                }
            }
        }
        co_return false;
    });

std::optional<bool> FirstResultNotificationStatus::cachedGranted() {
    return cached();
}

void FirstResultNotificationStatus::setCachedGranted(std::optional<bool> granted) {
    // Passing an empty optional puts the state back to "not asked yet".
    cached() = granted;
}

QCoro::Task<bool> FirstResultNotificationStatus::refresh() {
    const bool granted = co_await NotificationPermissionService::isGranted();
    cached() = granted;
    co_return granted;
}

} // namespace velquin
