/*
 * Lists the numbers that opted out of call recording and lets the user remove one. build sets up
 * the page and watches the provider; a delivered value is kept in entries_, and render then
 * rebuilds the header and the body from it. Retry and a successful removal only invalidate the
 * provider, so the list on screen is never edited directly but replaced when a new value arrives.
 * Removal is a coroutine, and after each wait its guard must be checked before the screen is
 * touched.
 */
#include "features/inbound_agents/recording_opt_outs_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_skeletons.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("recording_optouts_screen");

// The button's text is a glyph of the icon font, which says nothing to a screen reader, so the
// tooltip text doubles as the accessible name. The loading skeleton passes an empty text, as its
// buttons only hold space.
QPushButton* removeButton(const QString& tooltip) {
    auto* button = new QPushButton(icon_glyphs::glyph(icon_glyphs::deleteBin));
    QFont icons(icon_glyphs::ensureIconFontLoaded());
    icons.setPixelSize(20);
    button->setFont(icons);
    button->setProperty("variant", QStringLiteral("text"));
    button->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}
} // namespace

std::optional<QString> optOutSubtitle(const RecordingOptOutEntry& entry, const AppLocalizations& l10n,
                                      const QString& localeTag) {
    QString date;
    QDateTime at = QDateTime::fromString(entry.createdAt, Qt::ISODateWithMs);
    // A time that the first format rejects gets a second try as plain ISO. If both fail, as with
    // "last week", the date stays empty and only the note can be shown.
    if (!at.isValid()) {
        at = QDateTime::fromString(entry.createdAt, Qt::ISODate);
    }
    if (at.isValid()) {
        // Converted to local time before formatting, because the calendar day can differ: 23:30
        // UTC on 2 January is already 3 January one hour further east.
        date = formatShortDateWithYear(at.toLocalTime(), localeTag);
    }
    if (!date.isEmpty()) {
        return entry.note.isEmpty() ? l10n.recordingOptOutOptedOutOn(date)
                                    : l10n.recordingOptOutSubtitleWithNote(date, entry.note);
    }
    if (!entry.note.isEmpty()) {
        return entry.note;
    }
    return std::nullopt;
}

RecordingOptOutsScreen::RecordingOptOutsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.recordingOptOuts"));
}

// Looks up the tiles in the current body rather than in entries_, so the result is empty before
// the first render and while a skeleton, an error or the empty state is shown.
QList<AppListTile*> RecordingOptOutsScreen::rows() const {
    return body_ ? body_->findChildren<AppListTile*>() : QList<AppListTile*>();
}

void RecordingOptOutsScreen::build() {
    const ReceptionistPageParts parts = buildReceptionistPage(this, [this] { retry(); });
    page_ = parts.page;
    bodyHost_ = parts.body;
    // Comes after page_ and bodyHost_ are set, because the callback renders and render does
    // nothing without a host.
    watch(recordingOptOutsProvider, [this](const AsyncValue<std::vector<RecordingOptOutEntry>>& v) {
        entries_ = v;
        render();
    });
}

void RecordingOptOutsScreen::retry() {
    if (ProviderContainer* c = container()) {
        c->invalidate(recordingOptOutsProvider);
    }
}

void RecordingOptOutsScreen::render() {
    // retranslate calls render too, so this covers a language change that comes before build.
    if (!bodyHost_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = (AppTheme::of(this) ? AppTheme::of(this) : &AppTheme::lightTheme())->text;
    auto* header = new AppPageHeader(
        {.titleText = t.inboundAgentsManageRecordingOptOuts(),
         .leading = new AppBackButton({.fallbackLocation = QStringLiteral("/inbound-agents")})});
    // header_ still points to the old header here, so the call gets both the old and the new one.
    // It is updated only afterwards.
    replacePageHeader(page_, header_, header);
    header_ = header;

    // A function rather than a ready label, because only the loading and the filled branch place
    // the hint. A label created up front would be left without a parent in the other two.
    auto hint = [&] {
        auto* label = new ElidedLabel(t.recordingOptOutsHint(), text.bodySmall, &AppColors::textSecondary);
        label->setMaxLines(0);
        label->setContentsMargins(0, 0, 0, DesignTokens::kSpace12);
        return label;
    };
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The skeleton and the error view appear only while there is no value. If a reload starts or
    // fails with an earlier value still held, the list stays on screen.
    if (entries_.isLoading() && !entries_.value) {
        ReceptionistRowsSkeletonSpec spec;
        // The real remove button, disabled, keeps the same width at the row's end, so the text
        // does not shift when the entries arrive.
        spec.trailing = [] {
            auto* button = removeButton(QString());
            button->setEnabled(false);
            return button;
        };
        spec.header = hint();
        layout->addWidget(new ReceptionistRowsSkeleton(spec));
    } else if (entries_.hasError() && !entries_.value) {
        layout->addWidget(new RecoveryErrorView(
            entries_.error, [this] { retry(); }, &AppLocalizations::recordingOptOutsLoadError));
    } else if (entries_.value && entries_.value->empty()) {
        EmptyStateParams empty;
        empty.title = t.recordingOptOutsEmptyHeadline();
        empty.message = t.recordingOptOutsEmptyBody();
        layout->addWidget(new EmptyState(empty));
    } else if (entries_.value) {
        layout->addWidget(hint());
        QList<QWidget*> tiles;
        const QString tag = localeTagOf(this);
        for (const RecordingOptOutEntry& entry : *entries_.value) {
            AppListTileParams p;
            p.title = PhoneNumberService::formatForDisplayLtr(entry.phone);
            p.subtitle = optOutSubtitle(entry, t, tag);
            QPushButton* button = removeButton(t.recordingOptOutRemove());
            button->setObjectName(QStringLiteral("recordingOptOuts.remove"));
            // The entry is captured by value, since the loop variable refers into entries_, which
            // the next delivered value replaces.
            connect(button, &QPushButton::clicked, this, [this, entry] { remove(entry); });
            p.trailing = button;
            tiles << new AppListTile(p);
        }
        layout->addWidget(AppCard::group(tiles, DesignTokens::kSpace16));
    }
    // A render may have been set off by a click inside the old body, such as its retry button, so
    // deleting it right here could destroy the sender during its own signal. Hiding it first keeps
    // the two bodies from showing together.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = area;
    bodyHost_->insertWidget(0, area);
}

void RecordingOptOutsScreen::remove(const RecordingOptOutEntry& entry) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // The container, the entry and the API client are taken before the coroutine starts, so the
    // later steps do not have to fetch them through the screen.
    tasks().start(
        [this, c, entry, api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
            const AppLocalizations t = l10n();
            auto asking = showAppConfirmDialog(
                this, t.recordingOptOutRemoveConfirmTitle(),
                t.recordingOptOutRemoveConfirmBody(PhoneNumberService::formatForDisplayLtr(entry.phone)),
                t.recordingOptOutRemove(), true);
            const bool confirmed = co_await std::move(asking);
            // The screen can go away while the dialog is open, so the guard is checked along with
            // the answer. Either one ends the task before any request is sent.
            if (!guard || !confirmed) {
                co_return;
            }
            try {
                // Sends the phone exactly as stored. The formatted number is for display only and
                // might not match the entry on the server.
                co_await api->deleteRecordingOptOut(entry.phone);
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
                if (guard) {
                    AppNotificationOverlay::show(this, getPublicErrorMessage(failure, l10n()),
                                                 {.isError = true, .atBottom = true});
                }
                // Leaves without invalidating, so a failed removal triggers no reload and the row
                // stays where it was.
                co_return;
            }
            // Done without asking the guard, because the entry is gone on the server even if the
            // screen has closed meanwhile. Only the notice needs a living screen.
            c->invalidate(recordingOptOutsProvider);
            if (guard) {
                AppNotificationOverlay::show(this, l10n().recordingOptOutRemovedSnack(),
                                             {.isSuccess = true, .atBottom = true});
            }
        });
}

} // namespace velquin
