/*
 * Lets the user narrow the conversations list to one type or one contact and reports the result
 * through a callback. The show function puts the built content into a bottom sheet and adds a
 * clear button if a filter is set. The content holds the type chips and, below them, a section
 * that watches the actors provider and rebuilds its rows on each value. The filter state is copied
 * when the sheet opens, so the selection marks stay as they were then. A tap closes the sheet
 * first and then calls the callback with an (actor, type) pair of which at most one is set.
 */
#include "features/conversations/conversation_filter_sheet.h"

#include "core/constants/icon_glyphs.h"
#include "core/models/conversation_kind.h"
#include "core/services/contact_info.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/conversations/conversation_rows.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

// Holds the same seven keys as conversationFilterTypes() in another order, so a new type belongs
// in both lists. The static vector is built on the first call and the returned reference stays
// valid afterwards.
const std::vector<QString>& conversationFilterChipTypes() {
    static const std::vector<QString> types = {
        QStringLiteral("ai_talk"),       QStringLiteral("inbound_ai_answered"),
        QStringLiteral("inbound_calls"), QStringLiteral("outbound_calls"),
        QStringLiteral("job_calls"),     QStringLiteral("voice_notes"),
        QStringLiteral("voice_mail"),
    };
    return types;
}

// The pair is (actor, type). Unlike a contact, a type does not toggle: tapping the selected chip
// sets the same type again, and the clear button is the way to drop it.
std::pair<std::optional<QString>, std::optional<QString>> filterAfterType(const QString& type) {
    return {std::nullopt, type};
}

std::pair<std::optional<QString>, std::optional<QString>> filterAfterActor(const ConversationsState& state,
                                                                           const QString& actor) {
    // With contact A set, tapping A gives (none, none) and tapping B gives (B, none). With no
    // contact set the comparison is false, so the tapped one is taken.
    if (state.actorFilter == actor)
        return {std::nullopt, std::nullopt};
    return {actor, std::nullopt};
}

namespace {

// The sheet's content inset, kept by every line here: the contact rows run
// to the edges (their fills with them) and start their avatars at it.
constexpr int kSideInset = ModalTokens::kContentInset;

QWidget* sectionTitle(const QString& text) {
    auto* header = new AppSectionHeader(text);
    header->setAccessibleName(text);
    return atSheetInset(header);
}

// Follows the actors of the user's conversations inside the open sheet.
class ActorSection : public QWidget {
public:
    // The container is kept by reference and must outlive this widget. The sheet body is held as a
    // guarded pointer, because the rows need it to close the modal and it may be gone by then.
    ActorSection(ProviderContainer& container, ConversationsState state, ConversationFilterChoice choose,
                 QWidget* sheetBody)
        : container_(container), state_(std::move(state)), choose_(std::move(choose)), body_(sheetBody) {
        setObjectName(QStringLiteral("conversation.filter.actors"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        // Comes after the layout is set up, since show() writes into column_ as soon as a value
        // arrives.
        subscription_ = container_.watch(actorsProvider(QStringLiteral("conversations")), this,
                                         [this](const AsyncValue<QStringList>& value) { show(value); });
    }

private:
    void clear() {
        // Deleting a layout item does not delete its widget, so both are released. deleteLater
        // lets a widget whose signal is still being handled, such as the retry button, finish
        // first.
        while (QLayoutItem* item = column_->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
    }
    void show(const AsyncValue<QStringList>& value) {
        clear();
        const AppLocalizations t = localizationsOrEnglish(this);
        // The skeleton stands in only while there is nothing to show: a reload that still carries
        // a value passes on and keeps its rows. Loading is tested before the error, so a retry
        // without a value shows the skeleton again.
        if (value.isLoading() && !value.value) {
            auto* row = new QWidget;
            auto* chips = new QHBoxLayout(row);
            chips->setContentsMargins(kSideInset, 0, kSideInset, 0);
            chips->setSpacing(DesignTokens::kSpace12);
            for (int w : {96, 120, 80}) {
                auto* line = new SkeletonLine(w, 32, 16);
                chips->addWidget(line);
            }
            chips->addStretch(1);
            column_->addWidget(row);
            return;
        }
        // Tested before the value is read, so a failed reload shows the retry row even if an older
        // list is still held.
        if (value.hasError()) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(kSideInset, 0, kSideInset, 0);
            line->addWidget(new QLabel(t.activityContactsLoadFailed()), 1);
            auto* retry = new QPushButton(t.commonRetry());
            retry->setFlat(true);
            retry->setObjectName(QStringLiteral("conversation.filter.actors.retry"));
            ProviderContainer* c = &container_;
            // The row is the context object, so the connection ends when clear() disposes of it.
            // The new outcome comes back through the subscription to show().
            QObject::connect(retry, &QPushButton::clicked, row,
                             [c] { c->invalidate(actorsProvider(QStringLiteral("conversations"))); });
            line->addWidget(retry);
            column_->addWidget(row);
            return;
        }
        const QStringList actors = value.value.value_or(QStringList());
        if (actors.isEmpty()) {
            auto* none = new QLabel(t.dashboardDashboardscreenNoActorsAvailable());
            none->setWordWrap(true);
            column_->addWidget(atSheetInset(none));
            return;
        }
        // Names are looked up once per rebuild. The section watches the actors and not this cache,
        // so a contact renamed meanwhile appears with the next actors value.
        std::shared_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(container_);
        for (const QString& actor : actors) {
            const ContactInfo info = getContactInfo(actor, *contacts);
            AppListTileParams p;
            p.leading = new ContactAvatar(actor, 32);
            p.title = PhoneNumberService::ltrIsolateIfNumber(info.displayName);
            // A known contact shows its number under the name, or the raw actor if the record has
            // none; an unknown one has the title line alone.
            if (info.isKnownContact)
                p.subtitle = PhoneNumberService::ltrIsolate(info.phoneNumber.value_or(actor));
            p.selected = state_.actorFilter == actor;
            p.padding.setLeft(kSideInset);
            p.padding.setRight(kSideInset);
            if (p.selected)
                p.trailing = nullptr;
            QPointer<QWidget> body = body_;
            const auto choice = filterAfterActor(state_, actor);
            ConversationFilterChoice choose = choose_;
            // Captures copies and not this: closing the sheet can destroy the section, yet choose
            // must still run after it. The choice can be worked out in advance because state_ does
            // not change while the sheet is open.
            p.onTap = [body, choice, choose] {
                if (body)
                    closeAppModal(body);
                choose(choice.first, choice.second);
            };
            auto* tile = new AppListTile(p);
            tile->setObjectName(QStringLiteral("conversation.filter.actor.") + actor);
            column_->addWidget(tile);
        }
    }

    ProviderContainer& container_;
    ConversationsState state_;
    ConversationFilterChoice choose_;
    QPointer<QWidget> body_;
    QVBoxLayout* column_;
    ProviderSubscription subscription_;
};

} // namespace

QWidget* buildConversationFilterSheetContent(QWidget* context, ProviderContainer& container,
                                             const ConversationsState& state,
                                             ConversationFilterChoice choose) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("conversation.filter"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace12);
    column->addWidget(sectionTitle(t.conversationFilterTypeTitle()));
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, DesignTokens::kSpace12, DesignTokens::kSpace12);
    for (const QString& type : conversationFilterChipTypes()) {
        AppChipParams p;
        p.label = conversationTypeLabel(t, type);
        const std::optional<ConversationKind> kind = conversationKindForType(type);
        // A type that maps to no kind falls back to the icon chosen from the type key itself.
        p.icon = kind ? conversationKindIcon(*kind) : conversationTypeIcon(type);
        p.selected = state.typeFilter == type;
        QPointer<QWidget> self(body);
        p.onTap = [self, type, choose] {
            if (self)
                closeAppModal(self);
            const auto choice = filterAfterType(type);
            choose(choice.first, choice.second);
        };
        auto* chip = new AppChip(p);
        chip->setObjectName(QStringLiteral("conversation.filter.type.") + type);
        flow->addWidget(chip);
    }
    column->addWidget(atSheetInset(chips));
    column->addWidget(sectionTitle(t.dashboardDashboardscreenByActor()));
    column->addWidget(new ActorSection(container, state, choose, body));
    column->addStretch(1);
    return body;
}

void showConversationFilterSheet(QWidget* context, ProviderContainer& container,
                                 const ConversationsState& state, ConversationFilterChoice choose) {
    const AppLocalizations t = localizationsOrEnglish(context);
    QWidget* body = buildConversationFilterSheetContent(context, container, state, choose);
    AppBottomSheetOptions options;
    options.title = t.activityFilter();
    options.edgeToEdge = true; // every line keeps the inset itself
    // Decided once at opening, from the same state the chips and rows were built with.
    if (state.typeFilter || state.actorFilter) {
        auto* clear = new QPushButton(t.conversationFilterClear());
        clear->setFlat(true);
        clear->setObjectName(QStringLiteral("conversation.filter.clear"));
        QPointer<QWidget> self(body);
        QObject::connect(clear, &QPushButton::clicked, clear, [self, choose] {
            if (self)
                closeAppModal(self);
            choose(std::nullopt, std::nullopt);
        });
        options.trailing = clear;
    }
    // The sheet runs on by itself and this function returns without waiting for it; the outcome
    // reaches the caller through choose alone, and dismissing the sheet without a tap calls
    // nothing here.
    detach(showAppBottomSheet(context, body, options), QStringLiteral("Conversation filter sheet"));
}

} // namespace velquin
