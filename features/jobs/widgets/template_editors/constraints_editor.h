#pragma once

// The limits of a mission: two topic lists (not to share, not to discuss)
// and the longest call, 0 to 2 hours in whole minutes. The stored longest
// call is kept as it is until the slider moves; only its display is clamped.

#include "core/jobs/job_definition.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QToolButton;

namespace velquin {
class AppChip;
class AppSlider;
class AppTextField;
class AppTextController;
class AppLocalizations;
class ElidedLabel;
class FlowLayout;
} // namespace velquin

namespace velquin::jobs {

inline constexpr int kMaxCallSeconds = 7200;
inline constexpr int kCallSecondsStep = 60;

// "No limit" for 0, else the compact duration.
QString constraintsDurationLabel(const AppLocalizations& l10n, qint64 seconds);
// What the editor reports: empty lists and a 0 maximum absent, the
// verification setting of the host's constraints unchanged.
JobConstraints constraintsReport(const QStringList& doNotShare, const QStringList& doNotDiscuss,
                                 qint64 maxDurationSeconds, const JobConstraints& host);

// One topic list: an entry field with an add button and the topics as chips.
class TopicChipList : public QWidget {
    Q_OBJECT
public:
    TopicChipList(const QString& title, const QString& hint, std::function<void(QStringList)> onChanged,
                  QWidget* parent = nullptr);
    // A list whose items differ from the last one clears the entry field.
    void setValues(const QStringList& values);
    const QStringList& values() const { return values_; }
    AppTextField* entry() const { return entry_; }
    QToolButton* addButton() const { return add_; }
    std::vector<AppChip*> chips() const;
    void add();
    void removeAt(int position);

private:
    QStringList values_;
    std::function<void(QStringList)> onChanged_;
    AppTextController* ctrl_;
    AppTextField* entry_;
    QToolButton* add_;
    QWidget* chipsHost_;
    FlowLayout* chipsLayout_;
};

class ConstraintsEditor : public QWidget {
    Q_OBJECT
public:
    ConstraintsEditor(JobConstraints constraints, std::function<void(JobConstraints)> onChanged,
                      QWidget* parent = nullptr);
    // The host's constraints; the working values follow them.
    void setConstraints(JobConstraints constraints);

    TopicChipList* doNotShare() const { return share_; }
    TopicChipList* doNotDiscuss() const { return discuss_; }
    AppSlider* slider() const { return slider_; }
    QString durationText() const;

private:
    void takeOver();
    void emitValue();
    void showDuration();

    JobConstraints constraints_;
    std::function<void(JobConstraints)> onChanged_;
    QStringList doNotShare_, doNotDiscuss_;
    qint64 maxDurationSeconds_ = 0;
    TopicChipList* share_;
    TopicChipList* discuss_;
    ElidedLabel* duration_;
    AppSlider* slider_;
    bool syncing_ = false;
};

} // namespace velquin::jobs
