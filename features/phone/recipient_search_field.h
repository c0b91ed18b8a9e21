#pragma once

// Where the user picks the other party of a new text conversation: recent
// conversations and calls while the field is empty, matching contacts and
// the typed number itself while the user types.

#include "core/services/contacts_cache_models.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/screen_base.h"
#include "features/phone/call_history_item.h"
#include "features/phone/sms_models.h"

#include <QPointer>

#include <functional>
#include <vector>

class QLineEdit;
class QListView;
class QToolButton;

namespace velquin {

class AppLocalizations;
class ClockTimer;

// A search input on glass: the search icon, the field and a close button
// (tool tip closeTooltip, object name "search.close").
class GlassSearchField : public QWidget {
    Q_OBJECT
public:
    GlassSearchField(const QString& hintText, const QString& closeTooltip, std::function<void()> onClose,
                     QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QToolButton* closeButton() const { return close_; }

private:
    QLineEdit* field_ = nullptr;
    QToolButton* close_ = nullptr;
};

// The comparison key of a number: its digits, the last ten of ten or more.
QString recipientKey(const QString& phone);

// The number a typed text stands for: with at least seven digits, the text
// with everything but digits and "+" removed; otherwise none.
std::optional<QString> typedRecipientNumber(const QString& text);

using RecipientLookup = std::function<ContactLookupResult(const QString& phone)>;

// Up to five recent conversations, then recent calls up to ten rows, each
// number once.
std::vector<RecipientSuggestion>
defaultRecipientSuggestions(const std::vector<SMSConversation>& conversations,
                            const std::vector<CallHistoryItem>& calls, const RecipientLookup& lookup,
                            const AppLocalizations& l10n);

// Up to eight matching contacts, each number once, then the typed number
// itself when the query holds seven digits or more.
std::vector<RecipientSuggestion> searchedRecipientSuggestions(const QString& query,
                                                              const CachedContactList& contacts,
                                                              const AppLocalizations& l10n);

class RecipientSearchField : public ScreenBase {
    Q_OBJECT
public:
    RecipientSearchField(std::function<void(const QString& phone)> onSelected, std::function<void()> onClose,
                         QWidget* parent = nullptr);
    ~RecipientSearchField() override;

    QLineEdit* field() const;
    QListView* suggestionsView() const { return list_; }
    const std::vector<RecipientSuggestion>& suggestions() const { return suggestions_; }
    // Runs the search now instead of after the pause.
    void searchNow();
    void selectSuggestion(const RecipientSuggestion& row);

protected:
    void build() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setSuggestions(std::vector<RecipientSuggestion> rows);
    void buildDefaults();
    void search(const QString& query);
    void submit();
    QCoro::Task<void> showPhonePicker(RecipientSuggestion row);

    std::function<void(const QString&)> onSelected_;
    std::function<void()> onClose_;
    GlassSearchField* search_ = nullptr;
    QListView* list_ = nullptr;
    QWidget* card_ = nullptr;
    PagedListAdapter<RecipientSuggestion>* model_ = nullptr;
    ClockTimer* debounce_ = nullptr;
    std::vector<RecipientSuggestion> suggestions_;
};

} // namespace velquin
