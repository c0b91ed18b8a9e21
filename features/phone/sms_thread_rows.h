#pragma once

// The rows of one text thread for a reversed list (item 0 is the newest):
// each message with the day separator above it where a new local day
// begins, and the painted bubble with its status, charge and time.

#include "core/widgets/paged_list_model.h"
#include "core/widgets/shimmer.h"
#include "features/phone/sms_models.h"

#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

class QListView;

namespace velquin {

class AppLocalizations;

struct SmsThreadRow {
    SMSMessage message;
    // The day label above the message; none inside a day.
    std::optional<QString> separator;
    bool operator==(const SmsThreadRow&) const = default;
};

// "Today", "Yesterday" or the date, counted in calendar days so a
// daylight-saving change never moves a message to another day.
QString smsDayLabel(const QDateTime& time, const QDateTime& now, const AppLocalizations& l10n,
                    const QString& localeTag);

// Newest first; a separator where the next older message lies on another
// local day, and above the oldest.
std::vector<SmsThreadRow> smsThreadRows(const std::vector<SMSMessage>& messages, const QDateTime& now,
                                        const AppLocalizations& l10n, const QString& localeTag);

// The small lines under a bubble's text, in order.
QStringList smsBubbleNotes(const SMSMessage& message, const AppLocalizations& l10n);

using SmsThreadModel = PagedListAdapter<SmsThreadRow>;

// Where the parts of one row sit for a row width (left to right; mirrored
// when painted right to left).
struct SmsRowGeometry {
    int height = 0;
    QRect separator;
    QRect bubble;
    QRect body;
    QRect notes;
    QRect check;
    QRect footer;
};

class SmsBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SmsBubbleDelegate(SmsThreadModel* model, QListView* view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    SmsRowGeometry geometryOf(const SmsThreadRow& row, int width) const;
    // The check-status button of a visible row that offers one.
    QWidget* controlsFor(const QModelIndex& index, QWidget* parent,
                         const std::function<void(const SMSMessage&)>& check) const;
    const SmsThreadRow* rowAt(const QModelIndex& index) const;

private:
    SmsThreadModel* model_;
    QListView* view_;
};

// The thread's first load: three shimmering bubbles at the bottom, start,
// end, start, each as high as a bubble's body line and label line. Hidden
// from accessibility.
class SmsThreadSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit SmsThreadSkeleton(QWidget* parent = nullptr);
    // The placeholder bubbles, oldest first.
    const std::vector<SkeletonLine*>& bubbles() const { return bubbles_; }

private:
    std::vector<SkeletonLine*> bubbles_;
};

} // namespace velquin
