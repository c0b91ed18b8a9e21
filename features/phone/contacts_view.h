#pragma once

// The contacts tab of the phone destination: the service's AI numbers
// pinned above the user's contacts, a search over both, the contact book
// brought up to date from the service when the tab opens, and a contact's
// dialog to call, text or (for contacts made by hand) delete it.

#include "core/services/ai_numbers_cache.h"
#include "core/services/contacts_cache_models.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row.h"
#include "core/widgets/screen_base.h"

#include <QPointer>

#include <optional>

class QTimer;

namespace velquin {

class AppLocalizations;
class AppTextController;
class AppTextField;
class ApiClient;
class ContactsCacheService;
class PaginatedListView;

// The list shown: one contact per number key (the last 10 digits; a
// server contact wins over a device one and a later server contact over an
// earlier one), then server contacts without numbers, sorted by name.
CachedContactList mergedContacts(const ContactsCacheState& state);

// query is lower case: a name or e-mail containing it, or an entered number
// containing it as typed.
bool contactMatches(const CachedContact& contact, const QString& query);
bool aiNumberMatches(const AINumberEntry& entry, const QString& name, const QString& query);

struct ContactsRow {
    std::optional<AINumberEntry> aiNumber;
    CachedContactPtr contact;
    QString section;
    bool operator==(const ContactsRow& other) const {
        return aiNumber == other.aiNumber && section == other.section &&
               (contact == other.contact || (contact && other.contact && *contact == *other.contact));
    }
};

// Brings the cached server contacts up to date: one probe of one contact,
// and the whole book only when its version or update time is newer.
// Failures are logged; the cache stays as it was.
QCoro::Task<void> checkServerContactsSync(std::shared_ptr<ApiClient> api,
                                          std::shared_ptr<ContactsCacheService> cache);

class ContactsView : public ScreenBase {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 200;

    explicit ContactsView(QWidget* parent = nullptr);
    ~ContactsView() override;

    PaginatedListView* list() const { return list_; }
    AppTextController* search() const { return search_; }
    AppTextField* searchField() const { return searchField_; }
    // The query in force (after the search delay).
    const QString& query() const { return query_; }
    void clearSearch();
    void openContact(const CachedContact& contact);

protected:
    void build() override;
    void retranslate() override;

private:
    void rebuildRows();
    QCoro::Task<void> showContactDialog(CachedContact contact);
    QCoro::Task<void> deleteContact(CachedContact contact);
    void callNumber(const QString& number);

    PagedListAdapter<ContactsRow>* model_ = nullptr;
    PaginatedListView* list_ = nullptr;
    AppTextController* search_ = nullptr;
    AppTextField* searchField_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QString query_;
    // Recomputed only when the cache state changes.
    CachedContactList merged_;
    std::vector<AINumberEntry> aiNumbers_;
    bool cacheLoaded_ = false;
    bool aiLoading_ = false;
};

} // namespace velquin
