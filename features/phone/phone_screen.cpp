/*
 * Shows the phone destination in two forms built from one set of page widgets: a four-page pager
 * in a compact window, and the keypad beside a list or thread in a wider one. build() creates the
 * pages once, and rebuildLayout() moves them into a fresh layout whenever the form, inputs or
 * language change. The compact form follows page_, the wide one subIndex_, which mirrors the
 * sidebar state; showPageWidgets() turns either into the visible widget. The recipient field opens
 * and closes through a shared provider, whose watcher calls syncHeaderField() to swap it with the
 * tab bar.
 */
#include "features/phone/phone_screen.h"

#include "core/adaptive/fold_layouts.h"
#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/navigation/adaptive_scaffold_route.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/focus_rules.h"
#include "core/router/route_table.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_card.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/tab_order.h"
#include "features/phone/contacts_view.h"
#include "features/phone/keypad_view.h"
#include "features/phone/messages_state.h"
#include "features/phone/messages_view.h"
#include "features/phone/phone_keypad_request.h"
#include "features/phone/recents_view.h"
#include "features/phone/recipient_search_field.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kKeypadMaxWidth = 400;

// A function-local static is made on first use, so registration does not depend on the order in
// which globals are initialised. The builder is empty until one is set.
PhonePageBuilder& messagesBuilder() {
    static PhonePageBuilder builder;
    return builder;
}

PhoneThreadBuilder& threadBuilder() {
    static PhoneThreadBuilder builder;
    return builder;
}

// The skeleton stands in both when no builder is set and when the builder returns null.
QWidget* builtOrSkeleton(const PhonePageBuilder& builder, std::function<void(const QString&)> onConversation,
                         const QString& name) {
    if (QWidget* w = builder ? builder(std::move(onConversation)) : nullptr) {
        return w;
    }
    GroupedRowsSkeletonSpec spec;
    spec.padding = QMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16, 0);
    auto* skeleton = new GroupedRowsSkeleton(spec);
    skeleton->setObjectName(name);
    return skeleton;
}

// Centres its child, at most maxWidth wide.
class CentredColumn : public QWidget {
public:
    CentredColumn(QWidget* child, int maxWidth) : child_(child), max_(maxWidth) { child_->setParent(this); }

protected:
    // The focus given to the column goes on to its child. Not a focus proxy,
    // which would keep a Tab stop where the column was made.
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        child_->setFocus(event->reason());
    }
    void resizeEvent(QResizeEvent*) override {
        // At 1000 wide with a maximum of 400 the child gets 400 and starts at 300; at 360 it fills
        // the column from 0.
        const int w = std::min(width(), max_);
        child_->setGeometry((width() - w) / 2, 0, w, height());
    }

private:
    QPointer<QWidget> child_;
    int max_;
};

// The sub-views of a wide window, by the rail's index.
int pageOfSubIndex(int subIndex) {
    // The rail has no keypad entry, so its indexes differ from Page: index 2 is messagesPage,
    // which is 3. An unknown index falls back to recents.
    switch (subIndex) {
    case 1:
        return PhoneScreen::contactsPage;
    case 2:
        return PhoneScreen::messagesPage;
    default:
        return PhoneScreen::recentsPage;
    }
}

} // namespace

// build() reads this builder once per screen, so a screen built earlier keeps its skeleton.
void setPhoneMessagesBuilder(PhonePageBuilder builder) {
    messagesBuilder() = std::move(builder);
}

// Read at each goToSms(), so a builder set later serves the next thread even on a screen already
// built.
void setPhoneThreadBuilder(PhoneThreadBuilder builder) {
    threadBuilder() = std::move(builder);
}

PhoneScreenArgs phoneScreenArgs(const QString& location) {
    PhoneScreenArgs args;
    args.startOnMessages =
        ScaffoldLocation::parse(location).queryValue(QStringLiteral("tab")) == QStringLiteral("messages");
    return args;
}

PhoneScreen::PhoneScreen(PhoneScreenArgs args, QWidget* parent) : ScreenBase(parent), args_(args) {
    setObjectName(QStringLiteral("phone"));
    plainColumn(this);
    // Chosen before build(), so the first layout already opens on the right page.
    page_ = args_.startOnMessages ? messagesPage : keypadPage;
}

PhoneScreen::~PhoneScreen() = default;

void PhoneScreen::build() {
    // The panes are looked up through a function because each rebuild replaces them; in the
    // compact form both are null.
    setTabBlocks(this, [this] { return QList<QWidget*>{firstPane_, secondPane_}; });
    ProviderContainer* c = container();
    // The returned class sets the first form and the callback handles later changes. A move
    // between two classes wider than compact leaves compact_ as it is and rebuilds nothing.
    compact_ = dependOnWindowSizeClass(this, [this](WindowSizeClass next) {
                   const bool compact = next == WindowSizeClass::compact;
                   if (compact != compact_) {
                       compact_ = compact;
                       rebuildLayout();
                   }
               }) == WindowSizeClass::compact;

    keypad_ = new KeypadView;
    keypad_->setContainer(c);
    keypadHolder_ = new QWidget;
    keypadHolder_->setObjectName(QStringLiteral("phone.keypadPage"));
    QVBoxLayout* below = plainColumn(keypadHolder_);
    new PageInsets(keypadHolder_, below, 0, 0, 0, false);
    recents_ = new RecentsView;
    recents_->setContainer(c);
    contacts_ = new ContactsView;
    contacts_->setContainer(c);
    QPointer<PhoneScreen> self(this);
    messages_ = builtOrSkeleton(
        messagesBuilder(),
        [self](const QString& phone) {
            if (self)
                self->goToSms(phone);
        },
        QStringLiteral("phone.messages.placeholder"));
    // The builder returns a plain QWidget, so the container is handed on only if the page turns
    // out to be a ScreenBase.
    if (auto* screen = qobject_cast<ScreenBase*>(messages_)) {
        screen->setContainer(c);
    }

    if (c) {
        // Requests counted before this screen existed are not replayed: with 3 read here, a
        // notification of 3 does nothing and 4 shows the keypad.
        keypadRequests_ = c->read(phoneKeypadRequestProvider);
        subIndex_ = c->read(sidebarStateProvider).phoneSubIndex;
    }
    watch(phoneKeypadRequestProvider, [this](int n) {
        if (n != keypadRequests_) {
            keypadRequests_ = n;
            showKeypad();
        }
    });
    watch(phoneRecipientFieldOpenProvider, [this](bool open) {
        fieldOpen_ = open;
        syncHeaderField();
    });
    watch(sidebarStateProvider, [this](const SidebarState& s) {
        // goToSms() sets subIndex_ itself, so a notification that comes after it stops here and
        // does not close the thread just opened.
        if (s.phoneSubIndex == subIndex_) {
            return;
        }
        subIndex_ = s.phoneSubIndex;
        if (pageOfSubIndex(subIndex_) != messagesPage) {
            closeRecipientField();
        }
        // Choosing another sub-view dismisses the thread, which would otherwise keep covering it
        // in showPageWidgets().
        closeThread();
        if (!compact_) {
            showPageWidgets();
            refreshWideSubTab(subIndex_);
        }
    });
    rebuildLayout();
    // Runs once control is back in the event loop, after build() has finished, and only if the
    // keypad is still the chosen page.
    QTimer::singleShot(0, this, [self] {
        if (self && self->page_ == keypadPage) {
            self->reloadNumbers();
        }
    });
}

// The compact pager needs the holder, which keeps the keypad below the tab bar; the wide form
// places the keypad itself in its own pane.
QWidget* PhoneScreen::pageWidget(int page) const {
    switch (page) {
    case recentsPage:
        return recents_;
    case keypadPage:
        return compact_ ? keypadHolder_ : static_cast<QWidget*>(keypad_);
    case contactsPage:
        return contacts_;
    default:
        return messages_;
    }
}

QWidget* PhoneScreen::shownPage() const {
    return stack_ ? stack_->currentWidget() : nullptr;
}

// Order matters here: the pages are taken out of the old layout first, then the new one is built
// around them, and only then is the old root discarded.
void PhoneScreen::rebuildLayout() {
    // Testing keypad_ as well lets build() call this before the screen counts as built, while a
    // language change ahead of build() finds no pages and returns.
    if (!isBuilt() && !keypad_) {
        return;
    }
    // The keyboard stays in an open thread (its composer) through the change.
    QPointer<QWidget> typing = QApplication::focusWidget();
    if (!thread_ || !typing || !thread_->isAncestorOf(typing)) {
        typing = nullptr;
    }
    // The pages outlive a change of form, so typed digits and scroll
    // positions stay.
    for (QWidget* page : {static_cast<QWidget*>(keypad_), keypadHolder_, static_cast<QWidget*>(recents_),
                          static_cast<QWidget*>(contacts_), messages_}) {
        page->hide();
        // Without the new parent, the page would still belong to the old root and be deleted with
        // it.
        page->setParent(this);
    }
    // A compact layout has no place for the thread, so it waits hidden under the screen and
    // returns when the window widens.
    if (thread_) {
        thread_->hide();
        thread_->setParent(this);
    }
    // These point into the old layout, so they are cleared before anything can use them during the
    // rebuild.
    tabBar_ = nullptr;
    stack_ = nullptr;
    // The old header goes with its field; the new one gets its own.
    headerField_ = nullptr;
    tabsBlock_ = nullptr;
    QWidget* next = compact_ ? buildCompact() : buildWide();
    if (layoutRoot_) {
        layoutRoot_->hide();
        // Deletion waits for the event loop, so a handler of an old widget that is still running
        // can finish.
        layoutRoot_->deleteLater();
    }
    layoutRoot_ = next;
    layout()->addWidget(next);
    next->show();
    showPageWidgets();
    // After a change to the compact form the thread is hidden, and its composer must not take the
    // keyboard.
    if (typing && typing->isVisible()) {
        typing->setFocus(Qt::OtherFocusReason);
    }
}

// Builds the header's tab bar. The compact bar calls selectPage() directly; the wide bar only
// writes the sidebar state, and the watcher in build() then changes the view, so the rail and
// these tabs stay in step.
QWidget* PhoneScreen::tabsBlock(bool wide) {
    const AppLocalizations t = l10n();
    auto* block = new QWidget;
    block->setObjectName(wide ? QStringLiteral("phone.wideTabs.header")
                              : QStringLiteral("phone.tabs.header"));
    tabsBlock_ = block;
    QVBoxLayout* column = plainColumn(block);
    QPointer<PhoneScreen> self(this);
    QList<GlassTabItem> items;
    int selected = 0;
    std::function<void(int)> onSelected;
    if (wide) {
        column->setContentsMargins(16, 16, 16, 16);
        // The order must match the rail's indexes, since the tab's position is stored as the phone
        // sub-index.
        items = {
            {t.glassNavigationRailRecents(), icon_glyphs::history, QStringLiteral("nav.phone.recents")},
            {t.glassNavigationRailContacts(), icon_glyphs::accountBoxOutline,
             QStringLiteral("nav.phone.contacts")},
            {t.glassNavigationRailMessages(), icon_glyphs::message, QStringLiteral("nav.phone.messages")}};
        selected = subIndex_;
        onSelected = [self](int i) {
            if (self && self->container())
                sidebarStateProvider.notifier(*self->container())->setPhoneSubIndex(i);
        };
    } else {
        column->setContentsMargins(glassHeaderPadding(block));
        // The order must match Page, since the tab's position is passed to selectPage() as the
        // page.
        items = {
            {t.glassNavigationRailRecents(), icon_glyphs::history, QStringLiteral("phone.tab.recents")},
            {t.phoneScreenTabKeypad(), icon_glyphs::dialpad, QStringLiteral("phone.tab.keypad")},
            {t.glassNavigationRailContacts(), icon_glyphs::accountBoxOutline,
             QStringLiteral("phone.tab.contacts")},
            {t.glassNavigationRailMessages(), icon_glyphs::message, QStringLiteral("phone.tab.messages")}};
        selected = page_;
        onSelected = [self](int i) {
            if (self)
                self->selectPage(i);
        };
    }
    tabBar_ = new GlassTabBar(items, selected, onSelected);
    tabBar_->setObjectName(wide ? QStringLiteral("phone.wideTabs") : QStringLiteral("phone.tabs"));
    column->addWidget(tabBar_);
    return block;
}

QWidget* PhoneScreen::buildCompact() {
    firstPane_ = nullptr;
    secondPane_ = nullptr;
    stack_ = new QStackedWidget;
    for (int page = recentsPage; page <= messagesPage; ++page) {
        stack_->addWidget(pageWidget(page));
    }
    keypadHolder_->layout()->addWidget(keypad_);
    // rebuildLayout() hid the keypad explicitly, and adding it to a layout does not undo that.
    keypad_->show();
    return new GlassHeaderPage(tabsBlock(false), stack_, QStringLiteral("phone.tabs"), true);
}

QWidget* PhoneScreen::buildWide() {
    stack_ = new QStackedWidget;
    for (int page : {recentsPage, contactsPage, messagesPage}) {
        stack_->addWidget(pageWidget(page));
    }
    // A thread that was open before the rebuild must be in the new stack before showPageWidgets()
    // can make it current.
    if (thread_) {
        stack_->addWidget(thread_);
    }
    QWidget* sub = stack_;
    // Without inline navigation no tab bar is made, so tabBar_ and tabsBlock_ stay null in the
    // wide form.
    if (inputs_.inlineNavigation) {
        sub = new GlassHeaderPage(tabsBlock(true), stack_, QStringLiteral("phone.wideTabs"), true);
    }
    auto* keypadPane = new CentredColumn(keypad_, kKeypadMaxWidth);
    keypad_->show();
    keypadPane->setObjectName(QStringLiteral("phone.keypadPane"));
    // A vertical fold puts the list on the leading page.
    const bool listFirst = verticalFoldOf(this).has_value();
    // The panes are recorded in the order they appear, for the tab order set in build(). The split
    // figures swap along with them, so the list keeps 3 and the keypad 2 on either side.
    firstPane_ = listFirst ? sub : keypadPane;
    secondPane_ = listFirst ? static_cast<QWidget*>(keypadPane) : sub;
    return listFirst ? new FoldSplit(sub, keypadPane, 3, 2) : new FoldSplit(keypadPane, sub, 2, 3);
}

// Brings the stack, the tab selection and the header field in line with the current state. Callers
// change page_, subIndex_ or thread_ first and then call this.
void PhoneScreen::showPageWidgets() {
    if (!stack_) {
        return;
    }
    QWidget* shown = pageWidget(compact_ ? page_ : pageOfSubIndex(subIndex_));
    // An open thread covers whichever sub-view is selected, but only in the wide form.
    if (!compact_ && thread_) {
        shown = thread_;
    }
    stack_->setCurrentWidget(shown);
    if (tabBar_) {
        tabBar_->setSelectedIndex(compact_ ? page_ : subIndex_);
    }
    syncHeaderField();
}

// On the messages page (or sub-view, when this screen shows its own tabs)
// an open recipient field takes the tab bar's place in the header; the
// messages view then leaves the field to the header.
void PhoneScreen::syncHeaderField() {
    const bool hostsField = compact_ || inputs_.inlineNavigation;
    if (auto* messages = qobject_cast<MessagesView*>(messages_)) {
        messages->setShowInlineNavigation(hostsField);
    }
    if (!tabsBlock_ || !tabBar_) {
        return;
    }
    const bool onMessages = (compact_ ? page_ : pageOfSubIndex(subIndex_)) == messagesPage;
    const bool shown = fieldOpen_ && hostsField && onMessages;
    // Compares the wanted state with the actual one, so repeated calls leave an open field and its
    // typed text alone.
    if (shown == bool(headerField_)) {
        return;
    }
    if (shown) {
        QPointer<PhoneScreen> self(this);
        headerField_ = new RecipientSearchField(
            [self](const QString& phone) {
                if (!self)
                    return;
                // Closing goes first, so the field is no longer requested when the thread or route
                // opens.
                self->closeRecipientField();
                self->goToSms(phone);
            },
            [self] {
                if (self)
                    self->closeRecipientField();
            });
        headerField_->setObjectName(QStringLiteral("phone.recipientField"));
        headerField_->setContainer(container());
        tabsBlock_->layout()->addWidget(headerField_);
        tabBar_->hide();
        headerField_->show();
    } else {
        headerField_->hide();
        // The field may be closed from one of its own callbacks, so it must survive until that
        // call returns.
        headerField_->deleteLater();
        headerField_ = nullptr;
        tabBar_->show();
    }
}

void PhoneScreen::selectPage(int page) {
    if (page == page_) {
        return;
    }
    // The field belongs to the messages page, so leaving that page also ends the request for it.
    if (page != messagesPage) {
        closeRecipientField();
    }
    page_ = page;
    showPageWidgets();
    if (page == keypadPage) {
        reloadNumbers();
        keypad_->setFocus(Qt::OtherFocusReason);
    }
}

// Invalidating the provider makes the numbers be read afresh instead of served from its cached
// value.
void PhoneScreen::reloadNumbers() {
    if (ProviderContainer* c = container()) {
        c->invalidate(registeredNumbersProvider);
    }
}

void PhoneScreen::setPhoneInputs(const PhoneDestinationInputs& inputs) {
    if (inputs == inputs_) {
        return;
    }
    // The compact form does not depend on the inputs for its layout, so they are just kept for the
    // next wide one.
    inputs_ = inputs;
    if (isBuilt() && !compact_) {
        rebuildLayout();
    }
}

RecipientSearchField* PhoneScreen::recipientField() const {
    return headerField_;
}

// Writes the shared state rather than removing the field here; the watcher in build() then updates
// fieldOpen_ and the header.
void PhoneScreen::closeRecipientField() {
    if (ProviderContainer* c = container()) {
        phoneRecipientFieldOpenProvider.update(*c, [](bool) { return false; });
    }
}

void PhoneScreen::showKeypad() {
    ensureBuilt();
    closeRecipientField();
    closeThread();
    // The wide form does not use page_, but a window that narrows later will open on the keypad.
    page_ = keypadPage;
    showPageWidgets();
    reloadNumbers();
    if (keypad_ && keypad_->isVisible()) {
        keypad_->setFocus(Qt::OtherFocusReason);
    }
}

void PhoneScreen::showMessages() {
    ensureBuilt();
    closeRecipientField();
    closeThread();
    page_ = messagesPage;
    showPageWidgets();
    refreshMessages();
}

void PhoneScreen::refreshMessages() {
    if (ProviderContainer* c = container()) {
        std::shared_ptr<MessagesNotifier> n = messagesProvider.notifier(*c);
        // The refresh runs in the notifier's task scope, not one tied to this screen.
        n->tasks().start([raw = n.get()](TaskScope::Guard) { return raw->refresh(); });
    }
}

void PhoneScreen::closeThread() {
    if (!thread_) {
        return;
    }
    QWidget* pane = thread_;
    // Cleared before showPageWidgets(), which would otherwise bring the closing pane back. The
    // pane is deleted later because its own back action can lead here.
    thread_ = nullptr;
    pane->hide();
    pane->deleteLater();
    showPageWidgets();
}

void PhoneScreen::goToSms(const QString& phone) {
    ensureBuilt();
    if (compact_) {
        // Encoding keeps the number a single path segment: "+44" becomes "%2B44", and a slash
        // cannot split the route.
        AppRouter::instance().push(QStringLiteral("/sms/") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(phone)));
        return;
    }
    // A wide window keeps the thread beside the keypad, on the messages sub-view.
    if (ProviderContainer* c = container()) {
        sidebarStateProvider.notifier(*c)->setPhoneSubIndex(2);
    }
    subIndex_ = 2;
    // At most one thread is open, so the previous one goes before the next is built.
    closeThread();
    // With no thread builder the messages list is shown instead.
    if (!threadBuilder()) {
        showPageWidgets();
        return;
    }
    QPointer<PhoneScreen> self(this);
    thread_ = threadBuilder()(phone, [self] {
        if (self)
            self->closeThread();
    });
    if (auto* screen = qobject_cast<ScreenBase*>(thread_.data())) {
        screen->setContainer(container());
    }
    if (stack_) {
        // The pane has to join the stack before showPageWidgets() makes it current.
        stack_->addWidget(thread_);
    }
    showPageWidgets();
    // The conversation opened to be written in: its first field takes the keyboard.
    focusPageStart(thread_);
}

void PhoneScreen::keyPressEvent(QKeyEvent* event) {
    // F5 from the keypad beside an open thread reads the thread again.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier && !compact_ && thread_ &&
        thread_->isVisible()) {
        QKeyEvent again(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QCoreApplication::sendEvent(thread_, &again);
        event->accept();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

void PhoneScreen::refreshCurrentTab() {
    // In the compact form this does nothing.
    if (!isBuilt() || compact_) {
        return;
    }
    refreshWideSubTab(subIndex_);
}

// Reloads the list behind a rail index: 0 recents, 1 contacts, 2 messages. Any other index, or a
// missing container, does nothing.
void PhoneScreen::refreshWideSubTab(int index) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    if (index == 0) {
        std::shared_ptr<RecentsNotifier> n = recentsProvider.notifier(*c);
        n->tasks().start([raw = n.get()](TaskScope::Guard) { return raw->refresh(); });
    } else if (index == 1) {
        std::shared_ptr<ContactsCacheService> n = contactsCacheProvider.notifier(*c);
        n->tasks().start([raw = n.get()](TaskScope::Guard) { return raw->syncContacts(); });
    } else if (index == 2) {
        refreshMessages();
    }
}

void registerPhoneScreen() {
    // The arguments come from the location of the route being built, so "tab=messages" affects
    // only a newly created screen.
    bindRouteBuilder(QStringLiteral("/phone"), [](const RouteState& route) {
        return new PhoneScreen(phoneScreenArgs(route.location));
    });
}

} // namespace velquin
