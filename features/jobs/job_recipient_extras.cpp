// The live budgets and price estimates that the recipients section shows
// under its painted rows.

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_target_budget.h"
#include "features/jobs/job_target_estimate.h"

#include <QVBoxLayout>

#include <set>

namespace velquin::jobs {

namespace {

// Past this many, further finished recipients get no block of their own
// (their sheet still prices them); running calls always keep theirs.
constexpr int kMaxExtraBlocks = 50;

} // namespace

bool recipientShowsBudget(const JobTarget& target) {
    return target.isInProgress() || target.currentAttempt.value_or(0) >= 1 ||
           target.lastAttemptAt.has_value() || (target.attempts && !target.attempts->empty());
}

bool recipientShowsEstimate(const JobResponse& job, const JobTarget& target, bool editing) {
    return !editing && !job.isTerminal() && (target.isPending() || target.isQueued() || target.isFailed());
}

void JobRecipientsSection::setExtras(Extras extras) {
    extras_ = extras;
    syncExtras();
}

JobTargetBudget* JobRecipientsSection::budgetFor(const QString& targetId) const {
    return extrasHost_->findChild<JobTargetBudget*>(QStringLiteral("job-budget-") + targetId);
}

JobTargetEstimate* JobRecipientsSection::estimateFor(const QString& targetId) const {
    return extrasHost_->findChild<JobTargetEstimate*>(QStringLiteral("job-quote-") + targetId);
}

void JobRecipientsSection::syncExtras() {
    auto* layout = static_cast<QVBoxLayout*>(extrasHost_->layout());
    std::set<QString> wanted;
    if (job_ && extras_.container) {
        const JobResponse& job = *job_;
        int blocks = 0;
        int shown = model_->itemCount();
        for (int row = 0; row < shown; ++row) {
            const JobTarget& target = model_->itemAt(row)->target;
            const bool budget = recipientShowsBudget(target);
            const bool estimate = recipientShowsEstimate(job, target, extras_.editing);
            if ((!budget && !estimate) || target.targetId.isEmpty())
                continue;
            if (blocks >= kMaxExtraBlocks && !target.isInProgress())
                continue;
            ++blocks;
            wanted.insert(target.targetId);
            QPointer<QWidget>& block = extraBlocks_[target.targetId];
            if (!block) {
                block = new QWidget(extrasHost_);
                block->setObjectName(QStringLiteral("jobs.detail.recipients.extra.") + target.targetId);
                auto* column = new QVBoxLayout(block);
                column->setContentsMargins(16, 0, 16, 0);
                column->setSpacing(0);
                // Under the card the block names its recipient.
                auto* name = new ElidedLabel(targetDisplayName(target),
                                             AppTheme::lightTheme().text.titleSmall, &AppColors::textPrimary);
                name->setObjectName(QStringLiteral("jobs.extra.name"));
                column->addWidget(name);
            }
            auto* column = static_cast<QVBoxLayout*>(block->layout());
            auto* name = block->findChild<ElidedLabel*>(QStringLiteral("jobs.extra.name"));
            name->setText(targetDisplayName(target));
            JobTargetBudget* b = block->findChild<JobTargetBudget*>();
            if (budget && !b) {
                b = new JobTargetBudget(extras_.container, extras_.hub, job.jobId, target.targetId,
                                        target.isInProgress(), block);
                column->insertWidget(1, b);
            } else if (budget) {
                b->setTarget(job.jobId, target.targetId, target.isInProgress());
            } else if (b) {
                b->deleteLater();
                b->setParent(nullptr);
            }
            JobTargetEstimate* e = block->findChild<JobTargetEstimate*>();
            if (estimate && !e) {
                e = new JobTargetEstimate(extras_.container, job.jobId, target.targetId,
                                          extras_.quoteRevision, !extras_.saving, block);
                e->setObjectName(QStringLiteral("job-quote-") + target.targetId);
                column->addWidget(e, 0, Qt::AlignLeading);
            } else if (estimate) {
                e->setTarget(job.jobId, target.targetId, extras_.quoteRevision);
                e->setEnabledButton(!extras_.saving);
            } else if (e) {
                e->deleteLater();
                e->setParent(nullptr);
            }
            layout->removeWidget(block);
            layout->addWidget(block);
        }
    }
    for (auto it = extraBlocks_.begin(); it != extraBlocks_.end();) {
        if (!wanted.count(it->first)) {
            if (it->second) {
                it->second->hide();
                it->second->deleteLater();
            }
            it = extraBlocks_.erase(it);
        } else {
            ++it;
        }
    }
    extrasHost_->setVisible(!wanted.empty());
}

} // namespace velquin::jobs
