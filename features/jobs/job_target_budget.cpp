/*
 * Draws the credit limit block of one recipient and feeds all blocks of a page from one hub. The
 * hub keeps weak pointers to the states and passes on the one-second tick, the foreground, session
 * changes and stream items. Each widget owns its state as a Qt child, gives it the hub's request
 * function and the account, and calls render() whenever the state emits changed. Rendering
 * compares a new view with the last one: a plain countdown step touches one label, other changes
 * rebuild the lines around a lasting check button.
 */
#include "features/jobs/job_target_budget.h"

#include "core/api/api_client.h"
#include "core/auth/session_presence.h"
#include "core/constants/icon_glyphs.h"
#include "core/services/sse_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_placeholders.h"
#include "features/jobs/prepaid_account.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace velquin::jobs {

JobBudgetHub::JobBudgetHub(std::shared_ptr<SSEService> sse, std::shared_ptr<ApiClient> api, QObject* parent)
    : QObject(parent), sse_(std::move(sse)), api_(std::move(api)) {
    // At first only a hidden or suspended application is in the background;
    // afterwards an inactive window counts as background too.
    const Qt::ApplicationState now = QGuiApplication::applicationState();
    foreground_ = now != Qt::ApplicationHidden && now != Qt::ApplicationSuspended;
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { setForeground(s == Qt::ApplicationActive); });
    auto* ticker = new ClockTimer(this);
    ticker->setInterval(1000);
    connect(ticker, &ClockTimer::timeout, this, [this] {
        // live() returns a copy and each pointer is tested again, because a tick can emit changed
        // and what runs on it may destroy a state or attach another.
        for (const QPointer<JobTargetBudgetState>& s : live())
            if (s)
                s->tick();
    });
    ticker->start();
    if (sse_) {
        QPointer<JobBudgetHub> self(this);
        listenId_ = sse_->jobBudgetEvents().listen([self](const Json& item) {
            if (self)
                self->deliver(item);
        });
    }
    // Qt calls slots in the order of their connection, and a hub exists before the widgets that
    // receive it, so a state hears of the session before its widget sends the account again. An
    // unknown presence is not equal to true and counts as signed out.
    connect(&SessionPresence::instance(), &SessionPresence::changed, this,
            [this](std::optional<bool> present) {
                for (const QPointer<JobTargetBudgetState>& s : live())
                    if (s)
                        s->sessionChanged(present == true);
            });
}

JobBudgetHub::~JobBudgetHub() {
    if (sse_ && listenId_)
        sse_->jobBudgetEvents().cancel(listenId_);
}

// There is no detach(): entries whose state was destroyed leave the list here, on the next round.
std::vector<QPointer<JobTargetBudgetState>> JobBudgetHub::live() {
    std::erase_if(states_, [](const QPointer<JobTargetBudgetState>& s) { return s.isNull(); });
    return states_;
}

// The state gets the current foreground at once, since the hub otherwise passes it on only when
// the application's state changes.
void JobBudgetHub::attach(JobTargetBudgetState* state) {
    states_.emplace_back(state);
    state->setForeground(foreground_);
}

JobTargetBudgetState::Fetch JobBudgetHub::fetch() const {
    std::shared_ptr<ApiClient> api = api_;
    // The captures of a coroutine lambda live in the closure and not in the coroutine's frame, so
    // a state destroyed during a request takes its copy of api along. The local copy below
    // outlasts that.
    return [api](JobBudgetTarget target, CancelTokenPtr token) -> QCoro::Task<JobBudgetStatus> {
        if (!api)
            throw std::runtime_error("No service client");
        // The coroutine holds the client for the request's life.
        std::shared_ptr<ApiClient> held = api;
        auto asking = held->getJobBudget(std::move(target), std::move(token));
        co_return co_await std::move(asking);
    };
}

void JobBudgetHub::setForeground(bool foreground) {
    foreground_ = foreground;
    for (const QPointer<JobTargetBudgetState>& s : live())
        if (s)
            s->setForeground(foreground);
}

void JobBudgetHub::deliver(const Json& item) {
    for (const QPointer<JobTargetBudgetState>& s : live())
        if (s)
            s->event(item);
}

// The closing account() makes the first drawing, since setAccount() emits changed on both of its
// paths. The hub is attached before it, so that a block built in the background starts no request.
JobTargetBudget::JobTargetBudget(ProviderContainer* container, JobBudgetHub* hub, QString jobId,
                                 QString targetId, bool inProgress, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("job-budget-") + targetId);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 8, 0, 0);
    column_->setSpacing(0);
    // Without a hub the function is empty; calling it throws inside runCheck() and shows as an
    // unavailable budget.
    state_ = new JobTargetBudgetState(std::move(jobId), std::move(targetId), inProgress,
                                      hub ? hub->fetch() : JobTargetBudgetState::Fetch(), this);
    if (hub)
        hub->attach(state_);
    connect(state_, &JobTargetBudgetState::changed, this, [this] { render(); });
    // After the hub has told the state: the account as the new session sees it.
    connect(&SessionPresence::instance(), &SessionPresence::changed, this, [this] { account(); });
    if (container) {
        subscription_ =
            container->watch(subscriptionsProvider, this, [this](const AsyncValue<SubscriptionsData>& value) {
                subscriptions_ = value;
                account();
            });
    }
    account();
}

JobTargetBudget::~JobTargetBudget() {
    subscription_.close();
}

void JobTargetBudget::setTarget(QString jobId, QString targetId, bool inProgress) {
    setObjectName(QStringLiteral("job-budget-") + targetId);
    state_->setTarget(std::move(jobId), std::move(targetId), inProgress);
}

// Has to run again after a session change: sessionChanged() resets started_, and setAccount() is
// what sets it and starts the first check.
void JobTargetBudget::account() {
    const PrepaidAccount a = prepaidAccountOf(subscriptions_);
    state_->setAccount(a.hasWallet, a.pending);
}

// The button_ test matters before the first visible pass: an invisible view equals the default
// view_, and returning on that alone would skip setVisible(false).
void JobTargetBudget::render() {
    const AppLocalizations t = localizationsOrEnglish(this);
    JobBudgetView next = jobBudgetView(t, state_->snapshot());
    if (next == view_ && button_)
        return;
    // Compares each field except stateLine. A field left out would change without being redrawn,
    // because view_ is replaced below either way. From 31 to 30 seconds the warning joins the
    // state line, so that step still takes the short path.
    const bool stateLineOnly =
        button_ && next.visible == view_.visible && next.title == view_.title &&
        next.limitLine == view_.limitLine && next.refusalLine == view_.refusalLine &&
        next.chargeLines == view_.chargeLines && next.chargePending == view_.chargePending &&
        next.unavailableLine == view_.unavailableLine && next.checking == view_.checking &&
        next.checkEnabled == view_.checkEnabled && next.timeLeft == view_.timeLeft;
    const bool stateChanged = next.stateLine != view_.stateLine;
    view_ = std::move(next);
    if (stateLineOnly) {
        // The countdown's tick: only its line changes.
        if (auto* line = findChild<ElidedLabel*>(QStringLiteral("jobs.budget.state"))) {
            line->setText(view_.stateLine);
            if (stateChanged) {
                QAccessibleEvent e(line, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&e);
            }
        }
        return;
    }
    // deleteLater() leaves the old line alive until the event loop runs; without its parent,
    // findChild() no longer meets it under the name its successor gets.
    for (QWidget* w : lines_) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    lines_.clear();
    // The check button stays the same widget, so the keyboard on it stays.
    while (QLayoutItem* item = column_->takeAt(0))
        delete item;
    setVisible(view_.visible);
    // Returning here leaves an existing button as a child outside the layout; the next visible
    // pass adds it again.
    if (!view_.visible)
        return;
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto add = [&](QWidget* w) {
        column_->addWidget(w);
        lines_.push_back(w);
    };
    auto plain = [&](const QString& s, const char* name) {
        auto* l = new ElidedLabel(s, text.bodySmall, &AppColors::textSecondary);
        l->setMaxLines(0);
        l->setObjectName(QLatin1String(name));
        add(l);
        return l;
    };
    auto charge = [&](const QString& s) {
        if (view_.chargePending) {
            auto* p = new JobsPendingText(s, text.bodySmall);
            p->setObjectName(QStringLiteral("jobs.budget.pending"));
            add(p);
        } else {
            plain(s, "jobs.budget.charge");
        }
    };
    if (view_.title) {
        auto* title = new ElidedLabel(t.prepaidJobBudgetTitle(), text.labelLarge, &AppColors::textPrimary);
        title->setObjectName(QStringLiteral("jobs.budget.title"));
        add(title);
        column_->addSpacing(4);
        if (!view_.stateLine.isEmpty()) {
            // Only the placeholder is drawn as pending here. During a later check the status is
            // still held, so the countdown stays a label that the short path above finds by name.
            if (view_.timeLeft && view_.chargePending && !state_->snapshot().status) {
                auto* p = new JobsPendingText(view_.stateLine, AppTextStyles::tabular(text.bodySmall));
                p->setObjectName(QStringLiteral("jobs.budget.pending"));
                add(p);
            } else {
                auto* line = new ElidedLabel(
                    view_.stateLine, view_.timeLeft ? AppTextStyles::tabular(text.bodySmall) : text.bodySmall,
                    &AppColors::textSecondary);
                line->setMaxLines(0);
                line->setObjectName(QStringLiteral("jobs.budget.state"));
                add(line);
            }
        }
    }
    if (!view_.limitLine.isEmpty())
        plain(view_.limitLine, "jobs.budget.limit");
    if (!view_.refusalLine.isEmpty())
        plain(view_.refusalLine, "jobs.budget.refusal");
    for (const QString& line : view_.chargeLines)
        charge(line);
    if (!view_.unavailableLine.isEmpty())
        plain(view_.unavailableLine, "jobs.budget.unavailable");
    // Built on the first visible pass and kept; later passes only set its label, busy and enabled
    // state and put it back below the lines.
    if (!button_) {
        button_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.budget.check"),
                                       icon_glyphs::refresh);
        connect(button_, &QPushButton::clicked, state_, [this] { state_->check(); });
    }
    button_->setLabel(t.prepaidJobBudgetCheck());
    button_->setBusy(view_.checking);
    button_->setEnabled(view_.checkEnabled);
    column_->addWidget(button_, 0, Qt::AlignLeading);
}

} // namespace velquin::jobs
