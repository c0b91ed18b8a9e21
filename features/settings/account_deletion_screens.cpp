/*
 * Builds two screens from which a scheduled account deletion can be cancelled.
 * AccountDeletionScreen gets its date as text, makes its widgets in build() and afterwards only
 * changes their texts and state. RestoreAccountScreen watches deletionStatusProvider and makes a
 * new body in render() for each answer or change of busy_. In both, the cancelling runs as a task:
 * busy_ bars a second start, and code after the await touches the screen only behind the guard. A
 * failed cancel ends in a notification and leaves the page ready for another try.
 */
#include "features/settings/account_deletion_screens.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QDate>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Gives the label a name, which RestoreAccountScreen::shownTexts() requires: a label without one
// is left out of its list.
ElidedLabel* label(const QString& text, const AppTextStyle& style, AppColorRole role, const char* name) {
    auto* l = new ElidedLabel(text, style, role);
    l->setMaxLines(0);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* secondaryTextButton(const QString& text, const char* name) {
    auto* b = new MutedTextButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumHeight(DesignTokens::kMinTapTarget);
    return b;
}

} // namespace

// ---- AccountDeletionScreen ----------------------------------------------------

AccountDeletionScreen::AccountDeletionScreen(QString scheduledFor, QWidget* parent)
    : ScreenBase(parent), scheduledFor_(std::move(scheduledFor)) {
    setObjectName(QStringLiteral("screen.accountDeletion"));
}

QString AccountDeletionScreen::detailsText() const {
    return details_ ? details_->text() : QString();
}

// The widgets start with empty texts; retranslate() near the end fills them, so it has to come
// after the last of them is made.
void AccountDeletionScreen::build() {
    const AppTextTheme& text = settingsTextTheme(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(DesignTokens::kSpace24, 0, DesignTokens::kSpace24, 0);
    layout->setSpacing(DesignTokens::kSpace16);
    heading_ = label(QString(), text.headlineSmall, &AppColors::textPrimary, "accountDeletion.title");
    heading_->setHeading(true);
    layout->addWidget(heading_);
    details_ = label(QString(), text.bodyMedium, &AppColors::textSecondary, "accountDeletion.details");
    layout->addWidget(details_);
    layout->addSpacing(DesignTokens::kSpace8);
    keep_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("accountDeletion.keep"));
    connect(keep_, &QPushButton::clicked, this, [this] { cancelDeletion(); });
    layout->addWidget(keep_);
    signOut_ = secondaryTextButton(QString(), "accountDeletion.signOut");
    connect(signOut_, &QPushButton::clicked, this, [this] { logout(); });
    layout->addWidget(signOut_, 0, Qt::AlignHCenter);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new KeepStatusBand(new ScrollableCenter(new ConstrainedContent(column, 600))));
    // Tab moves from keeping the account to signing out, and focus starts on the first, so a key
    // press right after opening does not sign out.
    setTabOrder(keep_, signOut_);
    retranslate();
    keep_->setFocus(Qt::OtherFocusReason);
}

void AccountDeletionScreen::retranslate() {
    if (!keep_) {
        return;
    }
    const AppLocalizations t = l10n();
    heading_->setText(t.settingsAccountdeletionscreenAccountScheduledForDeletion());
    // scheduledFor_ stays as received and is formatted here, so a new language gives a new date
    // text; text that is no date is shown unchanged.
    details_->setText(
        t.accountDeletionScreenDeletionDetails(deletionDisplayDate(scheduledFor_, localeTagOf(this))));
    keep_->setLabel(t.settingsAccountdeletionscreenCancelDeletion());
    signOut_->setText(t.legalConsentSignOut());
    refresh();
}

// Brings both buttons in line with busy_; call it after every change of the flag.
void AccountDeletionScreen::refresh() {
    keep_->setBusy(busy_);
    keep_->setEnabled(!busy_);
    signOut_->setEnabled(!busy_);
}

void AccountDeletionScreen::cancelDeletion() {
    if (busy_) {
        return;
    }
    // Set before the task starts, so a second click returns above and logout() is barred as well
    // until the answer comes.
    busy_ = true;
    refresh();
    std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
    // auth is captured by value: the shared pointer keeps the service alive while the task is
    // suspended, even if the container lets go of it.
    tasks().start([this, auth](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto cancelling = auth->cancelDeletion();
            co_await std::move(cancelling);
            if (guard) {
                AppNotificationOverlay::show(
                    this, l10n().settingsAccountdeletionscreenAccountDeletionCancelledSucc(),
                    {.isSuccess = true});
                AppRouter::instance().go(QStringLiteral("/actions"));
            }
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        // Reached after success and failure alike. The guard is tested again, as go() above may
        // already have ended the screen.
        if (guard) {
            busy_ = false;
            refresh();
        }
    });
}

void AccountDeletionScreen::logout() {
    if (busy_) {
        return;
    }
    std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
    tasks().start([this, auth](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Ends the local session even when the service cannot be reached.
        try {
            auto ending = auth->logout();
            co_await std::move(ending);
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
            // Without this return a failed logout would go on to "/login" although the call threw.
            co_return;
        }
        if (guard) {
            AppRouter::instance().go(QStringLiteral("/login"));
        }
    });
}

// ---- RestoreAccountScreen --------------------------------------------------------

RestoreAccountScreen::RestoreAccountScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.restoreAccount"));
}

QWidget* RestoreAccountScreen::body() const {
    return page_ ? page_->body() : nullptr;
}

// Searches only the current body, which render() replaces; ask again after a render rather than
// keeping the pointer. Null before build() and for an unknown name.
QPushButton* RestoreAccountScreen::button(const QString& name) const {
    return body() ? body()->findChild<QPushButton*>(name) : nullptr;
}

QStringList RestoreAccountScreen::shownTexts() const {
    QStringList out;
    if (!body()) {
        return out;
    }
    for (ElidedLabel* l : body()->findChildren<ElidedLabel*>()) {
        // isVisibleTo() asks whether the label would show if the body did, so the list is right
        // even while the window is hidden.
        if (l->isVisibleTo(body()) && !l->text().isEmpty() && !l->objectName().isEmpty()) {
            out << l->text();
        }
    }
    return out;
}

void RestoreAccountScreen::build() {
    page_ = new SettingsPage({.title = l10n().restoreTitle()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    if (ProviderContainer* c = container()) {
        // Only this page reads it: every visit starts a fresh read.
        c->invalidate(deletionStatusProvider);
        // Loading and error states overwrite value_, while shown_ changes only with data and so
        // keeps the last answer for render() to fall back on.
        watch(deletionStatusProvider, [this](const AsyncValue<DeletionStatus>& value) {
            value_ = value;
            if (value.hasData()) {
                shown_ = value.value;
            }
            render();
        });
    }
    render();
}

// Picks one of three contents from value_ and shown_: an error with the last answer below it, an
// answer, or the placeholder while there is neither.
void RestoreAccountScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.restoreTitle());
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    if (value_.hasError()) {
        column->addWidget(new RecoveryErrorView(
            value_.error,
            [this] {
                // Retry only marks the status as stale; the new answer arrives through the watch
                // set up in build(), which calls render().
                if (ProviderContainer* c = container()) {
                    c->invalidate(deletionStatusProvider);
                }
            },
            &AppLocalizations::restoreLoadFailed, &AppLocalizations::commonConnectionErrorRetry));
        if (shown_) {
            column->addSpacing(DesignTokens::kSpace24);
            column->addWidget(buildBody(*shown_));
        }
    } else if (value_.hasData() || shown_) {
        // A value held from before this visit is not shown: only this page's own answers.
        column->addWidget(buildBody(value_.hasData() ? *value_.value : *shown_));
    } else {
        // The pending body's shape, its lines as long as the real ones.
        const AppTextTheme& text = settingsTextTheme(this);
        const QString today = formatLongDate(Clock::instance().now(), localeTagOf(this));
        auto* ghost = settingsColumn();
        auto* lines = static_cast<QVBoxLayout*>(ghost->layout());
        // The same spacing as in buildBody(); change both together, or the lines shift when the
        // answer replaces the placeholder.
        lines->setSpacing(DesignTokens::kSpace12);
        // Named apart from the real "restore.keep", so button() cannot return the ghost for it.
        auto* keep =
            new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("restore.ghostKeep"));
        keep->setLabel(t.settingsAccountdeletionscreenCancelDeletion());
        lines->addWidget(new PlaceholderParagraph(t.restoreScheduledTitle(), text.titleMedium));
        lines->addWidget(
            new PlaceholderParagraph(t.accountDeletionScreenDeletionDetails(today), text.bodyMedium));
        lines->addWidget(new PlaceholderParagraph(t.restoreRequestedOn(today), text.bodySmall));
        lines->addWidget(new PlaceholderSlot(keep, SecretBlockTokens::kControlRadius, true));
        lines->addWidget(
            new PlaceholderSlot(secondaryTextButton(t.commonBackToSettings(), "restore.ghostBack"),
                                SecretBlockTokens::kControlRadius, false),
            0, Qt::AlignHCenter);
        auto* placeholder = new SettingsPlaceholder(ghost);
        placeholder->setObjectName(QStringLiteral("restore.placeholder"));
        column->addWidget(placeholder);
    }
    page_->setBody(body);
}

// Makes the whole body for one status. The widgets take busy_ as it is now and do not follow it,
// so a change of the flag needs another render().
QWidget* RestoreAccountScreen::buildBody(const DeletionStatus& status) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = settingsTextTheme(this);
    const QString tag = localeTagOf(this);
    auto* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    column->setSpacing(DesignTokens::kSpace12);
    auto title = [&](const QString& s) {
        ElidedLabel* l = label(s, text.titleMedium, &AppColors::textPrimary, "restore.title");
        l->setHeading(true);
        return l;
    };
    // Filled where going back is the only action, a quiet text button where another action stands
    // above it. Both carry the same name, so button() finds either.
    auto backToSettings = [&](bool filled) -> QPushButton* {
        QPushButton* b = nullptr;
        if (filled) {
            auto* f = new AuthActionButton(AuthActionButton::Kind::filled,
                                           QStringLiteral("restore.backToSettings"));
            f->setLabel(t.commonBackToSettings());
            b = f;
        } else {
            b = secondaryTextButton(t.commonBackToSettings(), "restore.backToSettings");
        }
        connect(b, &QPushButton::clicked, this,
                [] { AppRouter::instance().go(QStringLiteral("/settings")); });
        return b;
    };
    switch (deletionBodyFor(status.status)) {
    case DeletionBody::pending: {
        column->addWidget(title(t.restoreScheduledTitle()));
        // The two dates are independent: a missing one leaves out its own line and the rest stays.
        if (status.scheduledFor) {
            column->addWidget(label(t.accountDeletionScreenDeletionDetails(
                                        formatLongDate(status.scheduledFor->toLocalTime(), tag)),
                                    text.bodyMedium, &AppColors::textSecondary, "restore.details"));
        }
        if (status.requestedAt) {
            column->addWidget(
                label(t.restoreRequestedOn(formatLongDate(status.requestedAt->toLocalTime(), tag)),
                      text.bodySmall, &AppColors::textSecondary, "restore.requested"));
        }
        auto* keep = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("restore.keep"));
        keep->setLabel(t.settingsAccountdeletionscreenCancelDeletion());
        keep->setBusy(busy_);
        keep->setEnabled(!busy_);
        connect(keep, &QPushButton::clicked, this, [this] { cancelDeletion(); });
        column->addWidget(keep);
        column->addWidget(backToSettings(false), 0, Qt::AlignHCenter);
        break;
    }
    case DeletionBody::inProgress: {
        column->addWidget(title(t.restoreInProgressTitle()));
        column->addWidget(
            label(t.restoreInProgressBody(), text.bodyMedium, &AppColors::textSecondary, "restore.body"));
        auto* mail =
            new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("restore.emailSupport"));
        mail->setLabel(t.restoreContactSupportButton());
        connect(mail, &QPushButton::clicked, this, [this] { emailSupport(); });
        column->addWidget(mail);
        column->addWidget(backToSettings(false), 0, Qt::AlignHCenter);
        break;
    }
    // Also the answer to a missing status, which fromJson() reads as "none", and to words
    // deletionBodyFor() does not know.
    case DeletionBody::noPending:
        column->addWidget(title(t.restoreNoPendingTitle()));
        column->addWidget(backToSettings(true));
        break;
    }
    return body;
}

void RestoreAccountScreen::cancelDeletion() {
    if (busy_) {
        return;
    }
    // render() must follow the flag: the new button comes out busy and disabled, which bars a
    // second click along with the test above.
    busy_ = true;
    render();
    std::shared_ptr<ApiClient> api = container()->read(apiClientProvider);
    tasks().start([this, api](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto cancelling = api->cancelDeletion(guard.token());
            co_await std::move(cancelling);
            if (guard) {
                AppNotificationOverlay::show(
                    this, l10n().settingsAccountdeletionscreenAccountDeletionCancelledSucc(),
                    {.isSuccess = true});
                AppRouter::instance().go(QStringLiteral("/settings"));
            }
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        // After a failure this brings the button back for another try. The status is not read
        // again here; the next build() does that.
        if (guard) {
            busy_ = false;
            render();
        }
    });
}

// An empty address, an opener that returns false and an exception all leave opened false and end
// in the same notification.
void RestoreAccountScreen::emailSupport() {
    const QUrl link = supportMailLink();
    bool opened = false;
    try {
        if (link.isValid() && !link.isEmpty()) {
            opened = container()->read(supportMailOpenerProvider)(link);
        }
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        showLinkFailureNotification(this);
    }
}

} // namespace velquin
