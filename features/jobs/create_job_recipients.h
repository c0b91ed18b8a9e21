#pragma once

// How the wizard finds and checks recipients: suggestions from contacts,
// message threads and calls, and the reading of a pasted list of numbers.
// Pure functions over plain values; the screen formats their texts.

#include "core/services/contacts_cache_models.h"
#include "features/phone/call_history_item.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velquin {
class ProviderContainer;
}

namespace velquin::jobs {

enum class RecipientMatchType { phone, name, directNumber, recent };
enum class RecipientNote { none, number, recentMessage, recentCall };

struct RecipientSuggestion {
    QString name;
    QString number;
    // The contact's numbers; empty for recents and a typed number.
    QStringList numbers;
    std::optional<QString> contactId;
    RecipientMatchType matchType = RecipientMatchType::name;
    // What the row shows under the name.
    RecipientNote note = RecipientNote::none;
    bool operator==(const RecipientSuggestion&) const = default;
};

inline constexpr int kMostContactSuggestions = 8;
inline constexpr int kMostThreadSuggestions = 5;
inline constexpr int kMostDefaultSuggestions = 10;
inline constexpr int kMostContactRows = 12;
inline constexpr int kDirectNumberDigits = 7;

// The text reduced to digits and "+" when it holds at least 7 digits.
std::optional<QString> directNumberOf(const QString& query);
// Contacts the cache found for the query, then "Use <number>" for 7+ digits.
std::vector<RecipientSuggestion> searchSuggestions(const CachedContactList& found, const QString& query);
// At most 5 thread numbers, then calls, at most 10 in all, unique by digits.
std::vector<RecipientSuggestion> defaultSuggestions(const QStringList& threadPhones,
                                                    const std::vector<CallHistoryItem>& calls,
                                                    const ContactIndex& phoneToContact);
// The rows of an empty query: local then server contacts (unique by id, at
// most 12), then the recents among the kept suggestions.
std::vector<RecipientSuggestion> contactChoices(const ContactsCacheState& cache,
                                                const std::vector<RecipientSuggestion>& kept);

// Phones of the recent text-message threads, newest first. The messages
// feature registers the source; without one there are none.
using MessageThreadSource = std::function<QStringList(ProviderContainer&)>;
void setMessageThreadSource(MessageThreadSource source);
QStringList messageThreadPhones(ProviderContainer& container);

// The pasted text split on runs of newlines, commas and semicolons, trimmed,
// empty pieces dropped.
QStringList splitBulkEntries(const QString& text);
// "+", a first digit 1-9, then 6 to 14 digits.
bool isDiallableE164(const QString& number);

enum class BulkRejection { duplicate, overLimit, invalid };
struct BulkRejectedRow {
    bool duplicate = false;
    QString input;
    BulkRejection reason = BulkRejection::invalid;
    bool operator==(const BulkRejectedRow&) const = default;
};
struct BulkPreview {
    QStringList accepted;
    std::vector<BulkRejectedRow> rejected;
    // Something to add, or a duplicate to clear from the field.
    bool allowsAdding() const;
    // What stays in the field after the add: the invalid and over-limit entries.
    QString remainingText() const;
    bool operator==(const BulkPreview&) const = default;
};

// One entry at a time, against the current targets' numbers and the limit;
// the caller normalises (so it can do so in slices).
class BulkPreviewBuilder {
public:
    BulkPreviewBuilder(const QStringList& targetPhones, int limit);
    void add(const QString& input, const std::optional<QString>& normalised);
    const BulkPreview& preview() const { return preview_; }
    BulkPreview take() { return std::move(preview_); }

private:
    QSet<QString> known_;
    int limit_;
    BulkPreview preview_;
};

} // namespace velquin::jobs
