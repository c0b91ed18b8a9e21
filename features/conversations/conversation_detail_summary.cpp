// The conversation screen's summary block and the call's items under it.

#include "features/conversations/conversation_detail_parts.h"
#include "features/conversations/conversation_detail_screen.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/section_labels.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/conversations/ask_ai_chat_panel.h"
#include "features/conversations/collected_data_panel.h"
#include "features/conversations/conversation_rows.h"
#include "features/conversations/dashboard_screen.h"
#include "features/conversations/recording_card.h"
#include "features/conversations/usage_history_sheet.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

using conversation_detail_parts::iconButton;

// Glyphs of the icon font that no other screen uses.
constexpr char16_t kShareGlyph = 0xF497; // share-variant

} // namespace

// The header row comes in both forms, the card under it only when placeholder is false. A
// placeholder block is finished without a look at conversation_, so it needs no loaded
// conversation. The block has no parent yet: the caller has to put it in a layout or otherwise own
// it.
QWidget* ConversationDetailScreen::buildSummary(bool placeholder) {
    const AppLocalizations t = l10n();
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("summary"));
    auto* l = new QVBoxLayout(block);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* trailing = new QWidget;
    auto* tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    QToolButton* copy = iconButton(icon_glyphs::contentCopy, t.conversationDetailCopyConversation(),
                                   QStringLiteral("summary-copy"));
    QToolButton* share =
        iconButton(kShareGlyph, t.conversationDetailShareConversation(), QStringLiteral("summary-share"));
    // The screen is the context object of both connections, so Qt drops them when it is destroyed;
    // the lambdas test a guarded pointer again before the call.
    QPointer<ConversationDetailScreen> self(this);
    connect(copy, &QToolButton::clicked, this, [self] {
        if (self)
            self->copyConversation();
    });
    connect(share, &QToolButton::clicked, this, [self] {
        if (self)
            self->shareConversation();
    });
    if (placeholder) {
        // Disabled and unseen, but holding their room.
        for (QToolButton* b : {copy, share}) {
            // A hidden widget normally gives up its place in a layout. With retainSizeWhenHidden
            // the header keeps the size it has with live buttons, so nothing shifts when a full
            // block takes its place. sizePolicy() returns a copy, hence the set after the change.
            b->setEnabled(false);
            QSizePolicy keep = b->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            b->setSizePolicy(keep);
            b->hide();
        }
    }
    tl->addWidget(copy);
    tl->addWidget(share);
    // Reassigned on each build, the placeholder's included, so the member points at the share
    // button of the block built last.
    shareButton_ = share;
    l->addWidget(new AppSectionHeader(t.dashboardConversationdetailscreenSummary(), trailing));
    if (placeholder)
        return block;
    const ConversationSummaryState state = conversationSummaryState(conversation_);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace8);
    // Pending and unavailable get a glyph beside their phrase; for ready and none the text stands
    // alone.
    if (state == ConversationSummaryState::pending || state == ConversationSummaryState::unavailable) {
        auto* glyph = new QToolButton;
        // A tool button serves as a plain picture here: disabled, without focus, and cut to the
        // icon's own size. Top alignment holds it at the first line when the text wraps.
        glyph->setEnabled(false);
        glyph->setAutoRaise(true);
        glyph->setIcon(appIcon(state == ConversationSummaryState::pending ? icon_glyphs::timerSand
                                                                          : icon_glyphs::alertCircleOutline,
                               &AppColors::textSecondary));
        glyph->setIconSize(QSize(DesignTokens::kIconSmall, DesignTokens::kIconSmall));
        glyph->setFixedSize(DesignTokens::kIconSmall, DesignTokens::kIconSmall);
        glyph->setFocusPolicy(Qt::NoFocus);
        row->addWidget(glyph, 0, Qt::AlignTop);
    }
    // The account's summary reads in its own direction: a Latin one keeps its
    // order (its closing period at its end) in a right-to-left window.
    QString summary = conversationSummaryText(conversation_, t);
    // The other states show translated phrases, which follow the window's direction and need no
    // isolation. A summary that reads right to left is left as it is too.
    if (state == ConversationSummaryState::ready &&
        textDirectionIn(summary, Qt::RightToLeft) == Qt::LeftToRight)
        summary = PhoneNumberService::ltrIsolate(summary);
    auto* text = new ElidedLabel(summary, settingsTextTheme(this).bodyMedium,
                                 state == ConversationSummaryState::ready ? &AppColors::textPrimary
                                                                          : &AppColors::textSecondary);
    text->setObjectName(QStringLiteral("summary-text"));
    text->setMaxLines(0);

    row->addWidget(text, 1);
    l->addWidget(new AppCard(content));
    return block;
}

// Sorts actions_ into events and to-dos and gives each non-empty list a titled card. An item that
// is neither is left out. With nothing to show the result is nullptr, not an empty block, so the
// caller must test it before adding it to a layout.
QWidget* ConversationDetailScreen::buildActions() {
    const AppLocalizations t = l10n();
    // These point into actions_ and hold only while that container is unchanged, which is enough
    // for building. The callbacks below outlive this call and therefore keep a copy of the id.
    std::vector<const ActionResponse*> events;
    std::vector<const ActionResponse*> todos;
    for (const ActionResponse& item : actions_) {
        if (item.type == QLatin1String("event"))
            events.push_back(&item);
        else if (item.isAction())
            todos.push_back(&item);
    }
    if (events.empty() && todos.empty())
        return nullptr;
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("actions"));
    auto* l = new QVBoxLayout(block);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    QPointer<ConversationDetailScreen> self(this);
    const auto group = [&](const std::vector<const ActionResponse*>& items, const QString& title) {
        if (items.empty())
            return;
        l->addWidget(new AppSectionHeader(title));
        QList<QWidget*> rows;
        for (const ActionResponse* item : items) {
            ActionItemTileParams p;
            p.item = *item;
            p.showCategory = true;
            const QString itemId = item->id;
            p.onTap = [self, itemId] {
                if (!self)
                    return;
                // Looked up at tap time: the item opens as it stands in actions_ by then, not as
                // the tile was drawn, and an id that has since gone does nothing.
                for (const ActionResponse& a : self->actions_)
                    if (a.id == itemId) {
                        self->openItem(a);
                        // Leaves at once, so the loop does not step on over actions_ if openItem
                        // has changed it.
                        return;
                    }
            };
            // The list takes what isAction() accepts, while the status toggle asks for the exact
            // type "action"; other tiles are left without the callback.
            if (item->type == QLatin1String("action"))
                p.onToggleStatus = [self, itemId] {
                    if (self)
                        self->tasks().start([self, itemId](TaskScope::Guard) -> QCoro::Task<void> {
                            if (self)
                                co_await self->toggleStatus(itemId);
                        });
                };
            // The delete runs in the screen's scope: the tile goes with the next render.
            p.onDelete = [self, itemId]() -> QCoro::Task<void> {
                if (self)
                    self->tasks().start([self, itemId](TaskScope::Guard) -> QCoro::Task<void> {
                        if (self)
                            co_await self->deleteItem(itemId);
                    });
                // The tile's own task ends here without awaiting the deletion, so its completion
                // does not mean that the item is gone.
                co_return;
            };
            auto* tile = new ActionItemTile(p);
            tile->setObjectName(QStringLiteral("item-") + item->id);
            rows << tile;
        }
        l->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
        l->addSpacing(DesignTokens::kSpace16);
    };
    // Events come above to-dos whatever their order in actions_; within a card the items keep that
    // order.
    group(events, t.dashboardConversationdetailscreenCalendarEvents());
    group(todos, t.dashboardConversationdetailscreenActionItems());
    return block;
}

} // namespace velquin
