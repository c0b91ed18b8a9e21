/*
 * Shows the devices of an account whose limit is reached and lets the user remove one or sign out.
 * build() creates the notifier and the fixed frame once, then starts the first load. From then on
 * data flows one way: user actions call the notifier, the notifier changes its state, and its
 * listener calls render(), which rebuilds the list area from that state. Waiting work runs as
 * tasks of the screen, and the removal task tests its guard after each wait before touching the
 * screen again.
 */
#include "features/devices/device_management_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/errors/error_utils.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/shimmer.h"
#include "features/consents/consent_actions.h"
#include "features/devices/device_list_tile.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velquin {

DeviceManagementScreen::DeviceManagementScreen(OAuthLinkHandle link, QWidget* parent)
    : ScreenBase(parent), link_(std::move(link)) {
    setObjectName(QStringLiteral("screen.deviceManagement"));
}

// The pull callback and running tasks hold the notifier too, so releasing this pointer need not
// destroy it. It is disposed explicitly because its listener captures this screen.
DeviceManagementScreen::~DeviceManagementScreen() {
    if (notifier_) {
        notifier_->dispose();
    }
}

// Without a notifier this gives a default state, which has loading set and no devices, so render()
// draws the skeleton. The default is static because a reference is returned.
const DeviceManagementState& DeviceManagementScreen::state() const {
    static const DeviceManagementState none;
    return notifier_ ? notifier_->state() : none;
}

// Searches only the current list area, so rows of a replaced area still waiting for deletion are
// not counted.
QList<DeviceListTile*> DeviceManagementScreen::tiles() const {
    return list_ ? list_->findChildren<DeviceListTile*>() : QList<DeviceListTile*>();
}

void DeviceManagementScreen::build() {
    ProviderContainer* c = container();
    // Without a container both auth_ and notifier_ stay null. The page is still laid out, and
    // reload(), removeDevice() and logout() return at once.
    if (c) {
        auth_ = c->read(authServiceProvider);
        // Must be owned by a shared_ptr: load() and remove() call shared_from_this().
        notifier_ = std::make_shared<DeviceManagementNotifier>(c->read(apiClientProvider), auth_);
        notifier_->addListener([this](const DeviceManagementState&) { render(); });
    }
    const AppTextTheme& text = (AppTheme::of(this) ? AppTheme::of(this) : &AppTheme::lightTheme())->text;

    auto* column = new QWidget;
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace24, DesignTokens::kSpace16,
                                DesignTokens::kSpace24);
    content->setSpacing(DesignTokens::kSpace16);
    heading_ = new ElidedLabel(QString(), text.headlineSmall, &AppColors::textPrimary);
    heading_->setMaxLines(0);
    heading_->setHeading(true);
    content->addWidget(heading_);
    body_ = new ElidedLabel(QString(), text.bodyLarge, &AppColors::textSecondary);
    body_->setMaxLines(0);
    content->addWidget(body_);
    // Two shimmering lines where the limit text will stand.
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(0);
    linesLayout->addWidget(new PlaceholderLine(text.bodyLarge, 1.0));
    linesLayout->addWidget(new PlaceholderLine(text.bodyLarge, 0.6));
    pending_ = new ShimmerLoading(lines);
    content->addWidget(pending_);
    // Only holds the place of the list: render() puts a new area into this layout each time, while
    // the heading, body text and placeholder above it stay the same widgets.
    listHost_ = new QVBoxLayout;
    listHost_->setSpacing(DesignTokens::kSpace16);
    content->addLayout(listHost_);
    content->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* canvas = new ConstrainedContent(column, 600);
    canvas->setAutoFillBackground(false);
    scroll_->setWidget(canvas);
    pull_ = new PullToRefresh(
        [n = notifier_]() -> QCoro::Task<void> {
            if (n) {
                co_await n->load();
            }
        },
        scroll_);
    // Wheel events reach the viewport, not this screen, so eventFilter() has to be installed there
    // to see them.
    scroll_->viewport()->installEventFilter(this);

    signOut_ = new QPushButton;
    signOut_->setProperty("variant", QStringLiteral("text"));
    signOut_->setMinimumHeight(DesignTokens::kMinTapTarget);
    connect(signOut_, &QPushButton::clicked, this, [this] { logout(); });
    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16,
                                     DesignTokens::kSpace16);
    bottomLayout->addWidget(signOut_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(scroll_, 1);
    // Sits outside the scroll area, so signing out stays reachable however long the list is.
    page->addWidget(new ConstrainedContent(bottom, 600));

    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    // The shortcut works only while the focus is on this screen or one of its children.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { reload(); });

    // Drawn before the load starts, so the heading, skeleton and button text are there from the
    // beginning. Both calls come last because render() uses the widgets made above.
    render();
    reload();
}

bool DeviceManagementScreen::eventFilter(QObject* watched, QEvent* event) {
    // A wheel event is offered to the pull only when the list is at its top. If the pull does not
    // take it, or the list is scrolled down, it goes on to normal scrolling.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel &&
        scroll_->verticalScrollBar()->value() == scroll_->verticalScrollBar()->minimum()) {
        if (pull_->pull(static_cast<QWheelEvent*>(event))) {
            return true;
        }
    }
    return ScreenBase::eventFilter(watched, event);
}

void DeviceManagementScreen::reload() {
    if (!notifier_) {
        return;
    }
    // The task holds its own reference to the notifier, which therefore outlives the load even if
    // the screen goes first.
    tasks().start([n = notifier_](TaskScope::Guard) { return n->load(); });
}

void DeviceManagementScreen::render() {
    // The heading is null until build() has run, and retranslate() calls in here as well.
    if (!heading_) {
        return;
    }
    const AppLocalizations t = l10n();
    const DeviceManagementState& s = state();
    heading_->setText(t.devicesDevicemanagementscreenDeviceLimitReached());
    // The limit and count mean nothing before a list has been read, so the text is hidden until
    // then and the shimmering lines stand in for it. After a failed first load neither is visible,
    // only the error view.
    body_->setVisible(s.devices.has_value());
    body_->setText(t.deviceLimitReachedBody(s.deviceLimit, QString::number(s.activeCount)));
    pending_->setVisible(!s.devices && !s.error);
    signOut_->setText(t.devicesDevicemanagementscreenSignOutInstead());

    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(DesignTokens::kSpace16);
    // The skeleton is for a load with nothing to show yet. A reload with a list already read keeps
    // its rows on screen instead.
    if (s.loading && !s.devices) {
        GroupedRowsSkeletonSpec spec;
        spec.groupRowCounts = {3};
        layout->addWidget(new GroupedRowsSkeleton(spec));
    } else {
        // The error does not exclude the list: when a later reload fails, the error view stands
        // above the rows kept from the last good load. When the first load fails, it stands alone.
        if (s.error) {
            layout->addWidget(new RecoveryErrorView(
                s.error, [this] { reload(); }, &AppLocalizations::devicesLoadFailed,
                &AppLocalizations::commonConnectionErrorRetry));
        }
        if (s.devices && s.devices->empty()) {
            EmptyStateParams empty;
            empty.title = t.settingsDevicesscreenNoDevicesFound();
            layout->addWidget(new EmptyState(empty));
        } else if (s.devices) {
            QList<QWidget*> rows;
            for (const DeviceInfo& device : *s.devices) {
                DeviceListTileParams p;
                p.device = device;
                // At most one id is marked as being removed; with none set, the comparison is
                // false for every row.
                p.removing = s.removingId == device.deviceId;
                // The id is copied for the callback because device refers into the notifier's
                // state, which the next load replaces.
                const QString id = device.deviceId;
                p.onRemove = [this, id] { removeDevice(id); };
                rows << new DeviceListTile(p, this);
            }
            layout->addWidget(AppCard::group(rows, 56));
        }
    }
    if (list_) {
        // The old area is hidden at once but deleted later, since this call may come from a click
        // on one of its own buttons, such as the error view's retry. Deleting it directly would
        // destroy the sender while its signal is still being handled.
        list_->hide();
        list_->deleteLater();
    }
    list_ = area;
    listHost_->addWidget(area);
}

void DeviceManagementScreen::removeDevice(const QString& deviceId) {
    if (!notifier_) {
        return;
    }
    // The notifier, auth service and link are copied into the task so that they stay valid across
    // its waits. The screen itself is captured as a bare pointer, which is why guard is tested
    // before each further use of it.
    tasks().start([this, deviceId, n = notifier_, auth = auth_,
                   link = link_](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = showRemoveDeviceDialog(this);
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !guard) {
            co_return;
        }
        auto removing = n->remove(deviceId);
        const DeviceRemoval removal = co_await std::move(removing);
        if (!guard) {
            co_return;
        }
        const AppLocalizations t = l10n();
        switch (removal.outcome) {
        case DeviceRemoval::Outcome::fullAccess: {
            // The tokens can be dereferenced here because remove() sets them together with this
            // outcome. The checks run before the success message, as they may navigate elsewhere.
            auto checks = finishSignInChecks(this, *auth, link, *removal.tokens);
            const bool navigated = co_await std::move(checks);
            // A check that went elsewhere (a pending deletion) keeps its screen.
            if (!guard || navigated) {
                co_return;
            }
            AppNotificationOverlay::show(this, t.devicesDevicemanagementscreenDeviceRemovedFullAccessResto(),
                                         {.isSuccess = true});
            AppRouter::instance().go(QStringLiteral("/splash"));
            break;
        }
        // remove() has already run the reload by now, so only the message is left to show and the
        // user stays on this screen.
        case DeviceRemoval::Outcome::removed:
            AppNotificationOverlay::show(this, t.settingsDevicesscreenDeviceRemovedSuccessfully(),
                                         {.isSuccess = true});
            break;
        // An exception from the removal, the space check or the session refresh ends here, with
        // the exception kept in removal.error.
        case DeviceRemoval::Outcome::failed:
            showApiErrorNotification(this, removal.error);
            break;
        case DeviceRemoval::Outcome::refused:
            break;
        }
    });
}

void DeviceManagementScreen::logout() {
    if (!auth_) {
        return;
    }
    tasks().start(
        [this, auth = auth_](TaskScope::Guard) { return signOutToLogin(QPointer<QWidget>(this), auth); });
}

} // namespace velquin
