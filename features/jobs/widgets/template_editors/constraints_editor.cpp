/*
 * Edits two topic lists and a call limit, and reports them to the host as one JobConstraints. A
 * chip list never changes its own values: it hands the wanted list to its callback, and the editor
 * stores it, pushes it back with setValues and then calls emitValue. The slider takes a shorter
 * path, through maxDurationSeconds_ to emitValue. Values from the host come in through
 * setConstraints and takeOver, which refresh the widgets without reporting anything back.
 */
#include "features/jobs/widgets/template_editors/constraints_editor.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_slider.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "features/jobs/job_form_pieces.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velquin::jobs {

QString constraintsDurationLabel(const AppLocalizations& l10n, qint64 seconds) {
    // Only an exact 0 means no limit here; showDuration clamps first, so a negative stored value
    // also reads as no limit in the editor.
    if (seconds == 0)
        return l10n.jobsConstraintsNoLimit();
    return formatCompactDuration(l10n, seconds);
}

// Starts from an empty result, so whatever is not set here stays at its default. With the lists
// {"price"} and {} and a maximum of 0, only doNotShare is set, next to the verification setting.
JobConstraints constraintsReport(const QStringList& doNotShare, const QStringList& doNotDiscuss,
                                 qint64 maxDurationSeconds, const JobConstraints& host) {
    JobConstraints out;
    if (!doNotShare.isEmpty())
        out.doNotShare = doNotShare;
    if (!doNotDiscuss.isEmpty())
        out.doNotDiscuss = doNotDiscuss;
    if (maxDurationSeconds != 0)
        out.maxDurationSeconds = maxDurationSeconds;
    // The editor has no control for this setting, so it must be carried over or each edit would
    // lose it.
    out.verificationRequired = host.verificationRequired;
    return out;
}

TopicChipList::TopicChipList(const QString& title, const QString& hint,
                             std::function<void(QStringList)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    const AppLocalizations t = localizationsOrEnglish(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    ctrl_ = new AppTextController(QString(), this);
    add_ = new QToolButton;
    add_->setIcon(appIcon(icon_glyphs::plus, &AppColors::textSecondary));
    add_->setIconSize(QSize(20, 20));
    add_->setAutoRaise(true);
    add_->setToolTip(t.jobsConstraintsAddToList());
    add_->setAccessibleName(t.jobsConstraintsAddToList());
    connect(add_, &QToolButton::clicked, this, [this] { add(); });
    entry_ = new AppTextField({.label = title,
                               .controller = ctrl_,
                               .hint = hint,
                               .capitalization = AppCapitalization::sentences,
                               .onSubmitted = [this](const QString&) { add(); },
                               .suffix = add_});
    column->addWidget(entry_);
    chipsHost_ = new QWidget;
    chipsLayout_ = new FlowLayout(chipsHost_, 8, 8);
    chipsHost_->hide();
    column->addWidget(chipsHost_);
}

// Read from the layout, so the order is that of values_, and old chips that still wait for
// deletion are not included.
std::vector<AppChip*> TopicChipList::chips() const {
    std::vector<AppChip*> out;
    for (int i = 0; i < chipsLayout_->count(); ++i) {
        if (auto* chip = qobject_cast<AppChip*>(chipsLayout_->itemAt(i)->widget()))
            out.push_back(chip);
    }
    return out;
}

void TopicChipList::setValues(const QStringList& values) {
    // Compared before values_ is overwritten. The same list coming back leaves a half-typed topic
    // in the entry field.
    const bool changed = values != values_;
    values_ = values;
    if (changed)
        ctrl_->clear();
    while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A chip's own remove callback can lead here, so the chip must outlive this call. It
            // is hidden at once because the deletion waits for the event loop.
            w->deleteLater();
        }
        // takeAt gives up ownership of the layout item, which is separate from the chip widget.
        delete item;
    }
    const AppLocalizations t = localizationsOrEnglish(this);
    for (int i = 0; i < values_.size(); ++i) {
        // The chip remembers its position, not its text, so that one of two equal topics can be
        // removed. This holds only because every call rebuilds all chips: after the first of three
        // goes, the old second chip is replaced by one with position 0.
        auto* chip = new AppChip({.label = values_[i],
                                  .onRemove = [this, i] { removeAt(i); },
                                  .semanticLabel = t.commonRemoveLabel(values_[i])},
                                 chipsHost_);
        chip->setToolTip(t.commonRemoveLabel(values_[i]));
        chipsLayout_->addWidget(chip);
    }
    chipsHost_->setVisible(!values_.isEmpty());
}

void TopicChipList::add() {
    const QString text = ctrl_->text().trimmed();
    if (text.isEmpty())
        return;
    // Works on a copy, as values_ must stay the last list given to setValues. Repeated topics are
    // accepted.
    QStringList next = values_;
    next << text;
    if (onChanged_)
        onChanged_(next);
    ctrl_->clear();
}

void TopicChipList::removeAt(int position) {
    // The method is public, so a position outside the list is ignored without a report.
    if (position < 0 || position >= values_.size())
        return;
    QStringList next = values_;
    next.removeAt(position);
    if (onChanged_)
        onChanged_(next);
}

ConstraintsEditor::ConstraintsEditor(JobConstraints constraints,
                                     std::function<void(JobConstraints)> onChanged, QWidget* parent)
    : QWidget(parent), constraints_(std::move(constraints)), onChanged_(std::move(onChanged)) {
    const AppLocalizations t = localizationsOrEnglish(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The callback stores the list and rebuilds the chips before it reports, so the host is called
    // when the editor already shows the new state.
    share_ = new TopicChipList(
        t.jobsTemplateConstraintsDoNotShareTitle(), t.jobsTemplateConstraintsDoNotShareHint(),
        [this](QStringList values) {
            doNotShare_ = values;
            share_->setValues(values);
            emitValue();
        },
        this);
    discuss_ = new TopicChipList(
        t.jobsTemplateConstraintsDoNotDiscussTitle(), t.jobsTemplateConstraintsDoNotDiscussHint(),
        [this](QStringList values) {
            doNotDiscuss_ = values;
            discuss_->setValues(values);
            emitValue();
        },
        this);
    share_->setObjectName(QStringLiteral("jobs.constraints.doNotShare"));
    discuss_->setObjectName(QStringLiteral("jobs.constraints.doNotDiscuss"));
    duration_ = new ElidedLabel(QString(), AppTextStyles::tabular(settingsTextTheme(this).bodyMedium),
                                &AppColors::textPrimary);
    duration_->setObjectName(QStringLiteral("jobs.constraints.duration"));
    slider_ = new AppSlider;
    slider_->setObjectName(QStringLiteral("jobs.constraints.slider"));
    slider_->setRange(0, kMaxCallSeconds, kCallSecondsStep);
    slider_->setAccessibleName(t.jobsTemplateMaxCallDuration());
    slider_->setValueText(
        [this](int seconds) { return constraintsDurationLabel(localizationsOrEnglish(this), seconds); });
    // showDuration sets the slider too, and that fires this signal. Without the syncing_ check,
    // merely showing a stored 9000 would replace it with the clamped 7200 and report it.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (syncing_)
            return;
        maxDurationSeconds_ = value;
        showDuration();
        emitValue();
    });
    column->addWidget(share_);
    column->addSpacing(24);
    column->addWidget(discuss_);
    column->addSpacing(24);
    column->addWidget(new JobFormLabel(t.jobsTemplateMaxCallDuration(), duration_));
    column->addWidget(slider_);
    // Must come last, since it writes to both lists, the duration label and the slider.
    takeOver();
}

void ConstraintsEditor::setConstraints(JobConstraints constraints) {
    // A host that passes a reported value straight back ends here, so its echo does not rebuild
    // the chips.
    if (constraints == constraints_)
        return;
    constraints_ = std::move(constraints);
    takeOver();
}

void ConstraintsEditor::takeOver() {
    // An absent list and an empty one look the same from here on, and an absent maximum becomes 0.
    doNotShare_ = constraints_.doNotShare.value_or(QStringList{});
    doNotDiscuss_ = constraints_.doNotDiscuss.value_or(QStringList{});
    maxDurationSeconds_ = constraints_.maxDurationSeconds.value_or(0);
    share_->setValues(doNotShare_);
    discuss_->setValues(doNotDiscuss_);
    showDuration();
}

QString ConstraintsEditor::durationText() const {
    return duration_->text();
}

void ConstraintsEditor::showDuration() {
    // Clamped as a 64-bit number before the cast, so a huge stored value cannot overflow int. A
    // stored 9000 shows as 7200 while maxDurationSeconds_ stays 9000, and a later topic edit still
    // reports 9000.
    const int shown = int(std::clamp<qint64>(maxDurationSeconds_, 0, kMaxCallSeconds));
    syncing_ = true;
    slider_->setValue(shown);
    syncing_ = false;
    duration_->setText(constraintsDurationLabel(localizationsOrEnglish(this), shown));
}

void ConstraintsEditor::emitValue() {
    // Updated before the callback runs, because setConstraints compares against it if the host
    // calls back from inside the report.
    constraints_ = constraintsReport(doNotShare_, doNotDiscuss_, maxDurationSeconds_, constraints_);
    if (onChanged_)
        onChanged_(constraints_);
}

} // namespace velquin::jobs
