#pragma once

// "/phone", the third destination: on compact windows four pages under a
// glass tab bar (recents, keypad, contacts, messages); on wider ones the
// keypad beside the recents, contacts or messages sub-view of the rail.

#include "core/navigation/adaptive_scaffold_destinations.h"
#include "core/widgets/screen_base.h"

#include <QPointer>

#include <functional>
#include <optional>

class QStackedWidget;

namespace velquin {

class ContactsView;
class GlassTabBar;
class KeypadView;
class RecentsView;
class RecipientSearchField;

// The messages page registers its builder; until then a skeleton of the
// list stands in. The page hands a chosen conversation to the action it is
// built with: a route of its own in a compact window, the pane beside the
// keypad in a wide one.
using PhonePageBuilder = std::function<QWidget*(std::function<void(const QString& phone)> onConversation)>;
void setPhoneMessagesBuilder(PhonePageBuilder builder);
// A wide window shows a text thread beside the keypad; its back action
// closes the pane.
using PhoneThreadBuilder = std::function<QWidget*(const QString& phone, std::function<void()> onBack)>;
void setPhoneThreadBuilder(PhoneThreadBuilder builder);

struct PhoneScreenArgs {
    bool startOnMessages = false;
};
// "tab=messages" opens on the messages page.
PhoneScreenArgs phoneScreenArgs(const QString& location);

class PhoneScreen : public ScreenBase, public PhoneDestination {
    Q_OBJECT
public:
    enum Page { recentsPage = 0, keypadPage = 1, contactsPage = 2, messagesPage = 3 };

    explicit PhoneScreen(PhoneScreenArgs args = {}, QWidget* parent = nullptr);
    ~PhoneScreen() override;

    // PhoneDestination
    void setPhoneInputs(const PhoneDestinationInputs& inputs) override;
    void showKeypad() override;
    void showMessages() override;
    void goToSms(const QString& phone) override;
    void refreshCurrentTab() override;

    KeypadView* keypad() const { return keypad_; }
    RecentsView* recents() const { return recents_; }
    ContactsView* contacts() const { return contacts_; }
    bool isCompact() const { return compact_; }
    // The compact pager's page.
    int currentPage() const { return page_; }
    // The sub-view of a wide window (the rail's phone sub-index).
    int wideSubIndex() const { return subIndex_; }
    GlassTabBar* tabBar() const { return tabBar_; }
    // The page or sub-view widget shown now.
    QWidget* shownPage() const;
    // The thread pane of a wide window, while one is open.
    QWidget* threadPane() const { return thread_; }
    // The recipient field the header shows in place of its tabs, while open.
    RecipientSearchField* recipientField() const;
    void closeThread();

protected:
    void build() override;
    void retranslate() override { rebuildLayout(); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildLayout();
    QWidget* buildCompact();
    QWidget* buildWide();
    QWidget* tabsBlock(bool wide);
    void selectPage(int page);
    void showPageWidgets();
    void refreshWideSubTab(int index);
    void reloadNumbers();
    QWidget* pageWidget(int page) const;
    void refreshMessages();
    void closeRecipientField();
    void syncHeaderField();

    PhoneScreenArgs args_;
    PhoneDestinationInputs inputs_;
    bool compact_ = true;
    int page_ = keypadPage;
    int subIndex_ = 0;
    int keypadRequests_ = 0;
    KeypadView* keypad_ = nullptr;
    RecentsView* recents_ = nullptr;
    ContactsView* contacts_ = nullptr;
    QWidget* messages_ = nullptr;
    // The keypad page of the compact pager: the keypad below the tab bar.
    QWidget* keypadHolder_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    GlassTabBar* tabBar_ = nullptr;
    QPointer<QWidget> tabsBlock_;
    QPointer<RecipientSearchField> headerField_;
    bool fieldOpen_ = false;
    QPointer<QWidget> layoutRoot_;
    QPointer<QWidget> thread_;
    // The wide form's panes in reading order: the keypad's caller ID is
    // read before the list beside it.
    QPointer<QWidget> firstPane_;
    QPointer<QWidget> secondPane_;
};

// Binds "/phone".
void registerPhoneScreen();

} // namespace velquin
