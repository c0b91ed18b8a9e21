/*
 * Builds the whole recovery view in the constructor from one RecoveryPanelParams value.
 * recoverySummary pulls the displayable parts out of the journaled JSON body with the help of
 * nonEmptyText, and the constructor stacks title, explanation, summary, notices and buttons from
 * top to bottom. The presence of a submission decides the primary button's label and callback and
 * whether a retry button exists. The not-found and error notices depend on their own parameters
 * alone.
 */
#include "features/jobs/job_submission_recovery_panel.h"

#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

std::optional<QString> nonEmptyText(const Json& object, const char* key) {
    const auto it = object.find(key);
    // The type is tested before get<std::string>(), which throws on a non-string, so a field such
    // as "name": 3 counts as absent.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const QString text = qstr(it->get<std::string>());
    // Empty text also becomes nullopt, so callers test presence only and no blank row is shown.
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

std::pair<std::optional<QString>, std::vector<RecoveryRecipient>> recoverySummary(const Json& body) {
    std::optional<QString> objective;
    std::vector<RecoveryRecipient> recipients;
    // A body that is not an object gives no objective and an empty list instead of an error.
    if (!body.is_object())
        return {objective, recipients};
    if (const auto m = body.find("mission"); m != body.end() && m->is_object())
        objective = nonEmptyText(*m, "objective");
    if (const auto t = body.find("targets"); t != body.end() && t->is_array()) {
        for (const Json& entry : *t) {
            if (!entry.is_object())
                continue;
            RecoveryRecipient r{nonEmptyText(entry, "name"), nonEmptyText(entry, "phone")};
            // One usable part is enough: an entry with only a phone stays, while {"name": 3,
            // "phone": ""} loses both parts and is dropped. Order and duplicates are kept as
            // journaled.
            if (r.name || r.phone)
                recipients.push_back(std::move(r));
        }
    }
    return {objective, recipients};
}

JobSubmissionRecoveryPanel::JobSubmissionRecoveryPanel(RecoveryPanelParams params, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("jobs.recovery"));
    const AppLocalizations t = localizationsOrEnglish(this);
    const AppTextTheme& type = settingsTextTheme(this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 24);
    l->setSpacing(0);
    auto* title = new ElidedLabel(t.jobsSubmissionRecoveryTitle(), type.titleLarge, &AppColors::textPrimary);
    title->setMaxLines(0);
    title->setHeading(true);
    l->addWidget(title);
    l->addSpacing(12);
    auto* body = new ElidedLabel(t.jobsSubmissionRecoveryBody(), type.bodyMedium, &AppColors::textPrimary);
    body->setMaxLines(0);
    l->addWidget(body);
    if (params.submission) {
        const auto [objective, recipients] = recoverySummary(params.submission->body());
        l->addSpacing(16);
        if (objective) {
            auto* o = new QLabel(*objective);
            o->setObjectName(QStringLiteral("jobs.recovery.objective"));
            o->setWordWrap(true);
            o->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            o->setFont(type.bodyMedium.font());
            l->addWidget(o);
        }
        // The rows share their object names, so with several recipients findChild returns one
        // label only; findChildren is needed to get them all.
        for (const RecoveryRecipient& r : recipients) {
            l->addSpacing(8);
            if (r.name) {
                auto* n = new ElidedLabel(*r.name, type.bodyMedium, &AppColors::textPrimary);
                n->setObjectName(QStringLiteral("jobs.recovery.name"));
                l->addWidget(n);
            }
            if (r.phone) {
                auto* p = new ElidedLabel(PhoneNumberService::formatForDisplayLtr(*r.phone), type.bodySmall,
                                          &AppColors::textSecondary);
                p->setObjectName(QStringLiteral("jobs.recovery.phone"));
                l->addWidget(p);
            }
        }
    }
    // Independent of the error below: both notices appear when both parameters are set.
    if (params.notFound) {
        l->addSpacing(12);
        auto* n = new ElidedLabel(t.jobsSubmissionNotConfirmed(), type.bodyMedium, &AppColors::textPrimary);
        n->setObjectName(QStringLiteral("jobs.recovery.notFound"));
        n->setMaxLines(0);
        l->addWidget(n);
    }
    if (params.errorText) {
        l->addSpacing(12);
        auto* e = new ElidedLabel(*params.errorText, type.bodyMedium, &AppColors::error);
        e->setObjectName(QStringLiteral("jobs.recovery.error"));
        e->setMaxLines(0);
        setAccessibleRole(e, QAccessible::AlertMessage);
        l->addWidget(e);
        // Comes last, when the text and role are set and addWidget has already made the label a
        // child of this panel.
        announceAlert(e);
    }
    l->addSpacing(24);
    primary_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("jobs.recovery.primary"));
    primary_->setLabel(params.submission ? t.jobsSubmissionCheckStatus() : t.jobsSubmissionLoadRecovery());
    primary_->setBusy(params.busy);
    primary_->setEnabled(!params.busy);
    // Uses the same test as the label above; the two must stay in step, or the button would do
    // something other than it says. The callback is copied because params ends with the
    // constructor while clicks come later.
    const auto primaryAction = params.submission ? params.onCheck : params.onLoadAgain;
    connect(primary_, &QPushButton::clicked, this, [primaryAction] {
        // Calling an empty std::function throws, so a callback that was not supplied makes the
        // click do nothing.
        if (primaryAction)
            primaryAction();
    });
    l->addWidget(primary_);
    if (params.submission) {
        l->addSpacing(8);
        retry_ =
            new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("jobs.recovery.retry"));
        retry_->setLabel(t.jobsSubmissionRetryOriginal());
        retry_->setEnabled(!params.busy);
        connect(retry_, &QPushButton::clicked, this, [action = params.onRetry] {
            if (action)
                action();
        });
        l->addWidget(retry_);
    }
    // The stretch takes up the spare height, which keeps the content at the top.
    l->addStretch(1);
}

} // namespace velquin::jobs
