#pragma once

// The messages tab of the phone destination: the conversations with their
// latest text, time and unread mark, the way into a conversation, and a new
// conversation started from the recipient field.

#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row.h"
#include "core/widgets/screen_base.h"
#include "features/phone/messages_state.h"
#include "features/phone/recipient_search_field.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace velquin {

class AppLocalizations;
class PaginatedListView;
struct ContactLookupResult;

// How the last finished conversation-list load ended: none until one ends.
struct FinishedRead {
    std::exception_ptr error;
    bool operator==(const FinishedRead&) const = default;
};
std::optional<FinishedRead> nextFinishedRead(const std::optional<FinishedRead>& previous,
                                             const MessagesState& state);

// The list the tab shows: the skeleton until a load finished, the error of
// the last finished load while a reload runs, so a reload neither hides nor
// flashes an error.
PagedListState<SMSConversation> conversationsListState(const MessagesState& state,
                                                       const std::optional<FinishedRead>& finished);

RichRow conversationRichRow(const SMSConversation& conversation, const ContactLookupResult& contact,
                            const AppLocalizations& l10n, const QString& time);

class MessagesView : public ScreenBase {
    Q_OBJECT
public:
    using OnConversation = std::function<void(const QString& phone)>;
    explicit MessagesView(OnConversation onConversationSelected = {}, QWidget* parent = nullptr);
    ~MessagesView() override;

    PaginatedListView* list() const { return list_; }
    RecipientSearchField* recipientField() const { return field_; }
    GlassFab* fab() const { return fab_; }
    void openConversation(const QString& phone);
    void setRecipientFieldOpen(bool open);
    // True while the host's header shows the recipient field: this view then
    // only toggles it.
    void setShowInlineNavigation(bool inlineNavigation);
    bool showsInlineNavigation() const { return showInlineNavigation_; }
    void retry();

protected:
    void build() override;
    void retranslate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void showRecipientField(bool open);
    void syncOwnField();
    void placeFab();
    void rebuildFab();
    bool smsAvailable() const;

    OnConversation onConversationSelected_;
    std::shared_ptr<MessagesNotifier> notifier_;
    std::optional<FinishedRead> finished_;
    PagedListAdapter<SMSConversation>* model_ = nullptr;
    PaginatedListView* list_ = nullptr;
    QPointer<RecipientSearchField> field_;
    QWidget* fieldSlot_ = nullptr;
    QPointer<GlassFab> fab_;
    bool fieldOpen_ = false;
    bool showInlineNavigation_ = false;
    bool available_ = true;
};

} // namespace velquin
