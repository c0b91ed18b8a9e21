#pragma once

// The rows of one text thread for a reversed list (item 0 is the newest):
// each message with the day separator above it where a new local day
// begins, and the painted bubble with its status, charge and time.

#include "core/widgets/lazy_row_heights.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/shimmer.h"
#include "features/phone/sms_models.h"

#include <QHash>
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

// Measured lazily (LazyRowHeights): a row's height is estimated from its
// text's length until the view measures it.
class SmsBubbleDelegate : public QStyledItemDelegate, public LazyRowHeights {
    Q_OBJECT
public:
    SmsBubbleDelegate(SmsThreadModel* model, QListView* view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool measureRow(const QModelIndex& index) const override;
    // Forgets the measured heights (new type or language).
    void clearHeights();
    int estimatedHeight(const SmsThreadRow& row, int width) const;

    SmsRowGeometry geometryOf(const SmsThreadRow& row, int width) const;
    // The check-status button of a visible row that offers one.
    QWidget* controlsFor(const QModelIndex& index, QWidget* parent,
                         const std::function<void(const SMSMessage&)>& check) const;
    // The row behind an index of the model or of a proxy over it.
    const SmsThreadRow* rowAt(const QModelIndex& index) const;

private:
    // What a row's height depends on besides the width.
    struct HeightKey {
        QString body;
        std::optional<QString> billingStatus;
        std::optional<qint64> creditsCharged;
        quint8 flags = 0;
        bool operator==(const HeightKey&) const = default;
        friend size_t qHash(const HeightKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.body, k.billingStatus.value_or(QString()),
                              k.creditsCharged.value_or(-1), k.flags);
        }
    };
    static HeightKey heightKeyOf(const SmsThreadRow& row);
    struct Metrics {
        int bodyLine = 0;
        int smallLine = 0;
        qreal bodyChar = 1;
    };
    const Metrics& metrics() const;

    SmsThreadModel* model_;
    QListView* view_;
    mutable QHash<HeightKey, int> heights_;
    mutable int heightsWidth_ = -1;
    mutable std::optional<Metrics> metrics_;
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
