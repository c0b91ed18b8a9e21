#include "features/jobs/job_detail_screen.h"

#include "core/api/api_client.h"
#include "core/auth/session_presence.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_summary.h"
#include "core/navigation/external_links.h"
#include "core/navigation/shell_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/auth/signup_form_parts.h"
#include "features/jobs/job_detail_controller.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/job_result_labels.h"
#include "features/jobs/jobs_list_state.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

constexpr int kSectionGap = 24;

bool isForeground(Qt::ApplicationState state) {
    return state == Qt::ApplicationActive;
}

QWidget* detailPlaceholder() {
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new SkeletonLine(std::nullopt, 22));
    l->addSpacing(DesignTokens::kSpace8);
    l->addWidget(new SkeletonLine(200, 22));
    l->addSpacing(kSectionGap);
    l->addWidget(new PlaceholderSectionHeader);
    l->addWidget(settingsRowsPlaceholder(3, DesignTokens::kSpace16));
    l->addSpacing(kSectionGap);
    l->addWidget(new PlaceholderSectionHeader);
    l->addWidget(settingsRowsPlaceholder(4, DesignTokens::kSpace16));
    auto* shimmer = new SettingsPlaceholder(column);
    shimmer->setObjectName(QStringLiteral("jobs.detail.loading"));
    return shimmer;
}

} // namespace

JobDetailScreen::JobDetailScreen(QString jobId, QWidget* parent)
    : ScreenBase(parent), jobId_(std::move(jobId)) {
    setObjectName(QStringLiteral("screen.jobDetail"));
}

JobDetailScreen::~JobDetailScreen() {
    if (scrollVisibility_.expired())
        return;
    QTimer::singleShot(0, qApp, [weak = scrollVisibility_] {
        if (auto n = weak.lock())
            n->show();
    });
}

QWidget* JobDetailScreen::body() const {
    return page_ ? page_->body() : nullptr;
}

JobRecipientsSection* JobDetailScreen::recipients() const {
    return recipients_;
}

void JobDetailScreen::back() {
    BackNavigation::popOrGo(this, QStringLiteral("/jobs"));
}

void JobDetailScreen::build() {
    QPointer<JobDetailScreen> self(this);
    SettingsPageParams params{.title = l10n().jobsJobDetailJobDetails(),
                              .backFallback = QStringLiteral("/jobs")};
    params.refresh = [self]() -> QCoro::Task<void> {
        if (self && self->controller_) {
            QPointer<JobDetailController> c = self->controller_;
            co_await c->refresh();
        }
    };
    page_ = new SettingsPage(params);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    installEscapeBack(this, [this] { back(); });

    ProviderContainer* c = container();
    if (c) {
        scrollVisibility_ = scrollVisibilityProvider.notifier(*c);
        QScrollBar* bar = page_->scrollArea()->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            auto n = scrollVisibility_.lock();
            if (n && value >= bar->minimum() && value <= bar->maximum())
                n->onScroll(value);
        });
    }
    std::shared_ptr<ApiClient> api = c ? c->read(apiClientProvider) : nullptr;
    std::weak_ptr<JobsListNotifier> list;
    if (c)
        list = jobsListProvider.notifier(*c);
    controller_ = new JobDetailController(
        jobId_,
        [api](QString id, CancelTokenPtr token) -> QCoro::Task<Json> {
            if (!api)
                throw std::runtime_error("No service client");
            // The coroutine holds the client for the request's life.
            std::shared_ptr<ApiClient> held = api;
            co_return co_await held->getJob(std::move(id), std::move(token));
        },
        [list](const JobResponse& job) {
            if (auto n = list.lock())
                n->upsert(JobSummary::fromJob(job));
        },
        this);
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    controller_->setInForeground(state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended);
    connect(qApp, &QGuiApplication::applicationStateChanged, controller_,
            [this](Qt::ApplicationState s) { controller_->setInForeground(isForeground(s)); });
    connect(&SessionPresence::instance(), &SessionPresence::changed, controller_,
            [this](std::optional<bool> present) {
                if (present == false)
                    controller_->clearLoadedJob();
            });
    connect(controller_, &JobDetailController::changed, this, [this] { render(); });
    if (c) {
        watch(jobStatusChangedIdProvider, [self](const std::optional<QString>& id) {
            if (!self || !id || *id != self->jobId_)
                return;
            // After this frame: the event's own state change is not re-entered.
            QTimer::singleShot(0, self, [self] {
                if (!self)
                    return;
                if (ProviderContainer* pc = self->container())
                    jobStatusChangedIdProvider.set(*pc, std::nullopt);
                self->controller_->statusChanged();
            });
        });
    }
    controller_->start();
    render(true);
}

void JobDetailScreen::render(bool force) {
    if (!page_ || !controller_)
        return;
    const JobDetailState& s = controller_->state();
    View next = View::content;
    if (s.loading)
        next = View::loading;
    else if (s.loadError)
        next = View::error;
    else if (!s.job)
        next = View::empty;
    // A poll that brought the same job changes nothing on screen.
    if (!force && renderedOnce_ && next == view_ && next == View::content && renderedJob_ == s.job &&
        renderedRefreshError_ == s.refreshError)
        return;
    view_ = next;
    renderedOnce_ = true;
    renderedJob_ = next == View::content ? s.job : std::nullopt;
    renderedRefreshError_ = s.refreshError;
    const AppLocalizations t = l10n();
    page_->setTitle(t.jobsJobDetailJobDetails());
    // The recipients keep their list (and its scroll and selection) across rebuilds.
    QPointer<JobRecipientsSection> kept = recipients_;
    if (kept)
        kept->setParent(nullptr);
    QWidget* column = settingsColumn();
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    switch (next) {
    case View::loading:
        layout->addWidget(detailPlaceholder());
        break;
    case View::error: {
        auto* error = new RecoveryErrorView(
            s.loadError,
            [this] { tasks().start([this](TaskScope::Guard) { return controller_->loadJob(); }); },
            t.jobsJobdetailscreenFailedToLoadJob(), std::nullopt, QMargins(16, 16, 16, 16));
        error->setObjectName(QStringLiteral("jobs.detail.error"));
        layout->addWidget(error);
        break;
    }
    case View::empty:
        break;
    case View::content:
        contentFor(column);
        break;
    }
    if (kept && kept->parent() == nullptr) {
        kept->deleteLater();
        recipients_ = nullptr;
    }
    page_->setBody(column);
}

QWidget* JobDetailScreen::contentFor(QWidget* column) {
    const JobDetailState& s = controller_->state();
    const JobResponse& job = *s.job;
    const AppLocalizations t = l10n();
    const AppTextTheme& text = settingsTextTheme(this);
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    auto* created = new ElidedLabel(t.jobsDetailCreatedOn(formatDateTime(this, job.createdAt, true)),
                                    text.bodySmall, &AppColors::textTertiary);
    created->setObjectName(QStringLiteral("jobs.detail.created"));
    layout->addWidget(created);
    layout->addSpacing(DesignTokens::kSpace8);
    if (s.refreshError) {
        auto* error = new RecoveryErrorView(
            s.refreshError,
            [this] { tasks().start([this](TaskScope::Guard) { return controller_->refresh(); }); },
            t.jobsJobdetailscreenFailedToLoadJob(), std::nullopt, QMargins(16, 16, 16, 16));
        error->setObjectName(QStringLiteral("jobs.detail.refreshError"));
        layout->addWidget(error);
        layout->addSpacing(16);
    }
    layout->addWidget(newJobHero(this, job));
    layout->addSpacing(kSectionGap);
    if (std::optional<QString> pause = jobPauseMessage(t, job)) {
        layout->addWidget(newJobPauseBanner(this, job, *pause));
        layout->addSpacing(kSectionGap);
    }
    const bool multi = isMultiRecipientJob(job);
    if (multi) {
        for (QWidget* w : newJobMultiOverview(this, job)) {
            layout->addWidget(w);
            layout->addSpacing(12);
        }
        layout->addSpacing(12);
    }
    if (QWidget* facts = newJobFactsCard(this, job)) {
        layout->addWidget(facts);
        layout->addSpacing(kSectionGap);
    }
    if (job.mission && job.mission->context && !job.mission->context->isEmpty()) {
        auto* context = new QWidget;
        context->setObjectName(QStringLiteral("jobs.detail.context"));
        auto* l = new QVBoxLayout(context);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(new AppSectionHeader(t.jobsJobdetailscreenContext()));
        auto* label = new ElidedLabel(*job.mission->context, text.bodyMedium, &AppColors::textPrimary);
        label->setMaxLines(0);
        l->addWidget(new AppCard(label));
        layout->addWidget(context);
        layout->addSpacing(kSectionGap);
    }
    if (!job.targets.empty()) {
        if (!recipients_) {
            QPointer<JobDetailScreen> self(this);
            recipients_ = new JobRecipientsSection(this, {}, [] {});
            connect(recipients_, &JobRecipientsSection::opened, this, [self](int number) {
                if (self && self->controller_->state().job)
                    openRecipient(self, *self->controller_->state().job, number);
            });
        }
        recipients_->setJob(job);
        layout->addWidget(recipients_);
        layout->addSpacing(kSectionGap);
    }
    if (!multi && job.isFailed()) {
        layout->addWidget(newJobSingleFailureCard(this, job));
        layout->addSpacing(kSectionGap);
    }
    if (!multi) {
        for (QWidget* w : newJobSingleOverview(this, job)) {
            layout->addWidget(w);
            layout->addSpacing(kSectionGap);
        }
        if (QWidget* results = newJobResultsSection(this, job))
            layout->addWidget(results);
    }
    return column;
}

} // namespace velquin::jobs
