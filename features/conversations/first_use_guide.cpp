/*
 * Builds the set-up guide and the first-result banner, and places calls through the desktop's
 * "tel:" handler. The guide redraws whenever one of its providers changes, but from a timer, so
 * its old widgets can be deleted on the spot. The banner redraws directly, often from a click on
 * its own button, so its old widgets are only hidden and deleted later. Both throw away their
 * whole content each time, so whatever must outlast a redraw sits in fields. Callbacks and
 * coroutines hold a QPointer and test it, since the widget may be gone when they run.
 */
#include "features/conversations/first_use_guide.h"

#include "core/constants/icon_glyphs.h"
#include "core/desktop/desktop_notifications.h"
#include "core/errors/api_error_listen.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_resolver.h"
#include "core/services/ai_numbers_cache.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/section_labels.h"
#include "features/auth/auth_action_button.h"
#include "features/conversations/first_use_checks.h"
#include "features/onboarding/first_run_telemetry.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace velquin {

namespace {

// How long xdg-mime may take to answer, in milliseconds. After that it is killed, which counts as
// having no handler.
constexpr int kHandlerCheckMs = 2000;

// At once from a timer; later when a removed button may still be in its click.
void clearColumn(QVBoxLayout* column, bool now) {
    // takeAt() hands over the layout item only; the widget still belongs to its parent widget.
    // Both have to be deleted, and a stretch has an item but no widget.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            if (now) {
                delete w;
            } else {
                // Deletion waits for the event loop, so the old content is hidden first and
                // doesn't show beside its replacement.
                w->hide();
                w->deleteLater();
            }
        }
        delete item;
    }
}

// True only for a loaded value that passes the test. While there is no data the test isn't called
// and the answer is false, so a step shows as not done until its provider has answered.
template <typename T> bool loadedAnd(const AsyncValue<T>& value, const std::function<bool(const T&)>& test) {
    return value.hasData() && value.value && test(*value.value);
}

} // namespace

// Asks xdg-mime which program handles "tel:" links and opens the link only if one is named. The
// answer comes later through the process's signals, so this returns before the call is placed or
// the failure is shown.
void callAssistant(QWidget* context, const QString& number) {
    const AppLocalizations t = localizationsOrEnglish(context);
    if (number.isEmpty()) {
        AppNotificationOverlay::show(context, t.dashboardDashboardscreenNoAiNumberAvailableYet());
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(number);
    // Only a desktop with a handler for "tel:" can place the call.
    auto* probe = new QProcess(context);
    // The process is a child of the context and normally goes with it. The pointer covers a
    // context that disappears while the link is being opened.
    QPointer<QWidget> self(context);
    const QString failed = t.dashboardDashboardscreenCouldNotLaunchCall();
    // Every outcome ends here, and it releases the process. It captures by value because
    // callAssistant() has returned by then.
    auto finish = [probe, self, url, failed](bool handled) {
        probe->deleteLater();
        // The link is tried only with a handler present. If opening it fails as well, control
        // falls through to the same error notice.
        if (handled && QDesktopServices::openUrl(url))
            return;
        if (self)
            AppNotificationOverlay::show(self, failed, {.isError = true});
    };
    QObject::connect(
        probe, &QProcess::finished, probe, [probe, finish](int code, QProcess::ExitStatus status) {
            // xdg-mime prints the handler's desktop entry, and may exit with 0 while printing
            // nothing when there is none. So a normal exit, code 0 and some text are all required:
            // "dialer.desktop" passes, a lone line break doesn't.
            const bool named = status == QProcess::NormalExit && code == 0 &&
                               !QString::fromLocal8Bit(probe->readAllStandardOutput()).trimmed().isEmpty();
            finish(named);
        });
    // A process that failed to start never emits finished(), so that case has to be answered here.
    // For a crash or a read error the process is killed and finished() gives the answer.
    QObject::connect(probe, &QProcess::errorOccurred, probe, [probe, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Timedout)
            finish(false);
        else
            probe->kill();
    });
    // Bound to the process, so the timer lapses if the process has been deleted by then. A kill
    // ends in finished() with a crash exit, which leads to the error notice.
    QTimer::singleShot(kHandlerCheckMs, probe, [probe] { probe->kill(); });
    // Started last, when both signals are connected, so that no outcome can be missed.
    probe->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                              QStringLiteral("x-scheme-handler/tel")});
}

// ---- FirstUseGuide -------------------------------------------------------------

FirstUseGuide::FirstUseGuide(Refresh refresh, QWidget* parent)
    : ScreenBase(parent), refresh_(std::move(refresh)) {
    setObjectName(QStringLiteral("dashboard.guide"));
}

// Sets up the frame that stays for the guide's lifetime: a scroll area with one column. Only the
// column's content is replaced later, by rebuildNow().
void FirstUseGuide::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16,
                                DesignTokens::kSpace24);
    area->setWidget(inner);
    outer->addWidget(area);
    // What the steps show comes from these five providers, so a change in one of them has to
    // redraw the guide.
    watch(profileProvider, [this](const auto&) { rebuild(); });
    watch(subscriptionsProvider, [this](const auto&) { rebuild(); });
    watch(registeredNumbersProvider, [this](const auto&) { rebuild(); });
    watch(aiNumbersProvider, [this](const auto&) { rebuild(); });
    watch(contactCheckProvider, [this](const auto&) { rebuild(); });
    if (ProviderContainer* c = container()) {
        ApiErrorListen errors(*c);
        // The returned subscriptions are kept in errors_ for as long as the guide lives. The
        // profile isn't listened to here because rebuildNow() gives its failure a place in the
        // column.
        errors_.push_back(errors.listenForApiErrors(subscriptionsProvider, this));
        errors_.push_back(errors.listenForApiErrors(registeredNumbersProvider, this));
        errors_.push_back(errors.listenForApiErrors(aiNumbersProvider, this));
    }
}

void FirstUseGuide::retranslate() {
    rebuild();
}

void FirstUseGuide::rebuild() {
    // Several providers arrive in one turn: build once after them.
    if (rebuildPending_)
        return;
    // Set until the timer fires, so five changes in one turn of the event loop lead to a single
    // redraw.
    rebuildPending_ = true;
    QPointer<FirstUseGuide> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            // Cleared before the redraw, so a change that arrives during it can queue another one.
            self->rebuildPending_ = false;
            self->rebuildNow();
        }
    });
}

// Replaces the column's content according to the state of the profile: the guide once it is
// loaded, otherwise what recoverableWhen() makes of loading or failure. Call it through rebuild(),
// because it deletes the old tiles at once and one of them could still be handling a tap.
void FirstUseGuide::rebuildNow() {
    ProviderContainer* c = container();
    if (!c || !column_)
        return;
    clearColumn(column_, true);
    QPointer<FirstUseGuide> self(this);
    QWidget* shown = recoverableWhen<BasicProfile>(
        c->read(profileProvider), nullptr,
        [self](const BasicProfile&, QWidget*) { return self ? self->buildGuide() : new QWidget; },
        [](std::exception_ptr, QWidget*) { return static_cast<QWidget*>(nullptr); },
        [](QWidget* p) { return new QWidget(p); },
        [self] {
            // Retrying drops the profile held by the provider. The watch set in build() then
            // brings the new state back to this column.
            if (self && self->container())
                self->container()->invalidate(profileProvider);
        },
        &AppLocalizations::activitySetupLoadFailed);
    column_->addWidget(shown);
    // Takes up the spare height, so a short guide stays at the top. clearColumn() removes it with
    // the rest before the next redraw.
    column_->addStretch(1);
}

// Makes the guide from what the providers hold right now and updates dialIn_ on the way. It uses
// the container unchecked, relying on the test in rebuildNow().
QWidget* FirstUseGuide::buildGuide() {
    ProviderContainer* c = container();
    const AppLocalizations t = l10n();
    auto* guide = new QWidget;
    auto* column = new QVBoxLayout(guide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace16);
    EmptyStateParams empty;
    empty.title = t.activityEmptyTitle();
    empty.message = t.activityEmptyMessage();
    empty.actionLabel = t.activityEmptyOpenBuild();
    empty.onAction = [] { AppRouter::instance().go(QStringLiteral("/build")); };
    column->addWidget(new EmptyState(empty));
    column->addWidget(new AppSectionHeader(t.activitySetupTitle()));

    const auto numbers = c->read(aiNumbersProvider);
    // Emptied first, so a default number that no longer exists isn't kept from an earlier redraw.
    // With an empty number the call step shows the "no number yet" notice.
    dialIn_.clear();
    if (numbers.hasData() && numbers.value) {
        if (const std::optional<AINumberEntry> entry = numbers.value->defaultNumber())
            dialIn_ = entry->number;
    }
    // A failed contact check counts as not done, even if a value is still present, and so does one
    // without a value.
    const AsyncValue<bool> saved = c->read(contactCheckProvider);
    struct Step {
        QString id;
        QString title;
        char16_t icon;
        // Decides between the tick and the chevron. It doesn't disable the row: a finished step
        // can still be tapped.
        bool done;
        std::function<void()> tap;
        // Left empty, the tile keeps its own icon colour; of the four steps only the call sets
        // one.
        ThemedColor color;
    };
    QPointer<FirstUseGuide> self(this);
    // The tap gets its own copy, so a tile dials the number it was built with. A changed number
    // arrives with a redraw and new tiles.
    const QString dialIn = dialIn_;
    // Rows appear in this order. The first three take their done state from a provider; the call
    // is fixed at false because nothing here records that one was made. An account with a paid
    // plan and no registered number thus gets a tick on "plan" and a chevron on "number".
    const std::vector<Step> steps = {
        {QStringLiteral("plan"),
         t.dashboardScreenStepChoosePlanTitle(),
         icon_glyphs::creditCard,
         loadedAnd<SubscriptionsData>(c->read(subscriptionsProvider),
                                      [](const SubscriptionsData& s) { return s.hasEntitledPaidPlan(); }),
         [] { AppRouter::instance().go(QStringLiteral("/profile?tab=1")); },
         {}},
        {QStringLiteral("number"),
         t.dashboardScreenStepRegisterNumberTitle(),
         icon_glyphs::dialpad,
         loadedAnd<RegisteredNumbersData>(
             c->read(registeredNumbersProvider),
             [](const RegisteredNumbersData& r) { return !r.registeredNumbers.empty(); }),
         [] { AppRouter::instance().go(QStringLiteral("/profile?tab=2")); },
         {}},
        {QStringLiteral("contact"),
         t.dashboardScreenStepAddAiContactTitle(),
         icon_glyphs::account,
         !saved.hasError() && saved.value.value_or(false),
         [] { AppRouter::instance().go(QStringLiteral("/profile?tab=0")); },
         {}},
        {QStringLiteral("call"), t.dashboardScreenStepStartTalkingTitle(), icon_glyphs::assistant, false,
         [self, dialIn] {
             if (self)
                 callAssistant(self, dialIn);
         },
         iconTone(AppIconTone::violet)},
    };
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    for (const Step& step : steps) {
        AppListTileParams p;
        p.icon = step.icon;
        if (step.color)
            p.iconColor = step.color;
        p.title = step.title;
        p.onTap = step.tap;
        if (step.done) {
            auto* done = new QWidget;
            auto* line = new QHBoxLayout(done);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(DesignTokens::kSpace4);
            line->addWidget(new QLabel(t.activitySetupStepDone()));
            line->addWidget(new KitGlyph(icon_glyphs::checkCircle, 20,
                                         [](const AppColors& colors) { return colors.success; }));
            p.trailing = done;
        } else {
            p.showChevron = true;
        }
        auto* tile = new AppListTile(p);
        // steps() finds the tiles by this name, for example "dashboard.guide.step.plan", so prefix
        // and ids must agree in both places.
        tile->setObjectName(QStringLiteral("dashboard.guide.step.") + step.id);
        tile->setProperty("done", step.done);
        rowColumn->addWidget(tile);
    }
    AppCardParams card;
    card.padding = QMargins(0, 0, 0, 0);
    column->addWidget(new AppCard(rows, card));
    return guide;
}

// Looks the tiles up on each call instead of storing them, since every redraw deletes them.
// Missing tiles are left out, so the list holds no null pointers, but callers shouldn't keep its
// entries past a redraw.
QList<AppListTile*> FirstUseGuide::steps() const {
    QList<AppListTile*> out;
    for (const char* id : {"plan", "number", "contact", "call"}) {
        if (auto* tile = findChild<AppListTile*>(QStringLiteral("dashboard.guide.step.") + QLatin1String(id)))
            out.push_back(tile);
    }
    return out;
}

// ---- FirstResultBanner -----------------------------------------------------------

FirstResultBanner::FirstResultBanner(FirstResultHandoff handoff, QWidget* parent)
    : ScreenBase(parent), handoff_(handoff) {
    setObjectName(QStringLiteral("first_result.banner"));
}

void FirstResultBanner::build() {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, DesignTokens::kSpace8);
    // The column has to exist by now, as rebuild() does nothing without it.
    rebuild();
}

void FirstResultBanner::retranslate() {
    rebuild();
}

// Settles the prompt in two passes: the stored answer decides what shows at once, then the
// platform is asked and the prompt is corrected if that answer differs.
void FirstResultBanner::start() {
    const VelquinCapability capability = first_result_handoff::capability(handoff_);
    FirstRunTelemetry::record(FirstRunEvent::firstResultShown, capability, {capability});
    // An empty optional doesn't equal false, so an unknown permission shows no prompt yet. Only a
    // stored refusal does.
    if (FirstResultNotificationStatus::cachedGranted() == false) {
        showPrompt_ = true;
        rebuild();
    }
    QPointer<FirstResultBanner> self(this);
    tasks().start([self, capability](TaskScope::Guard) -> QCoro::Task<void> {
        const bool granted = co_await FirstResultNotificationStatus::refresh();
        // The banner may have been closed and deleted during the wait, so no member is touched
        // before this test.
        if (!self)
            co_return;
        if (!granted) {
            if (!self->showPrompt_) {
                self->showPrompt_ = true;
                self->rebuild();
            }
            // Recorded also when the stored answer had already put the prompt up, so it counts
            // once for each start() that finds the permission missing.
            FirstRunTelemetry::record(FirstRunEvent::notificationsPrompted, capability, {capability});
        } else if (self->showPrompt_) {
            self->showPrompt_ = false;
            self->rebuild();
        }
    });
}

void FirstResultBanner::rebuild() {
    if (!column_)
        return;
    // requestNotifications() gets here from inside the enable button's click, and that button is
    // among the widgets removed. Deleting it at once would pull it away under its own signal.
    clearColumn(column_, false);
    const AppLocalizations t = l10n();
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(DesignTokens::kSpace8);
    auto* row = new QHBoxLayout;
    row->setSpacing(DesignTokens::kSpace12);
    row->addWidget(new KitGlyph(icon_glyphs::checkCircle, 24, [](const AppColors& c) { return c.success; }));
    auto* title = new ElidedLabel(t.firstRunResultReadyTitle(), text.titleSmall, &AppColors::textPrimary);
    title->setObjectName(QStringLiteral("first_result.title"));
    title->setMaxLines(0);
    title->setAccessibleName(t.firstRunResultReadyTitle());
    row->addWidget(title, 1);
    auto* close = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("first_result.close"),
                                       icon_glyphs::close);
    close->setToolTip(t.commonClose());
    close->setAccessibleName(t.commonClose());
    close_ = close;
    QPointer<FirstResultBanner> self(this);
    connect(close, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        self->hide();
        self->showPrompt_ = false;
        AppRouter::instance().replace(QStringLiteral("/dashboard"));
    });
    row->addWidget(close, 0, Qt::AlignTop);
    inner->addLayout(row);
    // The earlier button is on its way out, so the pointer is reset even when no new one follows.
    // enableButton() is therefore null while no prompt shows.
    enable_ = nullptr;
    if (showPrompt_) {
        // Text and button share a line while both fit, else the button goes below.
        auto* prompt = new FlowLayout(nullptr, DesignTokens::kSpace12, DesignTokens::kSpace8);
        auto* says =
            new ElidedLabel(t.firstRunNotificationsPrompt(), text.bodyMedium, &AppColors::textSecondary);
        says->setObjectName(QStringLiteral("first_result.notifications.text"));
        says->setMaxLines(0);
        prompt->addWidget(says);
        auto* enable = new AuthActionButton(AuthActionButton::Kind::outlined,
                                            QStringLiteral("first_result.notifications.enable"));
        enable->setLabel(t.firstRunNotificationsEnable());
        // The button is made anew on each redraw, so its disabled state has to come from the
        // field.
        enable->setEnabled(!requesting_);
        enable_ = enable;
        connect(enable_, &QPushButton::clicked, this, [self] {
            if (self)
                self->requestNotifications();
        });
        prompt->addWidget(enable_);
        inner->addLayout(prompt);
    }
    card_ = new AppCard(content);
    column_->addWidget(card_);
}

// Asks the platform once, stores and records the answer, then takes the prompt away whatever the
// answer was.
void FirstResultBanner::requestNotifications() {
    if (requesting_)
        return;
    // Set before the redraw, so the new button comes up disabled, and a second click during the
    // wait ends at the test above.
    requesting_ = true;
    rebuild();
    const VelquinCapability capability = first_result_handoff::capability(handoff_);
    QPointer<FirstResultBanner> self(this);
    tasks().start([self, capability](TaskScope::Guard) -> QCoro::Task<void> {
        const NotificationPermissionResult answer = co_await NotificationPermissionService::request();
        if (!self)
            co_return;
        // Anything other than a clear grant is stored and recorded as declined.
        const bool granted = answer == NotificationPermissionResult::granted;
        FirstResultNotificationStatus::setCachedGranted(granted);
        FirstRunTelemetry::record(granted ? FirstRunEvent::notificationsGranted
                                          : FirstRunEvent::notificationsDeclined,
                                  capability, {capability});
        // Both fields change before the redraw, which reads them to leave the prompt out.
        self->requesting_ = false;
        self->showPrompt_ = false;
        self->rebuild();
        // Comes last because the dialog suspends again: by then the banner is up to date, and
        // nothing after it uses self.
        if (answer == NotificationPermissionResult::permanentlyDenied) {
            const AppLocalizations t = self->l10n();
            co_await showPermissionSettingsDialog(self, t.firstRunNotificationsDialogTitle(),
                                                  t.onboardingNotifPermissionRequiredBody());
        }
    });
}

} // namespace velquin
