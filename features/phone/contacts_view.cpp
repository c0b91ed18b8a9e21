/*
 * Builds a searchable list of pinned AI numbers and merged contacts, and the dialog through which
 * one contact is called, texted, edited or deleted. Two provider watches fill the stored sources
 * (merged_ and aiNumbers_), and rebuildRows filters these with query_ and hands the result to the
 * list model. Writes take the opposite way: a sync or a delete changes the shared contacts cache,
 * whose watch then refreshes the rows. The dialog runs as a coroutine that may outlive a wait, so
 * the view is checked through a QPointer after each one.
 */
#include "features/phone/contacts_view.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/logging/dev_log.h"
#include "core/models/velquin_capability.h"
#include "core/navigation/app_destinations.h"
#include "core/router/app_router.h"
#include "core/services/contact_pages.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/role_label.h"
#include "core/widgets/screen_skeletons.h"
#include "features/phone/contact_form.h"
#include "features/phone/phone_keypad_request.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Contacts");
// The dialog closes with one of these strings as its answer. The two prefixes carry the chosen
// number behind them, as in "call:+15550100", and neither plain word starts with a prefix, so the
// answers can't be confused.
const QString kDelete = QStringLiteral("delete");
const QString kEdit = QStringLiteral("edit");
const QString kCallPrefix = QStringLiteral("call:");
const QString kMessagePrefix = QStringLiteral("message:");

// Two outcomes for an open set of types: whatever isn't "SPEAK_WITH_AI", an empty or new type
// included, counts as the meeting recorder. The row's icon, its title and the name used in the
// search all go through here, so they agree.
VelquinCapability aiCapability(const AINumberEntry& entry) {
    return entry.type == QLatin1String("SPEAK_WITH_AI") ? VelquinCapability::aiAssistant
                                                        : VelquinCapability::meetingRecorder;
}

} // namespace

// Works in two passes over the slots: device contacts claim free keys, then server contacts take
// keys over. A contact with several numbers may hold several slots, so duplicates are removed by
// id before the sort.
CachedContactList mergedContacts(const ContactsCacheState& state) {
    // Each number's key holds a slot; the holders keep the order keys were first seen in.
    qsizetype numbers = 0;
    // Counted first to reserve once: each number opens at most one slot, so this is an upper bound
    // for both the hash and the holders.
    for (const auto* list : {&state.contacts, &state.serverContacts}) {
        for (const CachedContactPtr& c : *list) {
            numbers += c->phoneNumbers.size();
        }
    }
    QHash<QString, size_t> slotOf;
    slotOf.reserve(numbers);
    std::vector<CachedContactPtr> holders;
    holders.reserve(static_cast<size_t>(numbers));
    // Replacing a holder changes just that slot. A device contact that loses one number to a
    // server contact still appears if it holds a slot for another number.
    const auto place = [&](const CachedContactPtr& contact, bool overwrite) {
        for (const QString& number : contact->phoneNumbers) {
            const std::optional<QString> key = contactPhoneKey(number);
            // A number that gives no key can't be compared with others, so it claims no slot.
            if (!key) {
                continue;
            }
            const auto it = slotOf.constFind(*key);
            if (it == slotOf.constEnd()) {
                slotOf.insert(*key, holders.size());
                holders.push_back(contact);
            } else if (overwrite) {
                holders[*it] = contact;
            }
        }
    };
    // Without overwriting, the first device contact seen with a number keeps it. This pass has to
    // come before the server pass, or device contacts would find the shared keys already taken and
    // the slot order would change.
    for (const CachedContactPtr& c : state.contacts) {
        place(c, false);
    }
    for (const CachedContactPtr& c : state.serverContacts) {
        place(c, true);
    }
    CachedContactList out;
    out.reserve(static_cast<qsizetype>(holders.size()) + state.serverContacts.size());
    QSet<QString> taken;
    taken.reserve(static_cast<qsizetype>(holders.size()) + state.serverContacts.size());
    // The set's size tells whether the id was new, which saves a separate lookup. The first
    // occurrence stays: holders A, B, A give A, B.
    const auto takeOnce = [&](const CachedContactPtr& c) {
        const qsizetype before = taken.size();
        taken.insert(c->id);
        if (taken.size() != before) {
            out << c;
        }
    };
    for (const CachedContactPtr& c : holders) {
        takeOnce(c);
    }
    // Contacts without numbers hold no slot and would be lost without this loop. It covers server
    // contacts alone, so a device contact without a number stays out of the list.
    for (const CachedContactPtr& c : state.serverContacts) {
        if (c->phoneNumbers.isEmpty()) {
            takeOnce(c);
        }
    }
    // By lower-cased name, each name lowered once rather than at every comparison.
    std::vector<std::pair<QString, CachedContactPtr>> named;
    named.reserve(static_cast<size_t>(out.size()));
    for (const CachedContactPtr& c : out) {
        named.emplace_back(c->displayName.toLower(), c);
    }
    // Stable, so contacts with equal lower-cased names keep their slot order and don't swap places
    // between rebuilds. The comparison is by character code, not by the rules of a language.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 0; i < out.size(); ++i) {
        out[i] = std::move(named[static_cast<size_t>(i)].second);
    }
    return out;
}

// The text compared is lowered here but the query is not, so a query with a capital letter would
// miss names and e-mails. An empty query matches any contact that gets here, since each string
// contains the empty one.
bool contactMatches(const CachedContact& contact, const QString& query) {
    if (contact.displayName.toLower().contains(query)) {
        return true;
    }
    for (const QString& number : contact.originalPhoneNumbers) {
        if (number.contains(query)) {
            return true;
        }
    }
    return std::any_of(contact.emails.begin(), contact.emails.end(),
                       [&query](const QString& e) { return e.toLower().contains(query); });
}

// The name comes from the caller because it depends on the language: the search has to find the
// title the row shows. The number is compared in its stored form, not in the formatted one on the
// row.
bool aiNumberMatches(const AINumberEntry& entry, const QString& name, const QString& query) {
    return name.toLower().contains(query) || entry.number.contains(query);
}

// Both pointers are taken by value, so the coroutine's frame keeps the client and the cache alive
// across its waits, even if the view that started it is gone.
QCoro::Task<void> checkServerContactsSync(std::shared_ptr<ApiClient> api,
                                          std::shared_ptr<ContactsCacheService> cache) {
    try {
        const Json probe = co_await api->getContacts(1);
        // An answer without a version counts as version 0, and one without a readable time leaves
        // lastUpdated empty. The cache judges both, and either one being behind is enough to start
        // the download.
        const qint64 version = contactBookVersion(probe).value_or(0);
        std::optional<QDateTime> lastUpdated;
        if (const auto text = wire::textAt(probe, "last_updated")) {
            lastUpdated = wire::utcDateTime(*text);
        }
        if (!cache->isVersionBehind(version) && !cache->needsServerSync(lastUpdated)) {
            devLog(QStringLiteral("Server contacts up to date (version: %1)").arg(version), kTag);
            co_return;
        }
        devLog(QStringLiteral("Server contacts changed (version: %1), syncing").arg(version), kTag);
        ContactPages pages = co_await fetchAllContactPages(api, std::nullopt);
        // The count is read before the contacts are moved away, as the vector can't be relied on
        // afterwards.
        const int total = static_cast<int>(pages.contacts.size());
        // The version goes in only once the contacts it stands for are in.
        co_await cache->mergeServerContacts(std::move(pages.contacts), pages.lastUpdated);
        // This is the version from the probe, not one read after the download. If the book changes
        // in between, the cache records the older version and a later check can still notice the
        // difference. If the merge throws, this line isn't reached and the old version stays.
        cache->setVersion(version);
        devLog(QStringLiteral("Synced contacts from server"), kTag,
               {.payload = {{QStringLiteral("count"), total}}});
    } catch (...) {
        devError(QStringLiteral("Error checking server contacts"), kTag,
                 LogError::of(std::current_exception()));
    }
}

ContactsView::ContactsView(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("phone.contacts"));
}

ContactsView::~ContactsView() = default;

// Order matters here: the search controller, the list and the model exist before the watches
// start, because their callbacks end in rebuildRows, which does nothing without a model. Without a
// provider container nothing is built, and the member pointers stay null.
void ContactsView::build() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    const AppLocalizations t = l10n();
    auto* column = new QVBoxLayout(this);
    new PageInsets(this, column, 0, 0, DesignTokens::kSpace8);
    column->setSpacing(DesignTokens::kSpace8);

    search_ = new AppTextController(QString(), this);
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(kSearchDelayMs);
    // The query is lowered here, once per pause in typing, which meets the lower-case rule of the
    // match functions. Until the timer fires, query_ still holds the previous search while the
    // field already shows the new text.
    connect(searchTimer_, &QTimer::timeout, this, [this] {
        query_ = search_->text().toLower();
        rebuildRows();
    });
    // Each keystroke restarts the single-shot timer, so typing "ann" quickly filters once, 200 ms
    // after the last letter. An emptied field skips the delay and brings the whole list back at
    // once.
    connect(search_, &AppTextController::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            clearSearch();
            return;
        }
        searchTimer_->start();
    });
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
    auto* field = searchField_ = new AppTextField({.label = t.phoneContactsviewSearchContacts(),
                                                   .controller = search_,
                                                   .keyboardType = AppKeyboardType::text,
                                                   .clearable = true,
                                                   .autocorrect = false,
                                                   .enableSuggestions = false});
    field->setObjectName(QStringLiteral("phone.contacts.search"));
    searchRow->addWidget(field);
    // Stays null inside a duo bar, and the tab order at the end of the layout code depends on
    // that.
    QToolButton* add = nullptr;
    // Inside a duo bar the bar carries this action.
    if (!hasDuoBar(this)) {
        add = profileIconButton(icon_glyphs::plus, &AppColors::textPrimary, t.phoneContactsviewAddContact());
        add->setObjectName(QStringLiteral("phone.contacts.add"));
        connect(add, &QToolButton::clicked, this,
                [] { AppRouter::instance().push(QStringLiteral("/contacts/add")); });
        searchRow->addWidget(add, 0, Qt::AlignVCenter);
    }
    column->addLayout(searchRow);

    list_ = new PaginatedListView;
    list_->setObjectName(QStringLiteral("phone.contacts.list"));
    RichRowDelegate::attach(list_->listView());
    // The page shows below the last row, as it does behind the rows.
    list_->listView()->viewport()->setAutoFillBackground(false);
    // The closures below are kept by the model and the list and run later, so they reach the view
    // through this guarded pointer instead of a bare this.
    QPointer<ContactsView> self(this);
    PagedListAdapter<ContactsRow>::Presenter presenter;
    // The prefixes keep the two kinds of row apart: a contact whose id happened to equal an AI
    // number's digits would otherwise share its id. A row without an AI number must have a
    // contact, as it is dereferenced here without a check; rebuildRows makes rows of just these
    // two kinds.
    presenter.id = [](const ContactsRow& r) {
        return r.aiNumber ? QStringLiteral("ai:") + r.aiNumber->number : QStringLiteral("c:") + r.contact->id;
    };
    presenter.section = [](const ContactsRow& r) { return r.section; };
    presenter.rich = [self](const ContactsRow& r) {
        // Looked up for each row rather than captured, so rows presented after a change of
        // language use the new texts.
        const AppLocalizations l = localizationsOrEnglish(self.data());
        RichRow row;
        if (r.aiNumber) {
            const VelquinCapability capability = aiCapability(*r.aiNumber);
            row.id = QStringLiteral("ai:") + r.aiNumber->number;
            row.leadingIcon = capabilityIcon(capability);
            row.leadingTone = RichRowTone::tint;
            row.title = firstRunCapabilityName(l, capability);
            row.subtitle = PhoneNumberService::formatForDisplayLtr(r.aiNumber->number);
            return row;
        }
        const CachedContact& contact = *r.contact;
        row.id = QStringLiteral("c:") + contact.id;
        row.avatar = RichRowAvatar{avatarInitials(contact.displayName), contact.photoUrl.value_or(QString())};
        row.title = PhoneNumberService::ltrIsolateIfNumber(contact.displayName);
        // The second line falls back in steps: the first number as entered, then the first e-mail,
        // then a fixed text. A contact with both a number and an e-mail shows the number.
        if (!contact.originalPhoneNumbers.isEmpty()) {
            row.subtitle = PhoneNumberService::formatForDisplayLtr(contact.originalPhoneNumbers.first());
        } else if (!contact.emails.isEmpty()) {
            row.subtitle = contact.emails.first();
        } else {
            row.subtitle = l.phoneContactsviewNoContactInfo();
        }
        return row;
    };
    model_ = new PagedListAdapter<ContactsRow>(std::move(presenter), this);
    model_->setMessageContext(this);
    list_->setModel(model_);
    list_->setLoadingBuilder(
        [](QWidget* p) { return static_cast<QWidget*>(new GroupedRowsSkeleton({}, p)); });
    list_->setEmptyBuilder([self](QWidget* p) {
        const AppLocalizations l = localizationsOrEnglish(p);
        EmptyStateParams params;
        // An empty list has two meanings. With a query in force the message quotes the text as
        // typed, not the lowered query, and offers to clear it; otherwise it invites the user to
        // add a contact, provided the router has a screen for that.
        if (self && !self->query_.isEmpty()) {
            params.title = l.phoneContactsviewNoContactsFoundFor(self->search_->text().trimmed());
            params.secondaryLabel = l.searchBarWidgetClear();
            params.onSecondary = [self] {
                if (self)
                    self->clearSearch();
            };
        } else {
            params.title = l.phoneContactsviewNoContactsAvailable();
            params.message = l.phoneContactsEmptyBodyNoSync();
            if (routeHasScreen(QStringLiteral("/contacts/add"), QStringLiteral("/contacts/add"))) {
                params.actionLabel = l.phoneContactsviewAddContact();
                params.onAction = [] { AppRouter::instance().push(QStringLiteral("/contacts/add")); };
            }
        }
        return static_cast<QWidget*>(new EmptyState(params, p));
    });
    const auto open = [self](const QModelIndex& index) {
        if (!self)
            return;
        // The index is turned into a row at the moment of the click, and a position the model no
        // longer has gives null and is ignored.
        const ContactsRow* row = self->model_->itemAt(index.row());
        if (!row)
            return;
        // An AI number has no dialog and is called straight away, while a contact opens its dialog
        // first.
        if (row->aiNumber) {
            self->callNumber(row->aiNumber->number);
        } else if (row->contact) {
            self->openContact(*row->contact);
        }
    };
    connect(list_->listView(), &QListView::activated, this, open);
    connect(list_->listView(), &QListView::clicked, this, open);
    column->addWidget(list_, 1);
    setFocusProxy(field);
    if (add) {
        QWidget::setTabOrder(field, add);
        QWidget::setTabOrder(add, list_->listView());
    } else {
        QWidget::setTabOrder(field, list_->listView());
    }

    // The merge is done here and stored, so a new query filters merged_ without merging and
    // sorting again.
    watch(contactsCacheProvider, [this](const ContactsCacheState& s) {
        merged_ = mergedContacts(s);
        cacheLoaded_ = s.isLoaded;
        rebuildRows();
    });
    watch(aiNumbersProvider, [this](const AsyncValue<AINumbersData>& v) {
        // Emptied before the value is looked at, so numbers from an earlier state don't linger
        // when the new one has no value. Entries not marked as default are left out.
        aiNumbers_.clear();
        if (v.value) {
            for (const AINumberEntry& e : v.value->numbers) {
                if (e.isDefault)
                    aiNumbers_.push_back(e);
            }
        }
        // Loading counts only while there is neither an earlier value nor an error. A refresh with
        // numbers already known therefore keeps its rows, and a failed load lets the empty state
        // appear instead of an endless skeleton.
        aiLoading_ = v.isLoading() && !v.value && !v.hasError();
        rebuildRows();
    });

    // The permission can change while the program is in the background, so
    // it is computed again on each return; the list does not use its value.
    watch(contactsPermissionProvider, [](const AsyncValue<bool>&) {});
    // The view is the connection's context, so Qt drops the connection when the view is destroyed.
    // States other than active cause no new request.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (ProviderContainer* pc = container(); pc && state == Qt::ApplicationActive) {
            pc->invalidate(contactsPermissionProvider);
        }
    });

    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    std::shared_ptr<ContactsCacheService> cache = contactsCacheProvider.notifier(*c);
    // Put off until the event loop runs again, so build has finished before either task touches
    // the cache. If the view is destroyed before that, neither starts. Both belong to the cache's
    // task scope and capture no view, and the second doesn't wait for the first.
    QTimer::singleShot(0, this, [this, api, cache] {
        cache->tasks().start([cache](TaskScope::Guard) { return cache->syncContacts(); });
        cache->tasks().start([api, cache](TaskScope::Guard) { return checkServerContactsSync(api, cache); });
    });
}

// The rows are rebuilt because section titles are stored in them, and because AI names are matched
// in the current language: a query in force may fit different rows after the switch.
void ContactsView::retranslate() {
    if (searchField_) {
        searchField_->setLabel(l10n().phoneContactsviewSearchContacts());
    }
    rebuildRows();
}

// Stopping the timer comes first, or a pending search could run after the clearing. Emptying the
// field can lead back here through textChanged; the two checks end that recursion and keep the
// rows from being rebuilt twice, since whichever call empties query_ first does the rebuild.
void ContactsView::clearSearch() {
    searchTimer_->stop();
    if (!search_->text().isEmpty()) {
        search_->clear();
    }
    if (!query_.isEmpty()) {
        query_.clear();
        rebuildRows();
    }
}

// The single place that turns the stored sources and the query into rows. AI numbers go in first,
// which is what pins their section on top; contacts follow in the order of merged_ and are shared
// by pointer, not copied.
void ContactsView::rebuildRows() {
    if (!model_) {
        return;
    }
    const AppLocalizations t = l10n();
    PagedListState<ContactsRow> state;
    const QString aiSection = t.phoneContactsviewVelquinSectionHeader();
    const QString contactsSection = t.glassNavigationRailContacts();
    for (const AINumberEntry& e : aiNumbers_) {
        if (query_.isEmpty() || aiNumberMatches(e, firstRunCapabilityName(t, aiCapability(e)), query_)) {
            state.items.push_back(ContactsRow{e, nullptr, aiSection});
        }
    }
    for (const CachedContactPtr& c : merged_) {
        if (query_.isEmpty() || contactMatches(*c, query_)) {
            state.items.push_back(ContactsRow{std::nullopt, c, contactsSection});
        }
    }
    // The skeleton needs three things at once: no rows, no query, and a source still loading. One
    // AI number that has arrived ends it even if the contacts are still to come, and a search
    // without hits shows the "not found" message rather than a skeleton.
    state.isLoading = state.items.empty() && query_.isEmpty() && (!cacheLoaded_ || aiLoading_);
    model_->setState(state);
}

// The contact is captured by value because the reference may point into a row or a cache state
// that is replaced while the dialog is open.
void ContactsView::openContact(const CachedContact& contact) {
    tasks().start([this, contact](TaskScope::Guard) { return showContactDialog(contact); });
}

// Reads the user's registered numbers once, builds the dialog's content from them, waits for the
// answer string and acts on it. The content doesn't change if the numbers load while the dialog is
// open.
QCoro::Task<void> ContactsView::showContactDialog(CachedContact contact) {
    QPointer<ContactsView> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    const AppLocalizations t = l10n();
    const AsyncValue<RegisteredNumbersData> numbers = c->read(registeredNumbersProvider);
    const bool loaded = numbers.value.has_value();
    bool eligible = false;
    bool blocked = false;
    // Three cases follow. While the numbers aren't loaded, there are neither call buttons nor a
    // notice. One eligible number enables the buttons. If none is eligible, a notice explains it,
    // with its own text when a prepaid number is blocked; blocked is therefore left false as soon
    // as one number is eligible.
    if (loaded) {
        const auto& list = numbers.value->registeredNumbers;
        eligible =
            std::any_of(list.begin(), list.end(), [](const auto& n) { return n.isOutboundEligible(); });
        blocked = !eligible && std::any_of(list.begin(), list.end(),
                                           [](const auto& n) { return n.isPrepaidCallerBlocked(); });
    }
    const bool sms = routeHasScreen(QStringLiteral("/sms/x"), QStringLiteral("/sms/:phone"));

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("phone.contacts.dialog"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace8);
    column->addWidget(dialogTitle(PhoneNumberService::ltrIsolateIfNumber(contact.displayName)));
    if (!contact.originalPhoneNumbers.isEmpty() && loaded && !eligible) {
        auto* notice =
            new QLabel(blocked ? t.prepaidCallerIdNoneEligible() : t.phoneKeypadviewNoVerifiedCallerId());
        notice->setObjectName(QStringLiteral("phone.contacts.dialog.notice"));
        notice->setWordWrap(true);
        column->addWidget(notice);
    }
    // The last button added, used to chain the tab order across lines. Two numbers with messaging
    // give message, call, message, call, then edit and delete.
    QWidget* previous = nullptr;
    for (const QString& number : contact.originalPhoneNumbers) {
        auto* line = new QHBoxLayout;
        auto* text = new PhoneNumberText(PhoneNumberService::formatForDisplay(number));
        text->setMinimumHeight(48);
        line->addWidget(text, 1);
        if (eligible) {
            if (sms) {
                auto* message = new QPushButton(t.commonMessage());
                message->setProperty("variant", QStringLiteral("outlined"));
                message->setObjectName(QStringLiteral("phone.contacts.dialog.message"));
                // The buttons don't act themselves: they close the dialog with an answer, and the
                // action runs after the wait below, when the dialog is out of the way. The number
                // is captured by value because the loop moves on.
                connect(message, &QPushButton::clicked, body,
                        [body, number] { closeAppModal(body, kMessagePrefix + number); });
                line->addWidget(message);
                if (previous)
                    QWidget::setTabOrder(previous, message);
                previous = message;
            }
            auto* call = new QPushButton(t.commonCall());
            call->setObjectName(QStringLiteral("phone.contacts.dialog.call"));
            connect(call, &QPushButton::clicked, body,
                    [body, number] { closeAppModal(body, kCallPrefix + number); });
            line->addWidget(call);
            if (previous)
                QWidget::setTabOrder(previous, call);
            previous = call;
        }
        column->addLayout(line);
    }
    for (const QString& email : contact.emails) {
        auto* line = new QLabel(email);
        line->setObjectName(QStringLiteral("phone.contacts.dialog.email"));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(line);
    }
    // Edit and delete are offered for contacts made by hand; others get a dialog without these
    // actions.
    if (contact.isManual()) {
        auto* actions = new QHBoxLayout;
        actions->setSpacing(DesignTokens::kSpace12);
        auto* edit = new QPushButton(appIcon(icon_glyphs::pencil, &AppColors::tintForeground),
                                     t.mcpServerActionEdit());
        edit->setObjectName(QStringLiteral("phone.contacts.dialog.edit"));
        edit->setProperty("variant", QStringLiteral("text"));
        connect(edit, &QPushButton::clicked, body, [body] { closeAppModal(body, kEdit); });
        auto* remove =
            new QPushButton(appIcon(icon_glyphs::deleteBin, &AppColors::errorForeground), t.commonDelete());
        remove->setObjectName(QStringLiteral("phone.contacts.dialog.delete"));
        remove->setProperty("variant", QStringLiteral("text"));
        remove->setProperty("tone", QStringLiteral("error"));
        connect(remove, &QPushButton::clicked, body, [body] { closeAppModal(body, kDelete); });
        actions->addWidget(edit, 1);
        actions->addWidget(remove, 1);
        if (previous)
            QWidget::setTabOrder(previous, edit);
        QWidget::setTabOrder(edit, remove);
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        column->addWidget(rule);
        column->addLayout(actions);
    }

    auto shown = showAppDialog<QString>(this, body);
    const std::optional<QString> choice = co_await shown;
    // No answer means the dialog was dismissed, for instance with Escape. The view may also have
    // been destroyed during the wait, and this check must precede any use of its members.
    if (!self || !choice) {
        co_return;
    }
    if (*choice == kEdit) {
        AppRouter::instance().push(QStringLiteral("/contacts/edit"),
                                   QVariant::fromValue(editableContactOf(contact, l10n())));
    } else if (*choice == kDelete) {
        co_await deleteContact(contact);
    } else if (choice->startsWith(kCallPrefix)) {
        // Cutting off the prefix leaves the number as entered: "call:" has five characters, so
        // "call:+15550100" gives "+15550100".
        callNumber(choice->mid(kCallPrefix.size()));
    } else if (choice->startsWith(kMessagePrefix)) {
        // The number becomes one segment of the route, so characters with a meaning in a path are
        // encoded: "+1 555" turns into "%2B1%20555". The result is plain ASCII, which makes the
        // Latin-1 conversion exact.
        AppRouter::instance().push(QStringLiteral("/sms/") + QString::fromLatin1(QUrl::toPercentEncoding(
                                                                 choice->mid(kMessagePrefix.size()))));
    }
}

// Asks first, then deletes on the service, and changes the cache once the service has answered.
// The list isn't touched here: the cache watch set up in build drops the row.
QCoro::Task<void> ContactsView::deleteContact(CachedContact contact) {
    QPointer<ContactsView> self(this);
    const AppLocalizations t = l10n();
    auto asked = showAppConfirmDialog(this, t.phoneContactsviewDeleteContact(),
                                      t.phoneContactsviewDeleteContactConfirmation(contact.displayName),
                                      t.phoneContactsDeleteContactAction(), true);
    if (!co_await asked || !self) {
        co_return;
    }
    // Fetched after the confirmation, not before it, because the container may have changed or
    // gone while the question was open.
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    std::shared_ptr<ContactsCacheService> cache = contactsCacheProvider.notifier(*c);
    bool deleted = false;
    try {
        const Json answer = co_await api->deleteContact(contact.id, tasks().token());
        // The answer's version goes along with the removal, so the cached book and its version
        // move together; a book at version 1 whose delete answers 2 is then at 2. If the request
        // throws, this is skipped and the contact stays.
        cache->removeServerContact(contact.id, contactBookVersion(answer));
        deleted = true;
    } catch (...) {
        devError(QStringLiteral("Failed to delete contact"), kTag, LogError::of(std::current_exception()));
    }
    // The outcome is carried out of the try block in a flag, so one check of the view covers both
    // notifications, which need it as their anchor.
    if (!self) {
        co_return;
    }
    if (deleted) {
        AppNotificationOverlay::show(this, t.phoneContactsviewContactDeleted(), {.isSuccess = true});
    } else {
        AppNotificationOverlay::show(this, t.phoneContactsviewFailedToDeleteContact(), {.isError = true});
    }
}

// Shared by AI rows and the dialog's call button. Without a container the call is silently
// dropped.
void ContactsView::callNumber(const QString& number) {
    if (ProviderContainer* c = container()) {
        startPhoneCall(*c, number, this);
    }
}

} // namespace velquin
