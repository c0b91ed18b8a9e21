// The conversation screen's header: who, when, and the header's buttons.

#include "features/conversations/conversation_detail_parts.h"
#include "features/conversations/conversation_detail_screen.h"

#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shimmer.h"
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
constexpr char16_t kTrashGlyph = 0xF1C0;  // delete
constexpr char16_t kFollowGlyph = 0xF1A4; // crosshairs-gps

// Tries the format with milliseconds first and the plain one second. A missing field and
// unreadable text both end as nullopt, so a caller gets either a valid time or none.
std::optional<QDateTime> createdAtOf(const Json& record) {
    const std::optional<QString> text = wire::textAt(record, "CreatedAt");
    if (!text)
        return std::nullopt;
    QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(*text, Qt::ISODate);
    return at.isValid() ? std::optional(at) : std::nullopt;
}

} // namespace

// Rebuilds the header and the date line as a whole, but only when something they show has changed.
// That makes it cheap enough to call after any change of state, as setFollowPlayback and
// onPlayerState do.
void ConversationDetailScreen::renderHeader() {
    const AppLocalizations t = l10n();
    const Json& s = source();
    // Trimming comes before the test, so a title made only of spaces gets the default too.
    QString title = wire::textAt(s, "Title").value_or(QString()).trimmed();
    if (title.isEmpty())
        title = t.conversationDetailDefaultTitle();
    const bool expanded = isExpandedOrLarger(this);
    const bool aiTalk = wire::textAt(conversation_, "conversation_type") == QStringLiteral("ai_talk");
    // A screen that isn't embedded has the button. An embedded one has it only if it was given
    // onClose, or while Ask AI mode is on and there is a mode to go back from.
    const bool showBack = !(args_.embedded && !args_.onClose) || askAiMode_;
    // These labels repeat the conditions of the overflow actions further down, and the two must be
    // changed together. In an expanded window outside Ask AI mode, a conversation that isn't an AI
    // talk has four labels; a smaller window has only the delete label.
    QStringList labels;
    if (expanded && !aiTalk && !askAiMode_)
        labels << t.dashboardConversationdetailscreenAskAi();
    if (expanded)
        labels << t.dashboardConversationdetailscreenNewAction()
               << t.dashboardConversationdetailscreenNewEvent();
    labels << t.dashboardScreenDeleteConversationConfirm();
    const std::optional<QDateTime> created = createdAtOf(s);
    const QString date = created ? formatDateTime(this, created->toLocalTime(), true) : QString();
    // Joins the values that decide how the header looks. The window size gets in through the
    // labels and the loading state through its own flag, which the date line needs for its
    // shimmer. A newly shown value must be added here, or the early return below would leave the
    // old header standing.
    const QString key = QStringList{title,
                                    labels.join(u'|'),
                                    QString::number(showBack),
                                    QString::number(isPlaying_),
                                    QString::number(followPlayback_),
                                    date,
                                    QString::number(isLoading_)}
                            .join(u'\n');
    // The check of header_ makes sure a header is built when there is none yet, whatever the key
    // says.
    if (key == headerKey_ && header_)
        return;
    headerKey_ = key;
    menuLabels_ = labels;
    QPointer<ConversationDetailScreen> self(this);
    AppPageHeaderParams p;
    p.titleText = title;
    p.showBack = showBack;
    p.localBack = args_.embedded;
    AppBackButtonParams back;
    back.onPressed = [self] {
        if (self)
            self->goBack();
    };
    back.deferToTitleBar = !args_.embedded;
    p.leading = new AppBackButton(back);
    // The follow button exists only during playback. The playing flag is part of the key, so
    // starting or pausing brings the button in or takes it out.
    if (isPlaying_) {
        auto* follow =
            iconButton(kFollowGlyph, t.conversationDetailFollowPlayback(), QStringLiteral("follow-playback"));
        follow->setCheckable(true);
        follow->setChecked(followPlayback_);
        follow->setIcon(
            appIcon(kFollowGlyph, followPlayback_ ? &AppColors::tint : &AppColors::textSecondary));
        // The new value is taken from followPlayback_, not from the button's checked state. The
        // call leads back into this method, which replaces the header holding the button that was
        // just clicked.
        connect(follow, &QToolButton::clicked, this, [self] {
            if (self)
                self->setFollowPlayback(!self->followPlayback_);
        });
        p.actions << follow;
    }
    if (expanded && !aiTalk && !askAiMode_)
        p.overflowActions << AppHeaderAction{t.dashboardConversationdetailscreenAskAi(), icon_glyphs::autoFix,
                                             [self] {
                                                 if (self)
                                                     self->handleHeaderAction(QStringLiteral("ask_ai"));
                                             }};
    if (expanded) {
        p.overflowActions << AppHeaderAction{t.dashboardConversationdetailscreenNewAction(),
                                             icon_glyphs::playlistPlus, [self] {
                                                 if (self)
                                                     self->handleHeaderAction(QStringLiteral("action"));
                                             }};
        p.overflowActions << AppHeaderAction{t.dashboardConversationdetailscreenNewEvent(),
                                             icon_glyphs::calendarPlus, [self] {
                                                 if (self)
                                                     self->handleHeaderAction(QStringLiteral("event"));
                                             }};
    }
    // Deleting is offered at every window size and in every mode, unlike the entries above.
    p.overflowActions << AppHeaderAction{t.dashboardScreenDeleteConversationConfirm(), kTrashGlyph,
                                         [self] {
                                             if (!self)
                                                 return;
                                             self->tasks().start(
                                                 [self](TaskScope::Guard) -> QCoro::Task<void> {
                                                     if (self)
                                                         co_await self->deleteConversation();
                                                 });
                                         },
                                         true};
    auto* header = new AppPageHeader(p);
    header->setObjectName(QStringLiteral("conversation-header"));
    if (header_) {
        // replaceWidget hands back the layout item of the old header, which the caller owns, so it
        // is deleted here. The widget itself is not part of that item and needs its own deletion.
        delete frame_->replaceWidget(header_, header);
        // Deletion is deferred because this can run inside a click on one of the old header's
        // buttons, and destroying the button during its own signal would crash.
        header_->deleteLater();
    } else {
        frame_->insertWidget(0, header);
    }
    header_ = header;

    // The date line under the title, indented to line up with it.
    QLayout* dl = dateLine_->layout();
    // An item taken from a layout belongs to the caller, and its widget has to be released
    // separately. The loop also removes the stretch added at the end of the last run, which would
    // otherwise build up with every render.
    while (QLayoutItem* item = dl->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    dl->setContentsMargins(AppPageHeader::metadataStartInset(this, showBack, args_.embedded), 0, 16, 0);
    // A known date wins even while loading. The shimmer appears only while loading without one,
    // and if loading has ended without a date the line stays empty.
    if (!date.isEmpty()) {
        auto* label = new ElidedLabel(date, settingsTextTheme(this).bodySmall, &AppColors::textSecondary);
        label->setObjectName(QStringLiteral("conversation-date"));
        dl->addWidget(label);
    } else if (isLoading_) {
        auto* line = new SkeletonLine(120, settingsTextTheme(this).bodySmall.lineHeight());
        dl->addWidget(new ShimmerLoading(line));
    }
    // The cast relies on the date line being set up with a QHBoxLayout. The stretch takes up the
    // spare width and keeps the label at the leading edge.
    static_cast<QHBoxLayout*>(dl)->addStretch();
}

} // namespace velquin
