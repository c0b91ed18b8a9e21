/*
 * Builds the widgets of the job detail page from a JobResponse: free functions make cards and
 * sections, and JobRecipientsSection keeps the list of recipients up to date. The builders take a
 * const context widget for theme and wording and return widgets without a parent, so the caller
 * has to place them; several return nullptr or an empty list when there is nothing to show. In the
 * recipients section, setJob() filters the targets into a paged model, and fitHeight() then
 * spreads one measured row height to the delegate, the overlay of extras and the list. That order
 * matters, because the painted rows, the blocks lying over them and the list's fixed height must
 * agree. A tapped row emits the target's index in the unfiltered job, which is the kind of number
 * openRecipient() takes; it hands over to a process-wide opener if one is set and otherwise shows
 * the result card in a bottom sheet.
 */
#include "features/jobs/job_detail_sections.h"

#include "core/adaptive/media_data.h"
#include "core/api/api_path.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_results.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/section_labels.h"
#include "features/jobs/job_detail_controller.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/job_recipient_extras.h"
#include "features/jobs/job_result_cards.h"
#include "features/jobs/job_result_labels.h"
#include "features/jobs/job_status_badge.h"
#include "features/jobs/job_transcript_view.h"
#include "features/jobs/job_view_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin::jobs {

// The recipients' rows with, under each, the space its budget and estimate
// take: the rich row painted in its own height at the top of the item, a
// divider before every row but the first.
class RecipientRowsDelegate : public QStyledItemDelegate {
public:
    // Both pointers are watched rather than owned, and sizeHint() and paint() check them before
    // use, so the delegate still answers when either object is destroyed first.
    RecipientRowsDelegate(RichRowDelegate* rich, JobRecipientExtras* extras, QObject* parent)
        : QStyledItemDelegate(parent), rich_(rich), extras_(extras) {}

    // Stores the height only and does not tell the view. JobRecipientsSection::fitHeight() calls
    // it and then sets the list's fixed height itself; a change of the extras goes through
    // heightsChanged() below.
    void setRowHeight(int height) { rowHeight_ = height; }
    // The invalid index names no single row: the view answers the signal by laying out its items
    // again, which makes it ask sizeHint() afresh.
    void heightsChanged() { Q_EMIT sizeHintChanged(QModelIndex()); }

    // An item is the rich row plus the extra space reserved under that row. With a row height of
    // 72 and an extra of 40 the item is 112 high; a row without extra stays at 72. While no height
    // is set, the rich delegate is asked for each row, which costs more on long lists.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int row = rowHeight_ > 0 ? rowHeight_ : (rich_ ? rich_->sizeHint(option, index).height() : 0);
        // Width 0 is enough here: a QListView in its default list mode makes items at least as
        // wide as its viewport, so only the height counts.
        return {0, row + (extras_ ? extras_->rowExtra(index.row()) : 0)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() > 0) {
            // The divider, 16 px in from the start edge.
            const QRect r = option.rect;
            // Right to left, the start edge is on the right, so the line begins at the item's left
            // edge and stops short of the right one. For an item 360 wide with an indent of 16,
            // the line covers 16 to 360 left to right and 0 to 344 right to left.
            const bool rtl = option.direction == Qt::RightToLeft;
            const int indent = DesignTokens::kSpace16;
            // The max() keeps the width from going negative when the item is narrower than the
            // indent. The line sits on the item's top edge, so it comes below the extras of the
            // row before.
            const QRect line(rtl ? r.left() : r.left() + indent, r.top(), std::max(0, r.width() - indent),
                             DesignTokens::kHairline);
            // Colours are looked up at each paint from the view's widget, so a change of theme or
            // contrast needs only a repaint.
            const AppColors& c = AppColors::of(option.widget);
            p->fillRect(line, MediaData::of(option.widget).highContrast ? c.borderStrong : c.border);
        }
        if (!rich_)
            return;
        // The option is const and its rect spans the whole item, extras included. The copy is cut
        // down to the row's own height; with the full rect the rich delegate would be told to fill
        // the extras' space as well.
        QStyleOptionViewItem row(option);
        if (rowHeight_ > 0)
            row.rect.setHeight(rowHeight_);
        rich_->paint(p, row, index);
    }

private:
    QPointer<RichRowDelegate> rich_;
    QPointer<JobRecipientExtras> extras_;
    // Zero means not measured yet, or no rows; sizeHint() and paint() then fall back to the rich
    // delegate's height and the whole item.
    int rowHeight_ = 0;
};

namespace {

// An empty string counts as missing, just like an absent value, so optional texts of either kind
// get no row or section. Callers may dereference the value once this returns true.
bool filled(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

QWidget* textCard(const QWidget* context, const QString& text) {
    return new AppCard(wrapped(text, textTheme(context).bodyMedium, &AppColors::textPrimary));
}

// The returned host has no parent; the layout it is added to adopts it, and with it the header,
// the body and the trailing widget.
QWidget* section(const QString& title, QWidget* body, QWidget* trailing = nullptr) {
    auto* host = new QWidget;
    QVBoxLayout* column = plain(host);
    column->addWidget(new AppSectionHeader(title, trailing));
    column->addWidget(body);
    return host;
}

// A 4 px rounded progress bar on the muted fill.
class ThinProgress : public QWidget {
public:
    // A share outside 0 to 1 is pulled to the nearer end: 1.3 draws a full bar and -0.2 an empty
    // one.
    ThinProgress(qreal value, QWidget* parent = nullptr)
        : QWidget(parent), value_(std::clamp<qreal>(value, 0, 1)) {
        setFixedHeight(4);
        setAccessibleRole(this, QAccessible::ProgressBar);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The clip rounds the track and the fill together. Without it a small share would show as
        // a square sliver sticking out of the rounded left or right end.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 2, 2);
        p.setClipPath(clip);
        p.fillRect(rect(), c.surfaceSunken);
        const qreal w = width() * value_;
        // The bar grows from the start edge. At a width of 200 and a value of 0.25 the fill is 50
        // wide and starts at x 0, or at x 150 when the layout runs right to left.
        const QRectF bar(layoutDirection() == Qt::RightToLeft ? width() - w : 0, 0, w, height());
        p.fillRect(bar, c.tint);
    }

private:
    qreal value_;
};

// One opener for the whole process, made on first use, so no order of static initialisation
// matters. It starts empty; setRecipientOpener(), hasRecipientOpener() and openRecipient() share
// it without a lock.
RecipientOpener& opener() {
    static RecipientOpener o;
    return o;
}

// The exception is caught here because this runs from a button's clicked handler, and Qt does not
// support exceptions passing from a slot into its event loop.
void pushConversation(const QString& id) {
    try {
        AppRouter::instance().push(QStringLiteral("/conversation/") + encodePathSegment(id));
    } catch (const InvalidPathSegment&) {
        // An id that cannot be one path segment opens nothing.
    }
}

} // namespace

// A name of nothing but spaces counts as no name, so the formatted phone number stands in. A name
// that is itself a number is isolated left to right, which keeps its digits in order within
// right-to-left text.
QString targetDisplayName(const JobTarget& target) {
    const QString name = target.name.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return PhoneNumberService::ltrIsolateIfNumber(name);
    return PhoneNumberService::formatForDisplayLtr(target.phone);
}

QWidget* newJobHero(const QWidget* context, const JobResponse& job) {
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    auto* hero = new QWidget;
    hero->setObjectName(QStringLiteral("jobs.detail.hero"));
    QVBoxLayout* column = plain(hero);
    column->setContentsMargins(4, 0, 4, 0);
    // Either the mission or its objective may be missing; both cases end as an empty string, which
    // selects the default title below.
    const QString objective = job.mission ? job.mission->objective.value_or(QString()) : QString();
    auto* title = wrapped(objective.isEmpty() ? t.jobDetailScreenJobDefaultTitle() : objective,
                          text.titleLarge, &AppColors::textPrimary);
    title->setObjectName(QStringLiteral("jobs.detail.title"));
    title->setHeading(true);
    column->addWidget(title);
    column->addSpacing(DesignTokens::kSpace8);
    auto* line = new QHBoxLayout;
    line->setSpacing(DesignTokens::kSpace8);
    // The status reads whole ("Teilweise abgeschlossen"); the count gives way.
    AppStatusBadge* status = newJobStatusBadge(t, job.status);
    status->setObjectName(QStringLiteral("jobs.detail.status"));
    status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(status);
    if (!job.targets.empty())
        line->addWidget(new ElidedLabel(t.jobsDetailRecipientCount(qint64(job.targets.size())),
                                        text.bodySmall, &AppColors::textTertiary));
    line->addStretch(1);
    column->addLayout(line);
    if (jobShowsHeroProgress(job)) {
        const qint64 finished = job.finishedTargets();
        const qint64 total = qint64(job.targets.size());
        column->addSpacing(12);
        // Both counts are converted before dividing: 3 finished of 8 gives 0.375, where integer
        // division would give 0 until the last recipient is done. The total is the divisor, so
        // jobShowsHeroProgress() must not hold for a job without targets.
        auto* bar = new ThinProgress(qreal(finished) / qreal(total));
        bar->setObjectName(QStringLiteral("jobs.detail.progress"));
        bar->setAccessibleName(t.jobsHomeProgress(finished, total));
        column->addWidget(bar);
        column->addSpacing(DesignTokens::kSpace4);
        column->addWidget(
            new ElidedLabel(t.jobsHomeProgress(finished, total), text.bodySmall, &AppColors::textSecondary));
    }
    return hero;
}

// The message is worded by the caller; only the title and the optional plans button are chosen
// here.
QWidget* newJobPauseBanner(const QWidget* context, const JobResponse& job, const QString& message) {
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    auto* body = new QWidget;
    QVBoxLayout* column = plain(body);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new KitGlyph(icon_glyphs::pause, DesignTokens::kIconLarge,
                                [](const AppColors& c) { return c.warningForeground; }),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(DesignTokens::kSpace4);
    texts->addWidget(wrapped(t.jobPausedTitle(), text.titleSmall, &AppColors::textPrimary));
    texts->addWidget(wrapped(message, text.bodyMedium, &AppColors::textSecondary));
    row->addLayout(texts, 1);
    column->addLayout(row);
    if (jobPauseOffersPlans(job)) {
        auto* plans = new QPushButton(t.jobPausedViewPlans());
        plans->setObjectName(QStringLiteral("jobs.detail.viewPlans"));
        plans->setProperty("variant", QStringLiteral("text"));
        // The button is also the context object, so the connection goes away with it.
        QObject::connect(plans, &QPushButton::clicked, plans,
                         [] { AppRouter::instance().push(QStringLiteral("/profile?tab=1")); });
        column->addWidget(plans, 0, Qt::AlignTrailing);
    }
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("jobs.detail.pause"));
    // Read out when it appears.
    setAccessibleRole(card, QAccessible::Notification);
    // Title and message are joined into one name, so the announcement carries the reason for the
    // pause and not just the fact.
    card->setAccessibleName(t.jobPausedTitle() + QStringLiteral(", ") + message);
    return card;
}

QWidget* newJobOutsideHoursBadge(const QWidget* context) {
    AppStatusBadgeParams p;
    p.label = AppLocalizations::of(context).jobsScheduleOutsideHoursBadge();
    p.icon = icon_glyphs::clock;
    p.color = [](const AppColors& c) { return c.warning; };
    return new AppStatusBadge(p);
}

// Returns nullptr when the job has none of these facts, so the page shows no empty section;
// callers must check for it.
QWidget* newJobFactsCard(const QWidget* context, const JobResponse& job) {
    const AppLocalizations t = AppLocalizations::of(context);
    QList<QWidget*> rows;
    if (jobShowsStartTime(job)) {
        // scheduling and startAt are dereferenced without a check here and in the next statement:
        // jobShowsStartTime() may return true only when both are set.
        QWidget* badge = job.scheduling->ignoreCallingWindow ? newJobOutsideHoursBadge(context) : nullptr;
        rows << new FactRow(t.jobsDetailStartTimeLabel(), formatDateTime(context, *job.scheduling->startAt),
                            badge);
    }
    if (job.mission && filled(job.mission->tone))
        rows << new FactRow(t.inboundAgentFieldTone(), jobToneLabel(t, *job.mission->tone));
    if (job.mission && filled(job.mission->persona))
        rows << new FactRow(t.jobsDetailPersonaLabel(), *job.mission->persona);
    // Checked before any host or header is made, so the early return leaves no widget behind.
    if (rows.isEmpty())
        return nullptr;
    auto* host = section(t.jobsDetailDetailsHeader(), AppCard::group(rows, DesignTokens::kSpace16));
    host->setObjectName(QStringLiteral("jobs.detail.facts"));
    return host;
}

// The widgets come back in page order: overview card, results header, outcomes, one card per
// collected field, the no-data note, then the reasons for failures. Without aggregate results the
// list is empty.
QList<QWidget*> newJobMultiOverview(const QWidget* context, const JobResponse& job) {
    QList<QWidget*> out;
    if (!job.aggregateResults)
        return out;
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    const JobAggregateResults& a = *job.aggregateResults;
    // Calls in progress are counted from the targets themselves, while the finished and failed
    // figures used for the flags below come from the aggregate.
    const qint64 inProgress = std::count_if(job.targets.begin(), job.targets.end(),
                                            [](const JobTarget& target) { return target.isInProgress(); });
    const bool hasOutcomes = a.outcomes && !a.outcomes->empty();
    const bool hasData = a.aggregatedData && !a.aggregatedData->empty();
    // A job counts as started as soon as one call is finished, failed or under way. With 0
    // completed, 0 failed and 2 in progress it has started, so if outcomes and data are both
    // empty, noData holds and the note appears. Before the start the note would be misleading, so
    // noData stays false then.
    const bool notStarted = a.completed == 0 && a.failed == 0 && inProgress == 0;
    const bool noData = !notStarted && !hasOutcomes && !hasData;
    const bool costPending = jobCostPending(job);
    // Wider than costPending: an active job that has started can still add to its cost, even when
    // jobCostPending() is false. This wider flag is what goes into the card's costPending field
    // below.
    const bool showFooter = costPending || (job.isActive() && !notStarted);
    JobOverviewValues v;
    v.totalTargets = a.totalTargets;
    v.finishedTargets = job.finishedTargets();
    v.successful = a.successful;
    v.failed = a.failed;
    v.inProgress = inProgress;
    v.pending = a.pending;
    v.creditsUsed = a.totalCostCents;
    v.costPending = showFooter;
    v.totalDurationSeconds = a.totalDurationSeconds;
    v.firstCallAt = a.firstCallAt;
    v.lastCallAt = a.lastCallAt;
    // Nothing has been called and no cost is open, so the note explains the zeros. While a cost is
    // pending the note is left out.
    if (notStarted && !costPending)
        v.note = t.jobsOverviewNotStarted();
    if (QWidget* card = newJobOverviewCard(context, v))
        out << card;
    // A job that has not started and has no outcomes or data gets no header, since none of the
    // blocks below would follow it.
    if (hasOutcomes || hasData || noData || a.failed > 0) {
        auto* header = new AppSectionHeader(t.jobsJobdetailscreenResults());
        header->setObjectName(QStringLiteral("jobs.detail.resultsHeader"));
        out << header;
    }
    if (hasOutcomes) {
        // The possible outcomes may be missing at two levels, the criteria or the list in them;
        // both give an empty list, and the breakdown then has only the outcomes that were
        // reported.
        const std::vector<JobOutcome> possible =
            job.successCriteria ? job.successCriteria->possibleOutcomes.value_or(std::vector<JobOutcome>{})
                                : std::vector<JobOutcome>{};
        if (QWidget* breakdown = newOutcomesBreakdown(
                context, *a.outcomes, possible, [t](const QString& id) { return humanizeOutcome(t, id); }))
            out << breakdown;
    }
    if (hasData) {
        for (const auto& [key, field] : *a.aggregatedData)
            out << newAggregatedFieldCard(context, key, field);
    }
    if (noData) {
        auto* none = wrapped(t.jobsOverviewNoData(), text.bodyMedium, &AppColors::textSecondary);
        none->setObjectName(QStringLiteral("jobs.detail.noData"));
        none->setContentsMargins(4, 0, 4, 0);
        out << none;
    }
    if (a.failed > 0) {
        if (QWidget* why = newJobFailureBreakdownCard(context, job))
            out << why;
    }
    return out;
}

// Gives a list of at most one card, the same type as newJobMultiOverview(). With nothing pending,
// no credits, no seconds and no first call there is nothing to tell and the list is empty; 45
// seconds at 0 credits are enough for a card.
QList<QWidget*> newJobSingleOverview(const QWidget* context, const JobResponse& job) {
    const CallTotals totals = jobCallTotals(job);
    const bool pending = jobCostPending(job);
    if (!pending && totals.credits == 0 && totals.seconds == 0 && !totals.firstCallAt)
        return {};
    // Only cost, duration and call times are filled in. The target counts keep their defaults, as
    // they say nothing useful about a single recipient.
    JobOverviewValues v;
    v.creditsUsed = totals.credits;
    v.costPending = pending;
    v.totalDurationSeconds = totals.seconds;
    v.firstCallAt = totals.firstCallAt;
    v.lastCallAt = totals.lastCallAt;
    QWidget* card = newJobOverviewCard(context, v);
    return card ? QList<QWidget*>{card} : QList<QWidget*>{};
}

// Returns nullptr when no failure can be broken down, even if the aggregate reports failures, so
// callers check the result and not just the count.
QWidget* newJobFailureBreakdownCard(const QWidget* context, const JobResponse& job) {
    const std::vector<FailureShare> shares = failureBreakdown(job);
    if (shares.empty())
        return nullptr;
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    auto* body = new QWidget;
    QVBoxLayout* column = plain(body);
    auto* title = new ElidedLabel(t.jobsOverviewWhyFailed(), text.titleSmall, &AppColors::textPrimary);
    title->setHeading(true);
    column->addWidget(title);
    column->addSpacing(12);
    for (const FailureShare& s : shares) {
        auto* row = new QHBoxLayout;
        row->setSpacing(DesignTokens::kSpace8);
        row->addWidget(new KitGlyph(icon_glyphs::alertCircle, 8, [](const AppColors& c) { return c.error; }));
        row->addWidget(
            wrapped(humanizeDisposition(t, s.disposition), text.bodyMedium, &AppColors::textPrimary), 1);
        row->addWidget(
            new ElidedLabel(formatCount(context, s.count), text.bodyMedium, &AppColors::textSecondary));
        auto* pct = new ElidedLabel(t.commonPercentValue(QString::number(s.percent)), text.bodyMedium,
                                    &AppColors::textSecondary);
        // A common minimum width with trailing alignment keeps the percentages in one column:
        // texts of different lengths such as 5% and 45% end at the same edge, and the counts
        // before them line up too.
        pct->setMinimumWidth(40);
        pct->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        row->addWidget(pct);
        column->addLayout(row);
        column->addSpacing(DesignTokens::kSpace8);
    }
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("jobs.detail.whyFailed"));
    return card;
}

// Makes a card for whatever job it gets and never returns nullptr, so the caller has to decide
// beforehand that the job failed.
QWidget* newJobSingleFailureCard(const QWidget* context, const JobResponse& job) {
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new KitGlyph(icon_glyphs::alertCircleOutline, DesignTokens::kIconLarge,
                                [](const AppColors& c) { return c.errorForeground; }),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(DesignTokens::kSpace4);
    const QString reason = singleFailureReason(t, job);
    texts->addWidget(wrapped(t.jobsResultWhyFailedTitle(), text.titleSmall, &AppColors::textPrimary));
    texts->addWidget(wrapped(reason, text.bodyMedium, &AppColors::textSecondary));
    row->addLayout(texts, 1);
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("jobs.detail.singleFailure"));
    setAccessibleRole(card, QAccessible::ListItem);
    card->setAccessibleName(t.jobsResultWhyFailedTitle() + QStringLiteral(", ") + reason);
    return card;
}

// The shown targets are pointers, so they are used only within this call, while the job is alive.
// Returns nullptr instead of a header with nothing under it.
QWidget* newJobResultsSection(const QWidget* context, const JobResponse& job) {
    const std::vector<const JobTarget*> shown = jobResultTargets(job);
    if (shown.empty())
        return nullptr;
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("jobs.detail.results"));
    QVBoxLayout* column = plain(host);
    column->addWidget(new AppSectionHeader(AppLocalizations::of(context).jobsJobdetailscreenResults()));
    for (const JobTarget* target : shown)
        column->addWidget(newTargetResultCard(context, *target));
    return host;
}

// Shows one recipient's result, for the results section and for the sheet that openRecipient()
// falls back to. Each block brings its own spacing after it and is left out with its data, so a
// target without a result or attempts gives just the status badge.
QWidget* newTargetResultCard(const QWidget* context, const JobTarget& target) {
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    const QString tag = localeTagOf(context);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("jobs.result.") + target.targetId);
    QVBoxLayout* column = plain(card);
    column->setContentsMargins(0, 0, 0, 16);
    AppStatusBadgeParams badge;
    badge.label = recipientStatusText(t, target);
    if (target.isFailed()) {
        badge.icon = icon_glyphs::closeCircleOutline;
        badge.color = [](const AppColors& c) { return c.error; };
    } else {
        badge.neutral = true;
    }
    auto* status = new AppStatusBadge(badge);
    status->setObjectName(QStringLiteral("jobs.result.status"));
    column->addWidget(status, 0, Qt::AlignLeading);
    column->addSpacing(16);
    const std::optional<JobTargetResult>& r = target.result;
    if (r && filled(r->summary)) {
        column->addWidget(
            section(t.dashboardConversationdetailscreenSummary(), textCard(context, *r->summary)));
        column->addSpacing(24);
    }
    // The data is free-form JSON, and key() below works only while iterating an object; on an
    // array it would throw. Anything but an object is therefore skipped.
    if (r && r->collectedData && r->collectedData->is_object()) {
        QList<QWidget*> rows;
        for (auto it = r->collectedData->begin(); it != r->collectedData->end(); ++it) {
            // A value that cannot be put into words gives no row. If that holds for all of them,
            // the section is left out too, as rows is then empty.
            if (std::optional<QString> value = formatCollectedValue(t, it.value(), tag))
                rows << new FactRow(humanizeJobToken(QString::fromStdString(it.key())), *value);
        }
        if (!rows.isEmpty()) {
            auto* data =
                section(t.jobsJobdetailscreenCollectedData(), AppCard::group(rows, DesignTokens::kSpace16));
            data->setObjectName(QStringLiteral("jobs.result.data"));
            column->addWidget(data);
            column->addSpacing(24);
        }
    }
    if (r && r->questionResponses && !r->questionResponses->empty()) {
        QList<QWidget*> rows;
        for (const JobQuestionResponse& q : *r->questionResponses) {
            auto* row = new QWidget;
            QVBoxLayout* l = plain(row, DesignTokens::kSpace2);
            l->setContentsMargins(16, 12, 16, 12);
            // An empty answer reads the same as a missing one: the question stays in the list and
            // is marked as not answered.
            const QString answer = filled(q.response) ? *q.response : t.jobsResultNotAnswered();
            l->addWidget(wrapped(q.question, text.bodySmall, &AppColors::textSecondary));
            l->addWidget(wrapped(answer, text.bodyMedium, &AppColors::textPrimary));
            // Collects what the row shows, in the same order, so that a screen reader gets
            // question, answer and analysis as one list item.
            QStringList spoken{q.question, answer};
            if (filled(q.analysis)) {
                l->addWidget(wrapped(*q.analysis, text.bodySmall, &AppColors::textSecondary));
                spoken << *q.analysis;
            }
            setAccessibleRole(row, QAccessible::ListItem);
            row->setAccessibleName(spoken.join(QStringLiteral(", ")));
            rows << row;
        }
        column->addWidget(
            section(t.jobsResultQuestionsAndAnswers(), AppCard::group(rows, DesignTokens::kSpace16)));
        column->addSpacing(24);
    }
    if (r) {
        // These two keys have sections of their own above, so the analysis must not repeat them.
        // Outcome and summary are held back only when the result has its own filled value;
        // otherwise the analysis keeps them, as the text would be lost.
        QSet<QString> hidden{QStringLiteral("collected_data"), QStringLiteral("question_responses")};
        if (filled(r->outcome))
            hidden << QStringLiteral("outcome");
        if (filled(r->summary))
            hidden << QStringLiteral("summary");
        const CallAnalysis analysis = CallAnalysis::parse(r->aiAnalysis, hidden);
        if (!analysis.isEmpty()) {
            // The wording function gives a text for the outcome key only; for other keys nullopt
            // says that it has none. It holds its own copy of the localizations and so does not
            // depend on this function's locals.
            QWidget* view = newCallAnalysisCard(
                context, analysis, [t](const QString& key, const QString& value) -> std::optional<QString> {
                    if (key == QLatin1String("outcome"))
                        return humanizeOutcome(t, value);
                    return std::nullopt;
                });
            column->addWidget(section(t.jobsResultAiAnalysis(), view));
            column->addSpacing(24);
        }
    }
    if (target.attempts && !target.attempts->empty()) {
        column->addWidget(newAttemptsTimeline(context, target));
        column->addSpacing(24);
    }
    // A transcript that was left out still gets its section: transcriptOmittedAfter alone is
    // enough, even when there are no turns to show.
    if (r && ((r->transcript && !r->transcript->empty()) || r->transcriptOmittedAfter))
        column->addWidget(
            section(t.dashboardConversationdetailscreenTranscript(), newTranscriptView(context, *r, target)));
    return card;
}

QWidget* newAttemptsTimeline(const QWidget* context, const JobTarget& target) {
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    // A copy, because the target is const and the attempts are sorted here. The sort is stable:
    // attempts that share a number, say 2, 1, 1, come out as 1, 1, 2 with the two first attempts
    // in the order they arrived.
    std::vector<JobAttempt> attempts = target.attempts.value_or(std::vector<JobAttempt>{});
    std::stable_sort(attempts.begin(), attempts.end(), [](const JobAttempt& a, const JobAttempt& b) {
        return a.attemptNumber < b.attemptNumber;
    });
    QList<QWidget*> rows;
    bool anyPending = false;
    for (const JobAttempt& a : attempts) {
        // One open cost among the attempts is enough for the footer after the loop, which is added
        // once for the whole group and not per attempt.
        anyPending = anyPending || a.costPending;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("jobs.attempt"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(12);
        auto* number = new ElidedLabel(formatCount(context, a.attemptNumber), text.labelSmall,
                                       &AppColors::textSecondary);
        number->setAlignment(Qt::AlignCenter);
        number->setFixedSize(24, 24);
        line->addWidget(number, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(DesignTokens::kSpace2);
        auto* head = new QHBoxLayout;
        head->setSpacing(DesignTokens::kSpace8);
        const QString label = filled(a.disposition) ? humanizeDisposition(t, *a.disposition)
                                                    : t.jobsAttemptsUnknownDisposition();
        head->addWidget(wrapped(label, text.titleSmall, &AppColors::textPrimary), 1);
        QStringList spoken{label};
        // A missing duration and one of 0 seconds are treated alike: neither is shown or spoken.
        if (a.durationSeconds.value_or(0) > 0) {
            const QString d = formatCompactDuration(t, *a.durationSeconds);
            head->addWidget(new ElidedLabel(d, text.bodySmall, &AppColors::textSecondary));
            spoken << d;
        }
        texts->addLayout(head);
        QStringList meta;
        if (a.startedAt.isValid())
            meta << formatDateTime(context, a.startedAt);
        // An amount that is still pending is not shown, even if a figure is already there, because
        // it may change; the footer tells about it instead. Zero credits are left out as well.
        if (!a.costPending && a.costCents.value_or(0) > 0)
            meta << formatCredits(context, *a.costCents);
        if (!meta.isEmpty()) {
            texts->addWidget(
                wrapped(meta.join(QStringLiteral("  ")), text.bodySmall, &AppColors::textTertiary));
            // Appends the entries one by one, so the spoken name separates time and cost with
            // commas where the visible line has only spaces.
            spoken << meta;
        }
        if (std::optional<QString> reason = attemptReason(t, a)) {
            auto* why = wrapped(*reason, text.bodySmall, &AppColors::errorForeground);
            why->setObjectName(QStringLiteral("jobs.attempt.reason"));
            texts->addWidget(why);
            spoken << *reason;
        }
        // An attempt with a conversation gets the button and no note about its recording. The note
        // is for an attempt that has a recording key but no conversation to open.
        const bool hasConversation = filled(a.conversationId);
        if (filled(a.recordingS3Key) && !hasConversation) {
            auto* rec = wrapped(t.jobsAttemptsRecordingAvailable(), text.bodySmall, &AppColors::textTertiary);
            rec->setObjectName(QStringLiteral("jobs.attempt.recording"));
            texts->addWidget(rec);
            spoken << rec->text();
        }
        if (hasConversation) {
            auto* open = new QPushButton(t.jobsAttemptViewConversation());
            open->setObjectName(QStringLiteral("jobs.attempt.conversation"));
            open->setProperty("variant", QStringLiteral("text"));
            open->setMinimumSize(48, 48);
            // The id is copied into the handler: the attempts live in a local vector that is gone
            // by the time the button is clicked.
            const QString id = *a.conversationId;
            QObject::connect(open, &QPushButton::clicked, open, [id] { pushConversation(id); });
            texts->addWidget(open, 0, Qt::AlignLeading);
        }
        line->addLayout(texts, 1);
        row->setAccessibleName(spoken.join(QStringLiteral(", ")));
        rows << row;
    }
    // The count appears from two attempts on; for a single one it would only repeat the row below.
    QWidget* count = attempts.size() >= 2 ? new ElidedLabel(t.jobsAttemptsCount(qint64(attempts.size())),
                                                            text.bodySmall, &AppColors::textTertiary)
                                          : nullptr;
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("jobs.attempts"));
    QVBoxLayout* column = plain(host);
    column->addWidget(new AppSectionHeader(t.jobsAttemptsTitle(), count));
    column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
    if (anyPending) {
        auto* footer = new AppSectionFooter(t.prepaidJobCostPending());
        footer->setObjectName(QStringLiteral("jobs.attempts.costPending"));
        column->addWidget(footer);
    }
    return host;
}

QWidget* newTranscriptView(const QWidget* context, const JobTargetResult& result, const JobTarget& target) {
    return new JobTranscriptView(context, result, target);
}

// Replaces the opener for all later calls. Passing an empty one brings back the sheet that
// openRecipient() shows by itself.
void setRecipientOpener(RecipientOpener o) {
    opener() = std::move(o);
}

bool hasRecipientOpener() {
    return static_cast<bool>(opener());
}

// targetNumber is an index into job.targets, not a row of a filtered list. With 3 targets, 0 to 2
// open something, while -1 and 3 are ignored, so a number kept from an older and longer job does
// no harm.
void openRecipient(QWidget* context, const JobResponse& job, int targetNumber) {
    if (targetNumber < 0 || size_t(targetNumber) >= job.targets.size())
        return;
    if (opener()) {
        opener()(context, job, targetNumber);
        return;
    }
    // Until the recipient sheet with its actions exists: the recipient's results.
    const JobTarget& target = job.targets[size_t(targetNumber)];
    auto* body = newTargetResultCard(context, target);
    AppBottomSheetOptions options;
    options.title = targetDisplayName(target);
    detach(showAppBottomSheet(context, body, options), QStringLiteral("Recipient sheet"));
}

JobRecipientsSection::JobRecipientsSection(const QWidget* context, Filter filter,
                                           std::function<void()> showAll, QWidget* parent)
    : QWidget(parent), filter_(std::move(filter)) {
    setObjectName(QStringLiteral("jobs.detail.recipients"));
    const AppLocalizations t = AppLocalizations::of(context);
    QVBoxLayout* column = plain(this);
    column->addWidget(new AppSectionHeader(t.jobsCreateJobAddContact()));
    // The presenter's function is kept by the model and runs later, whenever a row is worded.
    // Watched pointers turn null if the section or the page is gone by then, where plain ones
    // would dangle.
    QPointer<JobRecipientsSection> self(this);
    QPointer<const QWidget> page(context);
    PagedListAdapter<RecipientRow>::Presenter presenter;
    presenter.id = [](const RecipientRow& r) {
        // A target without an id is known by its number in the job; otherwise two such targets
        // would share the empty id and could not be told apart.
        return r.target.targetId.isEmpty() ? QString::number(r.targetNumber) : r.target.targetId;
    };
    // A widget without a parent is its own window, which is how the function sees that the section
    // has not joined the page yet. Once it has, the section itself supplies the words.
    presenter.rich = [self, page](const RecipientRow& r) {
        // The rows are made before the section joins the page: the page's catalogue words them.
        const QWidget* words = self && self->window() != self ? self.data() : page.data();
        const AppLocalizations t = localizationsOrEnglish(words);
        RichRow row;
        row.id = r.target.targetId;
        row.title = targetDisplayName(r.target);
        QStringList sub;
        // The number is added only when a name stands in the title. Without a name
        // targetDisplayName() has already put the number there, and it would appear twice.
        if (!r.target.name.value_or(QString()).trimmed().isEmpty())
            sub << PhoneNumberService::formatForDisplayLtr(r.target.phone);
        sub << recipientStatusText(t, r.target);
        // A planned time is shown only while the target can still be rescheduled; after that the
        // stored time is out of date. The badge for calls outside the usual hours follows the same
        // condition.
        if (r.target.scheduledAt && r.target.isReschedulable())
            sub << t.jobsTargetScheduledFor(formatDateTime(words, *r.target.scheduledAt));
        row.subtitle = sub.join(QStringLiteral(" · "));
        row.subtitleTone = r.target.isFailed() ? RichRowTone::error : RichRowTone::neutral;
        if (r.target.scheduledAt && r.target.isReschedulable() && r.target.ignoreCallingWindow)
            row.badges = {{t.jobsScheduleOutsideHoursBadge(), RichRowTone::warning, false}};
        row.trailing = RichRowTrailing::chevron;
        return row;
    };
    model_ = new PagedListAdapter<RecipientRow>(presenter, this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("jobs.detail.recipients.list"));
    list_->setModel(model_);
    // A row and the budget and estimate under it make one item.
    list_->setUniformItemSizes(false);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    // The filter catches the context menu, the copy and Tab keys and changes of size; see
    // eventFilter().
    list_->installEventFilter(this);
    // The card's surface shows under the rows, and its outline beside them.
    RichRowDelegate* rich = RichRowDelegate::attach(list_);
    rich->setGround(nullptr);
    // The budgets and estimates lie over the rows, each under its own.
    extrasHost_ = new JobRecipientExtras(list_->viewport());
    // The viewport is watched apart from the list, since it can change its size on its own and the
    // overlay has to cover exactly the viewport.
    list_->viewport()->installEventFilter(this);
    // Made after the overlay, which it asks for each row's extra space. setItemDelegate() does not
    // take ownership, so the list is given as the parent.
    rows_ = new RecipientRowsDelegate(rich, extras(), list_);
    list_->setItemDelegate(rows_);
    // The list is as high as its rows: it never scrolls inside the page.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, list_, [this](int value) {
        // The list can still be asked to scroll, for example to bring the current row into view.
        // Setting 0 emits the signal once more, and the check on the value ends it there.
        if (value != 0)
            list_->verticalScrollBar()->setValue(0);
    });
    // When a block under a row grows or shrinks, the view has to place its items again and the
    // list has to take the new total height. Doing only one would leave rows cut off or blank
    // space at the end.
    connect(extras(), &JobRecipientExtras::heightsChanged, this, [this] {
        rows_->heightsChanged();
        fitHeight();
    });
    // Emits the number of the target in the job, not the row in the list. If the filter keeps
    // targets 1 and 4 of five, a tap on row 1 emits 4. A row that the model no longer has emits
    // nothing.
    auto open = [this](const QModelIndex& index) {
        if (const RecipientRow* r = model_->itemAt(index.row()))
            Q_EMIT opened(r->targetNumber);
    };
    connect(list_, &QListView::activated, this, open);
    connect(list_, &QListView::clicked, this, open);
    column->addWidget(new AppCard(list_, AppCardParams{.padding = QMargins(1, 1, 1, 1)}));
    EmptyStateParams e;
    e.title = t.jobsNoTargetsFilter();
    e.secondaryLabel = t.jobsHomeShowAll();
    e.onSecondary = std::move(showAll);
    e.padding = QMargins(4, 8, 4, 8);
    noMatch_ = new EmptyState(e);
    noMatch_->setObjectName(QStringLiteral("jobs.detail.recipients.noMatch"));
    noMatch_->hide();
    column->addWidget(noMatch_);
    // Tab goes from the rows to the controls under them.
    QWidget::setTabOrder(list_, extrasHost_);
}

// Takes a new state of the job, also repeatedly. Each row remembers its index in job.targets from
// before the filter, so that opened() names the right recipient. The rows have to be in the model
// before fitHeight() measures and counts them.
void JobRecipientsSection::setJob(const JobResponse& job) {
    PagedListState<RecipientRow> s;
    for (size_t i = 0; i < job.targets.size(); ++i) {
        if (!filter_ || filter_(job.targets[i]))
            s.items.push_back({int(i), job.targets[i]});
    }
    model_->setState(s);
    // An empty result hides the list's parent and not just the list, so no empty frame remains,
    // and shows the message in its place. A job without targets looks the same as a filter that
    // matches none.
    const bool empty = s.items.empty();
    list_->parentWidget()->setVisible(!empty);
    noMatch_->setVisible(empty);
    fitHeight();
    // The job is stored before syncExtras(), which is handed no job of its own.
    job_ = job;
    syncExtras();
}

int JobRecipientsSection::rowCount() const {
    return model_->itemCount();
}

const RecipientRow* JobRecipientsSection::rowAt(int row) const {
    return model_->itemAt(row);
}

bool JobRecipientsSection::showsNoMatch() const {
    // Asks whether the message was hidden explicitly, so the answer is right even before the page
    // is on the screen, when isVisible() would be false for both cases.
    return !noMatch_->isHidden();
}

// Measures the first row alone, so the cost does not grow with the number of recipients. It asks
// the rich delegate and not the list's own, whose hint would include the extras. Without rows or
// delegate the result is 0.
int JobRecipientsSection::rowHeight() const {
    if (model_->rowCount() == 0)
        return 0;
    // Every row has the same shape: the first one's height is every row's.
    QStyleOptionViewItem option;
    option.widget = list_;
    RichRowDelegate* rich = RichRowDelegate::attachedTo(list_);
    return rich ? rich->sizeHint(option, model_->index(0, 0)).height() : 0;
}

// Brings delegate, overlay and list to the same measures; call it after any change of rows, row
// height or extras. The overlay gets its rows before its extraHeight() is read. Three rows of 72
// with 100 of extras make the list 316 high; without rows the extras are left out and the height
// is 0.
void JobRecipientsSection::fitHeight() {
    const int rows = model_->rowCount();
    const int each = rowHeight();
    rows_->setRowHeight(each);
    extras()->setRows(each, rows);
    list_->setFixedHeight(rows * each + (rows > 0 ? extras()->extraHeight() : 0));
    // The overlay is in no layout, so its geometry has to be set by hand here and whenever the
    // viewport is resized.
    extrasHost_->setGeometry(list_->viewport()->rect());
}

void JobRecipientsSection::copyNumber(int row) {
    // The row may be gone by now: the context menu runs its own event loop, during which a new job
    // can arrive.
    const RecipientRow* r = model_->itemAt(row);
    if (!r)
        return;
    // The number as stored, not its display form.
    QGuiApplication::clipboard()->setText(r->target.phone);
    AppNotificationOverlay::show(this, AppLocalizations::of(this).jobsTargetPhoneCopied(),
                                 AppNotificationFlags{.isError = false, .isSuccess = true});
}

// Handles events of the list and its viewport before they do. Returning true ends the event there;
// the resize branches let it pass on, as the widgets still need it for their own layout.
bool JobRecipientsSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // A menu opened by key belongs to the current row, wherever the pointer is. Otherwise the
        // position counts; it is relative to the list, while indexAt() expects viewport
        // coordinates, so it is mapped first.
        const QModelIndex index = e->reason() == QContextMenuEvent::Keyboard
                                      ? list_->currentIndex()
                                      : list_->indexAt(list_->viewport()->mapFrom(list_, e->pos()));
        if (!index.isValid())
            return true;
        // The menu lives on the stack, so exec() has to block until it closes. The handler takes
        // the row as a plain number, and copyNumber() checks it again.
        QMenu menu(this);
        QAction* copy = menu.addAction(AppLocalizations::of(this).profileScreenCopyNumberTooltip());
        const int row = index.row();
        connect(copy, &QAction::triggered, this, [this, row] { copyNumber(row); });
        menu.exec(e->globalPos());
        return true;
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Copy takes the current row's phone number. Without a current row the key goes on to the
        // list as usual.
        if (k->matches(QKeySequence::Copy) && list_->currentIndex().isValid()) {
            copyNumber(list_->currentIndex().row());
            return true;
        }
        // The controls under the rows come next, also those not built yet;
        // the widget that holds them is no stop of its own.
        if (k->key() == Qt::Key_Tab && !(k->modifiers() & ~Qt::KeypadModifier) && extras()->focusFirstBlock())
            return true;
    }
    // A new size can change the row height, so the measures are taken again. Setting the fixed
    // height from here may cause one more resize, but once the height comes out the same no
    // further event follows and it settles.
    if (watched == list_ && event->type() == QEvent::Resize)
        fitHeight();
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        extrasHost_->setGeometry(list_->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace velquin::jobs
