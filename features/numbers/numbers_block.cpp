/*
 * Builds the profile's section of registered numbers: a status line, a card with a row per number,
 * and tiles to add or rent one. NumbersBlock watches its providers, stores the latest values and
 * replaces its whole content when one changes. Within that content, numberRow turns a number's
 * state into texts and buttons, and a ReceptionistRow follows the agent of a purchased number by
 * itself. Because rows are short-lived, their requests run on the enclosing screen and the
 * keyboard focus is carried over by number. registerNumbersBlock hands the profile the factory
 * that creates the block.
 */
#include "features/numbers/numbers_block.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/numbers/add_number_sheet.h"
#include "features/numbers/number_actions.h"
#include "features/numbers/number_release_dialogs.h"
#include "features/numbers/numbers_block_rules.h"
#include "features/profile/profile_blocks.h"
#include "features/profile/profile_screen.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
// Written by numberRow and read by numberRowOf and rowControlIn. The rows share one object name,
// so this property is what tells them apart.
constexpr const char* kRowNumberProperty = "velquinNumberRow";
} // namespace

namespace {

// Used for the skeleton's card as well as the real list, so the dividers keep their place when the
// data arrives.
constexpr int kRowDividerIndent = 16;

// The object name matters beyond styling: rowControlIn compares it to give the keyboard back to
// the same button in a rebuilt row, so it has to stay the same from one build to the next.
QPushButton* textButton(const QString& text, const QString& name) {
    auto* button = new QPushButton(text);
    button->setProperty("variant", QStringLiteral("text"));
    button->setObjectName(name);
    button->setMinimumHeight(DesignTokens::kMinTapTarget);
    return button;
}

// A start-aligned line of one button.
QWidget* buttonLine(QPushButton* button) {
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(button);
    line->addStretch(1);
    return box;
}

// A 20-pixel icon, a small text and an optional action.
QWidget* statusLine(char16_t glyph, AppColorRole iconRole, const QString& text, AppColorRole textRole,
                    QWidget* action, const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace8);
    // The role is a pointer to a member of AppColors. The lambda applies it to the palette it is
    // handed, so no fixed color is stored here.
    const AppColorRole role = iconRole;
    line->addWidget(
        new KitGlyph(glyph, DesignTokens::kIconMedium, [role](const AppColors& c) { return c.*role; }));
    auto* label = profileLabel(text, profileText().bodySmall, textRole, 0);
    // The box keeps the plain name and the label gets a suffix, for example
    // "numbers.row.caller_id" and "numbers.row.caller_id.text".
    label->setObjectName(name + QStringLiteral(".text"));
    line->addWidget(label, 1);
    if (action) {
        line->addWidget(action);
    }
    return box;
}

// Finds the nearest ScreenBase, beginning with the widget itself, and falls back to that widget
// when there is none. For a row inside a NumbersBlock the search ends at the block at the latest,
// since the block is a ScreenBase itself and outlives its rows.
QWidget* screenOf(QWidget* row) {
    for (QWidget* w = row; w; w = w->parentWidget()) {
        if (qobject_cast<ScreenBase*>(w)) {
            return w;
        }
    }
    return row;
}

// Runs work(screen) in the tasks of the screen that holds the row: rows are
// rebuilt on every change, the screen stays while its answer is awaited.
template <typename Work> void startNear(QWidget* row, Work work) {
    // The first ScreenBase found takes the task and the walk ends there. With none above the row,
    // nothing is started.
    for (QWidget* w = row; w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<ScreenBase*>(w)) {
            // The guarded pointer turns null if the screen is destroyed before the task body reads
            // it, so work has to accept a null context.
            QPointer<ScreenBase> context(screen);
            screen->tasks().start([work, context](TaskScope::Guard) { return work(context.data()); });
            return;
        }
    }
}

// Reads the purchase ID from the ProfileScreen above the context. Outside such a screen the result
// is empty, the same as when no particular purchase was asked for.
std::optional<QString> profilePurchaseId(QWidget* context) {
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* profile = qobject_cast<ProfileScreen*>(w)) {
            return profile->purchaseId();
        }
    }
    return std::nullopt;
}

} // namespace

NumbersSkeleton::NumbersSkeleton(QWidget* parent) : ShimmerLoading(nullptr, true, parent) {
    setObjectName(QStringLiteral("numbers.skeleton"));
    // Without a parent the skeleton looks up the translations from itself.
    const AppLocalizations t = localizationsOrEnglish(parent ? parent : this);
    auto* body = new QWidget;
    QVBoxLayout* column = plainColumn(body);
    column->addWidget(new AppSectionHeader(t.profileYourRegisteredNumbers()));
    column->addWidget(new PlaceholderLine(profileText().bodySmall, 0.6));
    column->addSpacing(DesignTokens::kSpace12);
    QList<QWidget*> rows;
    for (int i = 0; i < 2; ++i) {
        // The margins, line spacing and text styles repeat those of numberRow, so the real rows
        // take the place of the placeholders with little movement. Change them together.
        auto* row = new QWidget;
        QVBoxLayout* lines = plainColumn(row, DesignTokens::kSpace4);
        lines->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace4,
                                  DesignTokens::kSpace12);
        lines->addWidget(new PlaceholderLine(profileText().titleSmall, 0.4));
        lines->addWidget(new PlaceholderLine(profileText().bodyMedium, 0.3));
        rows << row;
    }
    column->addWidget(AppCard::group(rows, kRowDividerIndent));
    setChild(body);
}

// Builds one row from top to bottom: title and number, release, retention, caller ID and
// receptionist. numberRowActions decides which buttons are offered; the states tested here decide
// the texts. The row is returned without a parent, for the caller to place, so translations and
// dates are looked up through context. With restoring set, the keep and restore buttons are
// disabled.
QWidget* numberRow(const ProfileRegisteredNumber& number, bool restoring, QWidget* context) {
    const AppLocalizations t = localizationsOrEnglish(context);
    const NumberRowActions actions = numberRowActions(number);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("numbers.row"));
    // Which number the row is, so a rebuild gives the keyboard back to this row.
    row->setProperty(kRowNumberProperty, number.number);
    auto* outer = new QHBoxLayout(row);
    outer->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace4,
                              DesignTokens::kSpace12);
    outer->setSpacing(DesignTokens::kSpace8);
    auto* texts = new QWidget;
    QVBoxLayout* column = plainColumn(texts, DesignTokens::kSpace4);
    outer->addWidget(texts, 1);

    // Title and badge, then the number.
    auto* title = new QWidget;
    auto* titleLine = new QHBoxLayout(title);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(DesignTokens::kSpace8);
    auto* label = profileLabel(number.displayLabel(t), profileText().titleSmall, &AppColors::textPrimary);
    label->setObjectName(QStringLiteral("numbers.row.label"));
    titleLine->addWidget(label, 0);
    // There is room for one badge, and pending wins: a primary number that is still pending shows
    // only the pending badge.
    if (number.status == QStringLiteral("pending") || number.isPrimary) {
        const bool pending = number.status == QStringLiteral("pending");
        auto* badge = new AppStatusBadge(
            {.label = pending ? t.profileScreenNumberPendingBadge() : t.profileScreenNumberPrimaryBadge(),
             .color = pending ? ThemedColor([](const AppColors& c) { return c.warning; })
                              : ThemedColor([](const AppColors& c) { return c.tint; })});
        badge->setObjectName(pending ? QStringLiteral("numbers.row.pending")
                                     : QStringLiteral("numbers.row.primary"));
        titleLine->addWidget(badge, 0, Qt::AlignVCenter);
    }
    titleLine->addStretch(1);
    column->addWidget(title);
    auto* shownNumber = new PhoneNumberText(displayNumber(number), &AppTextTheme::bodyMedium);
    shownNumber->setObjectName(QStringLiteral("numbers.row.number"));
    shownNumber->setColorRole(&AppColors::textSecondary);
    shownNumber->setTextStyle(AppTextStyles::tabular(shownNumber->textStyle()));
    column->addWidget(shownNumber);

    // At most one icon button stands at the end of the row. When removal and the status check are
    // both allowed, removal takes the place.
    if (actions.remove || actions.checkStatus) {
        QToolButton* trailing =
            actions.remove
                ? profileIconButton(icon_glyphs::deleteBin, &AppColors::textSecondary,
                                    t.profileRemoveNumberAction())
                : profileIconButton(icon_glyphs::refresh, &AppColors::textSecondary, t.numberOrderCheck());
        trailing->setObjectName(actions.remove ? QStringLiteral("numbers.row.remove")
                                               : QStringLiteral("numbers.row.check_status"));
        // The handler copies the number, because the reference passed to numberRow is not
        // guaranteed to outlive this call. Naming the row as receiver ends the connection when the
        // row is deleted.
        QObject::connect(trailing, &QToolButton::clicked, row, [row, number] {
            startNear(row, [number](QWidget* context) { return confirmDeleteNumber(context, number); });
        });
        outer->addWidget(trailing, 0, Qt::AlignTop);
    }

    const bool releasing = number.isReleasing();
    // The schedule is left out once a release is under way, when the releasing line below takes
    // over. Before that, the row shows either a button to schedule the release or the details of
    // the schedule, with a keep button under them if that is still allowed.
    if (number.isPurchasedDid && !releasing && number.releaseSchedule) {
        if (actions.scheduleRelease) {
            auto* schedule = textButton(t.numberScheduleAction(), QStringLiteral("numbers.row.schedule"));
            QObject::connect(schedule, &QPushButton::clicked, row, [row, number] {
                startNear(row, [number](QWidget* context) { return confirmDeleteNumber(context, number); });
            });
            column->addWidget(buttonLine(schedule));
        } else {
            column->addWidget(numberReleaseScheduleDetails(*number.releaseSchedule, context));
            if (actions.keepScheduled) {
                auto* keep = textButton(t.rentalKeepNumber(), QStringLiteral("numbers.row.keep_scheduled"));
                // The button stays visible while a restore runs but cannot start another request.
                // rowControlIn depends on this state: it gives no focus to a disabled control of
                // the wanted name.
                keep->setEnabled(!restoring);
                QObject::connect(keep, &QPushButton::clicked, row, [row, number] {
                    startNear(row,
                              [number](QWidget* context) { return keepScheduledNumber(context, number); });
                });
                column->addWidget(buttonLine(keep));
            }
        }
    }
    if (releasing) {
        auto* line =
            profileLabel(t.numberReleasePending(), profileText().bodySmall, &AppColors::warningForeground, 0);
        line->setObjectName(QStringLiteral("numbers.row.releasing"));
        column->addWidget(line);
    }
    // The tests below are separate ifs, so one number can get several lines. A reserved number
    // with a restoreBy date, for example, first shows the reserved text in the secondary color and
    // then the date in the warning color.
    if (number.rentalRetention && !releasing) {
        const RentalRetention& r = *number.rentalRetention;
        const auto add = [&](const QString& text, AppColorRole role) {
            auto* line = profileLabel(text, profileText().bodySmall, role, 0);
            line->setObjectName(QStringLiteral("numbers.row.retention"));
            column->addWidget(line);
        };
        // Without a known end date the line still says that the end of coverage is scheduled.
        if (r.state == RentalRetentionState::scheduled) {
            add(r.coverageEndsAt ? t.rentalCoverageEnds(formatDateTime(context, *r.coverageEndsAt, true))
                                 : t.rentalCoverageScheduled(),
                &AppColors::warningForeground);
        }
        if (r.state == RentalRetentionState::reserved) {
            add(t.rentalReserved(), &AppColors::textSecondary);
        }
        // A number awaiting activation shows no restore deadline, even if one is set; it gets its
        // own text and, when known, the start date.
        if (r.restoreBy && r.state != RentalRetentionState::awaitingActivation) {
            add(t.rentalRestoreBy(formatDateTime(context, *r.restoreBy, true)),
                &AppColors::warningForeground);
        }
        if (r.state == RentalRetentionState::restoring) {
            add(t.rentalAwaitingCoverage(), &AppColors::textSecondary);
        }
        if (r.state == RentalRetentionState::awaitingActivation) {
            add(t.rentalAwaitingActivation(), &AppColors::textSecondary);
            if (r.activatesAt) {
                add(t.planChangeStartsOn(formatDateTime(context, *r.activatesAt, true)),
                    &AppColors::textSecondary);
            }
        }
        // The same request serves both labels: restoreSaysKeep changes the wording of the button,
        // not what it does.
        if (actions.restore) {
            auto* restore =
                textButton(actions.restoreSaysKeep ? t.rentalKeepNumber() : t.rentalRestoreNumber(),
                           QStringLiteral("numbers.row.restore"));
            restore->setEnabled(!restoring);
            QObject::connect(restore, &QPushButton::clicked, row, [row, number] {
                startNear(row, [number](QWidget* context) { return restoreNumber(context, number); });
            });
            column->addWidget(buttonLine(restore));
        }
    }
    if (callerIdLineAllowed(number)) {
        QWidget* line = nullptr;
        const QString name = QStringLiteral("numbers.row.caller_id");
        // The order counts: a prepaid block is tested before outboundStatus, so a blocked number
        // shows the block even when its status is "verified". Neither of these first two cases
        // offers a button.
        if (number.isPrepaidCallerBlocked()) {
            line = statusLine(icon_glyphs::alertCircleOutline, &AppColors::warning,
                              t.prepaidCallerIdNotEligibleStatus(), &AppColors::warningForeground, nullptr,
                              name);
        } else if (number.outboundStatus == QStringLiteral("verified")) {
            line = statusLine(icon_glyphs::checkCircleOutline, &AppColors::success,
                              t.profileOutboundVerified(), &AppColors::successForeground, nullptr, name);
        } else if (number.outboundStatus == QStringLiteral("pending")) {
            auto* enter =
                textButton(t.profileProfilescreenEnterCode(), QStringLiteral("numbers.row.enter_code"));
            const QString raw = number.number;
            // The dialog gets the enclosing screen rather than the row, because the next change to
            // the numbers deletes the row while the code is perhaps still being typed.
            QObject::connect(enter, &QPushButton::clicked, row,
                             [row, raw] { showVerificationCodeDialog(screenOf(row), raw); });
            line = statusLine(icon_glyphs::timerSand, &AppColors::textSecondary, t.profileOutboundPending(),
                              &AppColors::textSecondary, enter, name);
        } else {
            // This last case takes in whatever status is neither "verified" nor "pending",
            // including an empty or unknown one, and offers to start the verification.
            auto* verify = textButton(t.commonVerify(), QStringLiteral("numbers.row.verify"));
            QObject::connect(verify, &QPushButton::clicked, row, [row, number] {
                startNear(row,
                          [number](QWidget* context) { return startOutboundVerification(context, number); });
            });
            line = statusLine(icon_glyphs::circleOutline, &AppColors::textSecondary,
                              t.profileOutboundNotVerified(), &AppColors::textSecondary, verify, name);
        }
        column->addWidget(line);
        // The receptionist line depends on the caller ID line: a purchased number for which
        // callerIdLineAllowed is false gets neither. A rebuilt row also gets a new
        // ReceptionistRow, which watches its provider afresh.
        if (number.isPurchasedDid) {
            column->addWidget(new ReceptionistRow(number.number));
        }
    }
    return row;
}

// The constructor makes just an empty column; the line itself comes from render once build has set
// up the watch.
ReceptionistRow::ReceptionistRow(QString number, QWidget* parent)
    : ScreenBase(parent), number_(std::move(number)) {
    setObjectName(QStringLiteral("numbers.receptionist"));
    plainColumn(this);
}

// Each answer is stored before render runs, since render reads value_ and takes no argument.
void ReceptionistRow::build() {
    watch(inboundAgentByDIDProvider(number_), [this](const AsyncValue<std::optional<InboundAgent>>& v) {
        value_ = v;
        render();
    });
}

// Picks one of four lines from the stored value: failed, checking, agent found, or none set up. It
// then swaps that line for the one shown before. An error is tested first, so it shows even if the
// value still holds an earlier answer.
void ReceptionistRow::render() {
    {
        const AsyncValue<std::optional<InboundAgent>>& v = value_;
        const AppLocalizations t = l10n();
        QWidget* next = nullptr;
        const QString name = QStringLiteral("numbers.receptionist.line");
        if (v.hasError()) {
            auto* retry = textButton(t.commonRetry(), QStringLiteral("numbers.receptionist.retry"));
            ProviderContainer* c = container();
            const QString number = number_;
            // Retry does not render anything itself. It invalidates the provider for this number,
            // and the outcome comes back through the watch made in build.
            connect(retry, &QPushButton::clicked, this, [c, number] {
                if (c) {
                    c->invalidate(inboundAgentByDIDProvider(number));
                }
            });
            next = statusLine(icon_glyphs::headset, &AppColors::textSecondary,
                              t.profileAiReceptionistLoadFailed(), &AppColors::errorForeground, retry, name);
        } else if (!v.hasData() || !v.value) {
            // The placeholder takes the minimum height of a text button, so the line keeps its
            // height when the button replaces it.
            auto* spinner = new QWidget;
            spinner->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
            auto* box = new QHBoxLayout(spinner);
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(new SkeletonCircle(DesignTokens::kIconSmall), 0, Qt::AlignCenter);
            next = statusLine(icon_glyphs::headset, &AppColors::textSecondary,
                              t.profileAiReceptionistChecking(), &AppColors::textSecondary, spinner, name);
        } else if (const std::optional<InboundAgent>& agent = *v.value; agent) {
            // The value is an optional inside an optional. An empty outer one means no answer yet
            // and was handled above; an empty inner one means the answer is that the number has no
            // agent, which leads to the set-up button.
            auto* manage =
                textButton(t.jobsManageTemplatesShort(), QStringLiteral("numbers.receptionist.manage"));
            // The location is worked out now and copied into the handler, as agent refers into
            // value_, which the next answer overwrites.
            const QString location = receptionistLocation(agent->agentId);
            connect(manage, &QPushButton::clicked, this,
                    [location] { AppRouter::instance().push(location); });
            next =
                agent->enabled
                    ? statusLine(icon_glyphs::headset, &AppColors::success, t.profileAiReceptionistActive(),
                                 &AppColors::successForeground, manage, name)
                    : statusLine(icon_glyphs::headset, &AppColors::warning, t.profileAiReceptionistDisabled(),
                                 &AppColors::warningForeground, manage, name);
        } else {
            auto* setUp =
                textButton(t.profileAiReceptionistSetUp(), QStringLiteral("numbers.receptionist.set_up"));
            const QString location = receptionistSetUpLocation(number_);
            connect(setUp, &QPushButton::clicked, this, [location] { AppRouter::instance().push(location); });
            next = statusLine(icon_glyphs::headset, &AppColors::textSecondary,
                              t.profileAiReceptionistNotConfigured(), &AppColors::textSecondary, setUp, name);
        }
        // The old line may hold the button whose click led here, so it is hidden at once but
        // deleted later, from the event loop. On the first render there is none.
        if (shown_) {
            shown_->hide();
            shown_->deleteLater();
        }
        shown_ = next;
        layout()->addWidget(next);
    }
}

NumbersBlock::NumbersBlock(bool placeholder, std::optional<QString> purchaseId, QWidget* parent)
    : ScreenBase(parent), placeholder_(placeholder), purchaseId_(std::move(purchaseId)) {
    setObjectName(QStringLiteral("numbers.block"));
    plainColumn(this);
}

// A placeholder block renders its skeleton once and watches nothing, so it never turns into the
// real list by itself.
void NumbersBlock::build() {
    if (placeholder_) {
        render();
        return;
    }
    // Until the block is built, this callback and the next merely store their values. The numbers
    // are watched last and render unconditionally, so a first answer delivered during build finds
    // the other two values in place. Keep that order.
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& v) {
        availability_ = v;
        if (isBuilt()) {
            render();
        }
    });
    watch(restoringPurchaseIdProvider, [this](const std::optional<QString>& id) {
        // Just the fact that a restore runs is kept, not which purchase it is for, so the keep and
        // restore buttons are disabled in all rows together.
        restoring_ = id.has_value();
        if (isBuilt()) {
            render();
        }
    });
    watch(registeredNumbersProvider, [this](const AsyncValue<RegisteredNumbersData>& v) {
        value_ = v;
        render();
    });
}

namespace {

// The row of the number a control stands in, if any.
QWidget* numberRowOf(QWidget* control, const QWidget* block) {
    for (QWidget* up = control; up && up != block; up = up->parentWidget()) {
        // A property that was never set reads as an invalid QVariant, which is how other widgets
        // are told from rows.
        if (up->property(kRowNumberProperty).isValid())
            return up;
    }
    return nullptr;
}

// The control for the number's row in the new content: the one of that name,
// else the row's first (its action changed: a release that lapsed now keeps).
// None while the one of that name stands disabled (its request still runs, or
// failed and is being shown again): the keyboard waits for it, as it waits
// for any control of its name.
QWidget* rowControlIn(QWidget* content, const QString& number, const QString& name) {
    for (QWidget* row : content->findChildren<QWidget*>(QStringLiteral("numbers.row"))) {
        if (row->property(kRowNumberProperty).toString() != number)
            continue;
        QWidget* first = nullptr;
        for (QWidget* w : row->findChildren<QWidget*>()) {
            if (!name.isEmpty() && w->objectName() == name)
                return w->isEnabled() ? w : nullptr;
            // Labels and other widgets that Tab cannot reach are passed over, so the fallback is a
            // control the keyboard can use.
            if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            // The search goes on after a first candidate is found, because a control of the wanted
            // name further on must still win.
            first = first ? first : w;
        }
        return first;
    }
    return nullptr;
}

} // namespace

void NumbersBlock::render() {
    // The number whose row holds the keyboard, before the old content goes.
    QString keyboardRow;
    // This has to run before the pass below parks the focus on the block, after which the row
    // could no longer be found. A focus outside the shown content leaves keyboardRow empty, and no
    // row is then given the keyboard.
    if (QWidget* focused = window()->focusWidget(); shown_ && focused && shown_->isAncestorOf(focused)) {
        if (QWidget* row = numberRowOf(focused, this))
            keyboardRow = row->property(kRowNumberProperty).toString();
    }
    // Parked on the block while the old content goes, the focus does not
    // move on through the column, which would scroll it to the next control.
    const RebuildFocus::Pass keepFocus(focus_);
    QWidget* next = nullptr;
    if (placeholder_) {
        next = new NumbersSkeleton(this);
    } else {
        ProviderContainer* c = container();
        // Depending on value_, this yields the list, the skeleton or a view to recover from a
        // failure. The recovery action invalidates the provider, and the new state then arrives
        // through the watch in build.
        next = recoverableWhen<RegisteredNumbersData>(
            value_, this, [this](const RegisteredNumbersData& data, QWidget*) { return content(data); },
            nullptr, [](QWidget* parent) { return static_cast<QWidget*>(new NumbersSkeleton(parent)); },
            [c] {
                if (c) {
                    c->invalidate(registeredNumbersProvider);
                }
            });
    }
    // The new content is shown before the old one goes: a column laid out
    // with neither would shrink, and its scroll area would lose its place.
    layout()->addWidget(next);
    // Qt shows a widget added to a visible layout only on a later turn of the event loop. That
    // would be too late for the swap here and for moving the focus below.
    next->show();
    if (shown_) {
        shown_->hide();
        shown_->deleteLater();
    }
    shown_ = next;
    // Back to that number's row, never to another row's control of the same name.
    if (!keyboardRow.isEmpty()) {
        // A null result means no move is made here, so focus_ is left waiting for the control it
        // has noted.
        if (QWidget* control = rowControlIn(next, keyboardRow, focus_.pendingControl()))
            focus_.moveTo(control);
    }
}

// Builds the whole section anew from the given numbers, together with purchaseId_, restoring_ and
// availability_ as last stored. The returned box has no parent until render places it.
QWidget* NumbersBlock::content(const RegisteredNumbersData& numbers) {
    const AppLocalizations t = l10n();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("numbers.content"));
    QVBoxLayout* column = plainColumn(box);
    column->addWidget(new AppSectionHeader(t.profileYourRegisteredNumbers()));
    auto* status =
        profileLabel(numbersStatusText(this, numbers), profileText().bodySmall, &AppColors::textSecondary, 0);
    status->setObjectName(QStringLiteral("numbers.status"));
    column->addWidget(status);
    column->addSpacing(DesignTokens::kSpace12);
    // The notice about a missing purchase stands above the list and does not replace it, so the
    // other numbers stay usable.
    if (purchaseIdMissing(numbers, purchaseId_)) {
        auto* gone = profileLabel(t.rentalNumberUnavailable(), profileText().bodySmall,
                                  &AppColors::warningForeground, 0);
        gone->setObjectName(QStringLiteral("numbers.unavailable"));
        column->addWidget(gone);
        column->addSpacing(DesignTokens::kSpace8);
    }
    // The tap handlers hold a guarded pointer, which turns null once the block is destroyed, and
    // check it before opening the sheet.
    QPointer<NumbersBlock> self(this);
    if (numbers.hasRegisteredNumbers()) {
        QList<QWidget*> rows;
        for (const ProfileRegisteredNumber& n : numbersInOrder(numbers, purchaseId_)) {
            rows << numberRow(n, restoring_, this);
        }
        // The tile is the last entry of the same card. When no more numbers can be added it stays
        // visible but disabled, unlike the empty state below, which leaves its button out.
        auto* add = new AppListTile({.icon = icon_glyphs::plus,
                                     .iconColor = [](const AppColors& c) { return c.tint; },
                                     .title = t.profileAddNumberAction(),
                                     .onTap =
                                         [self] {
                                             if (self) {
                                                 showAddNumberSheet(self);
                                             }
                                         },
                                     .enabled = numbers.canAddMore()});
        add->setObjectName(QStringLiteral("numbers.add"));
        rows << add;
        column->addWidget(AppCard::group(rows, kRowDividerIndent));
    } else {
        EmptyStateParams p;
        p.title = t.profileNoNumbersTitle();
        p.message = t.profileProfilescreenConnectYourPersonalNumbersTo();
        // With at least one outbound slot left the button appears; at 0 the title and message
        // stand alone.
        if (numbers.remainingOutboundSlots() >= 1) {
            p.actionLabel = t.profileAddNumberAction();
            p.onAction = [self] {
                if (self) {
                    showAddNumberSheet(self);
                }
            };
        }
        auto* empty = new EmptyState(p);
        empty->setObjectName(QStringLiteral("numbers.empty"));
        column->addWidget(empty);
    }
    // This check is made outside the branch above, so the tile can follow either the list or the
    // empty state. It gets a card of its own.
    if (showsRentTile(numbers, availability_)) {
        column->addSpacing(DesignTokens::kSpace12);
        auto* rent = new AppListTile(
            {.icon = icon_glyphs::phonePlus,
             .iconColor = iconTone(AppIconTone::blue),
             .title = t.profileSelectnumberscreenSelectNewNumber(),
             .subtitle = t.profileProfilescreenPurchaseAPhoneNumberForInbou(),
             .showChevron = true,
             .onTap = [] { AppRouter::instance().push(QStringLiteral("/profile/select-number")); }});
        rent->setObjectName(QStringLiteral("numbers.rent"));
        column->addWidget(AppCard::group({rent}, kRowDividerIndent));
    }
    return box;
}

// Call this before the profile asks for its numbers section. The purchase ID is read each time a
// block is created, by walking up from context, so context must already sit inside the
// ProfileScreen for an ID to be found. The new block has no parent, and the caller has to place
// it.
void registerNumbersBlock() {
    setProfileNumbersBuilder([](QWidget* context, bool placeholder) -> QWidget* {
        return new NumbersBlock(placeholder, profilePurchaseId(context));
    });
}

} // namespace velquin
