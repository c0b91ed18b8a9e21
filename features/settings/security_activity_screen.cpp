/*
 * Shows the security events as a list that follows securityActivityProvider. build() sets up the
 * page once and starts a read; the watch callback stores each state in value_, and a state with
 * data in shown_ too, before render() makes a new body from both. Retrying and refreshing only
 * invalidate the provider, and their result comes back through that same callback. An ActivityRow
 * takes its texts in the constructor and is replaced, not updated, when data or language change.
 */
#include "features/settings/security_activity_screen.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_skeletons.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Where a row's texts begin: the left margin, the icon slot and the gap, 16 + 28 + 16 = 60. It has
// to follow when one of these changes.
constexpr int kDividerIndent = 60;
constexpr int kLeadingSlot = 28;

} // namespace

ActivityRow::ActivityRow(const ActivityItem& item, const QDateTime& now, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("activity.row"));
    // Language, text theme and date format are looked up through the parent, which is why render()
    // passes the screen when it creates a row.
    const AppLocalizations t = AppLocalizations::of(parent ? parent : this);
    const AppTextTheme& text = settingsTextTheme(parent);
    setMinimumHeight(DesignTokens::kMinRowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                            DesignTokens::kSpace12);
    row->setSpacing(DesignTokens::kSpace16);
    auto* icon = new KitGlyph(activityIcon(item.eventType), DesignTokens::kIconLarge,
                              [](const AppColors& c) { return c.textSecondary; });
    icon->setFixedWidth(kLeadingSlot);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    title_ = new ElidedLabel(activityTitle(item.eventType, t), text.titleSmall, &AppColors::textPrimary);
    title_->setMaxLines(0);
    texts->addWidget(title_);
    texts->addSpacing(DesignTokens::kSpace2);
    const QDateTime local = item.createdAt.toLocalTime();
    // Both years are taken in local time. At UTC+1 an event of 2025-12-31T23:30Z falls in 2026 and
    // needs no year during 2026.
    const bool otherYear = local.date().year() != now.toLocalTime().date().year();
    date_ = new ElidedLabel(formatDateTime(parent, item.createdAt, otherYear), text.bodySmall,
                            &AppColors::textSecondary);
    texts->addWidget(date_);
    if (item.alertNotSent()) {
        texts->addSpacing(DesignTokens::kSpace4);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(DesignTokens::kSpace4);
        const ThemedColor warningColor = [](const AppColors& c) { return c.warning; };
        auto* mark = new KitGlyph(icon_glyphs::alertOutline, DesignTokens::kIconSmall, warningColor);
        line->addWidget(mark, 0, Qt::AlignTop);
        warning_ =
            new ElidedLabel(t.securityActivityAlertNotSent(), text.bodySmall, &AppColors::warningForeground);
        warning_->setMaxLines(0);
        line->addWidget(warning_, 1);
        texts->addLayout(line);
    }
    row->addLayout(texts, 1);
    // Read as one entry: title, time and the warning.
    setAccessibleRole(this, QAccessible::ListItem);
    // Built from the labels themselves, so the spoken entry uses the same words as the visible
    // one.
    QStringList parts{title_->text(), date_->text()};
    // Still null from its initializer when the alert went out, so the pointer also tells whether
    // the line exists.
    if (warning_) {
        parts << warning_->text();
    }
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

SecurityActivityScreen::SecurityActivityScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.securityActivity"));
}

QWidget* SecurityActivityScreen::body() const {
    // Null until build() has created the page.
    return page_ ? page_->body() : nullptr;
}

QList<ActivityRow*> SecurityActivityScreen::rows() const {
    // Searched anew in the current body on each call. The pointers should not be kept, because the
    // next render() brings other rows.
    return body() ? body()->findChildren<ActivityRow*>() : QList<ActivityRow*>();
}

void SecurityActivityScreen::build() {
    SettingsPageParams params{.title = l10n().securityActivityTitle()};
    // The page holds this callback, and the guarded pointer turns a call after the screen's end
    // into a task that does nothing.
    QPointer<SecurityActivityScreen> self(this);
    params.refresh = [self]() -> QCoro::Task<void> {
        if (self) {
            auto refreshing = self->refresh();
            co_await std::move(refreshing);
        }
    };
    page_ = new SettingsPage(params);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    if (ProviderContainer* c = container()) {
        // Only this page reads it: every visit starts a fresh read.
        c->invalidate(securityActivityProvider);
        watch(securityActivityProvider, [this](const AsyncValue<std::vector<ActivityItem>>& value) {
            value_ = value;
            // A loading or failed state leaves shown_ as it was, which lets the earlier rows
            // outlast a reload.
            if (value.hasData()) {
                shown_ = value.value;
            }
            render();
        });
    }
    // Runs without a container too; with no answer yet it draws the skeleton.
    render();
}

// Returns at once; the watch set up in build() draws what follows.
void SecurityActivityScreen::retry() {
    if (ProviderContainer* c = container()) {
        c->invalidate(securityActivityProvider);
    }
}

// Unlike retry(), this ends only when the new read has ended, so the caller can tell how long the
// refresh lasts. No member is touched after the await, so the screen may be gone by then.
QCoro::Task<void> SecurityActivityScreen::refresh() {
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    c->invalidate(securityActivityProvider);
    try {
        // A failure shows through the provider's state, not here.
        auto waiting = securityActivityProvider.future(*c);
        (void)co_await std::move(waiting);
    } catch (...) {
    }
}

void SecurityActivityScreen::render() {
    if (!page_) {
        // A language change can call this before build() has run.
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.securityActivityTitle());
    QWidget* body = settingsColumn();
    // Relies on settingsColumn() using a QVBoxLayout; the cast does not check it.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    std::optional<std::vector<ActivityItem>> items;
    // The error is tested first, so it shows even if the state still carries data. After a failed
    // first read shown_ is empty and the error view stands alone; after a failed reload the old
    // rows follow beneath it.
    if (value_.hasError()) {
        column->addWidget(new RecoveryErrorView(
            value_.error, [this] { retry(); }, &AppLocalizations::securityActivityLoadFailed,
            &AppLocalizations::commonConnectionErrorRetry,
            QMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, DesignTokens::kSpace16)));
        items = shown_;
    } else if (value_.hasData()) {
        items = value_.value;
    } else {
        // Reading again: the rows of this visit's last answer stay.
        items = shown_;
    }
    // An empty optional means no answer so far, while an empty list is an answer and gets the
    // empty state.
    if (items) {
        if (items->empty()) {
            EmptyStateParams empty;
            empty.title = t.securityActivityEmpty();
            empty.message = t.securityActivityEmptyBody();
            empty.padding = QMargins(DesignTokens::kSpace4, DesignTokens::kSpace4, DesignTokens::kSpace4,
                                     DesignTokens::kSpace4);
            column->addWidget(new EmptyState(empty));
        } else {
            // Read once, so that all rows agree on the current year even when it changes during
            // the loop.
            const QDateTime now = Clock::instance().now();
            QList<QWidget*> rows;
            for (const ActivityItem& item : *items) {
                rows << new ActivityRow(item, now, this);
            }
            column->addWidget(AppCard::group(rows, kDividerIndent));
        }
    } else if (!value_.hasError()) {
        // Reached only while the first answer of this visit is pending.
        column->addWidget(new ListRowSkeleton(3, true, {}, DesignTokens::kIconLarge, kDividerIndent));
    }
    page_->setBody(body);
}

} // namespace velquin
