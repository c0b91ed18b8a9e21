#pragma once

// Paints the jobs list's rows as one grouped card: the card's surface with
// rounded outer corners on the first and last row, a divider before every
// row but the first, and in each row the title (up to two lines), the status
// badge with the recipients' count on a line that wraps, the creation time
// on a line of its own and the chevron. Rows are painted, never widgets;
// hover, the keyboard and assistive technology stay the kit's rich rows'.

#include "core/widgets/app_chip.h"
#include "core/widgets/rich_row_delegate.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace velquin::jobs {

struct JobRowTexts {
    QString title;
    // Painted as the kit's status badge paints it.
    AppStatusBadgeParams badge;
    // Empty for one recipient or none.
    QString count;
    // Empty without a creation time.
    QString date;
};

struct JobRowMetrics {
    QFont title, body, badge;
    int titleLine = 0, bodyLine = 0, badgeHeight = 0;
    static JobRowMetrics of(const QWidget* view);
};

// The size of the kit's status badge with these params in these metrics.
QSize jobRowBadgeSize(const AppStatusBadgeParams& badge, const JobRowMetrics& metrics);

// Where the parts of one row go, in the row's (visual) coordinates.
struct JobRowGeometry {
    QRect title; // all its lines
    QStringList titleLines;
    QRect badge;
    QRect count;
    QRect date;
    QRect chevron;
    int height = 0;
};

JobRowGeometry layoutJobRow(const JobRowTexts& texts, const QRect& rect, Qt::LayoutDirection direction,
                            const JobRowMetrics& metrics);

class JobRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TextsAt = std::function<std::optional<JobRowTexts>(const QModelIndex&)>;

    // Makes this the view's delegate over a rich-row delegate (which keeps
    // the hover, the keyboard and the rows' nodes for assistive technology).
    static JobRowDelegate* attach(QAbstractItemView* view, TextsAt textsAt);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    JobRowDelegate(QAbstractItemView* view, TextsAt textsAt, RichRowDelegate* rich);
    bool isJobRow(const QModelIndex& index) const;
    const JobRowMetrics& metrics() const;

    // Held as widgets: neither is read as a view once the view is going.
    QPointer<QWidget> view_;
    QPointer<QWidget> viewport_;
    TextsAt textsAt_;
    QPointer<RichRowDelegate> rich_;
    mutable JobRowMetrics metrics_;
    mutable const AppThemeData* metricsTheme_ = nullptr;
    mutable qreal metricsScale_ = -1;
    // Heights by the row's texts at one width and one set of fonts.
    mutable QHash<QString, int> heights_;
    mutable int heightsWidth_ = -1;
};

} // namespace velquin::jobs
