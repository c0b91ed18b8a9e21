#pragma once

// Paints RichRow values (core/widgets/rich_row.h) in an item view: the rows
// of a PagedListModel whose presenter has a rich form, and that model's
// section, skeleton, error, empty and footer rows as PagedListDelegate does.
// Fonts follow the view's theme and the window's text scale; pictures come
// from a RichRowPictures, only for painted rows.

#include "core/theme/app_theme.h"
#include "core/widgets/lazy_row_heights.h"
#include "core/widgets/paged_list_delegate.h"
#include "core/widgets/rich_row.h"
#include "core/widgets/row_text_cache.h"
#include "core/widgets/shape_stamps.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>

#include <optional>
#include <vector>

class QAbstractItemView;
class QMouseEvent;

class QPainterPath;
class QVariantAnimation;

namespace velquin {

class RichRowPictures;

// Fonts and line heights of rich rows at one text scale.
struct RichRowMetrics {
    QFont title, titleEmphasized, subtitle, trailing, badge, chip;
    int titleLine = 0, subtitleLine = 0, trailingLine = 0;
    int badgeHeight = 0, chipHeight = 0, leading = 0, chipGlyph = 0;
    // A badge cut to its ellipsis alone: the least a text badge shrinks to.
    int badgeCut = 0;
    static RichRowMetrics forScale(const AppTextTheme& text, qreal textScale);
};

// Where the parts of one row go, in the row's own (visual) coordinates.
struct RichRowGeometry {
    QRect leading;
    QRect title;
    // The title as it is drawn there: a number without its grouping spaces
    // where it would not fit whole.
    QString titleText;
    std::vector<QRect> badges;
    QRect meta;
    // With a meta cut (RichRow::metaCut) that does not fit: the meta before
    // the cut part, the cut part, and the meta after it, each one box in
    // reading order; meta is then the line's whole box.
    struct MetaPiece {
        QRect box;
        QString text;
        bool cut = false;
    };
    std::vector<MetaPiece> metaPieces;
    QRect subtitleGlyph;
    QRect subtitle;
    QRect pendingLine;
    std::vector<QRect> chips;   // those that fit on the line
    QRect trailing;             // the time or the chevron
    QRect trailingDot;          // under the time, at its end edge
    std::vector<QRect> actions; // hit areas, in the order of the actions
};

// The height of a row: from its shape alone (no text is measured).
int richRowHeight(const RichRow& row, const RichRowMetrics& metrics);
// The height of a row width wide: a row that wraps its title or chips
// (richRowFollowsWidth) is measured, any other has its shape's height.
int richRowHeight(const RichRow& row, const RichRowMetrics& metrics, int width,
                  RowTextCache* texts = nullptr);
bool richRowFollowsWidth(const RichRow& row);
// The places of its parts in rect; right to left mirrors them.
// texts, when given, keeps the measured texts (a delegate's cache).
RichRowGeometry layoutRichRow(const RichRow& row, const QRect& rect, Qt::LayoutDirection direction,
                              const RichRowMetrics& metrics, RowTextCache* texts = nullptr);

class RichRowDelegate : public PagedListDelegate, public KeptRowHeights {
    Q_OBJECT
public:
    explicit RichRowDelegate(RichRowPictures* pictures = nullptr, QObject* parent = nullptr);

    // Makes this the view's delegate: mouse tracking for the hover, presses
    // on row actions (which the view then never sees, so the row neither
    // selects nor activates), the keyboard for the row actions (toward the
    // row's end and back, Enter or Space on one), the rows and their actions
    // for assistive technology, repaints when pictures arrive. The view owns
    // it. Row actions work only in an attached view.
    static RichRowDelegate* attach(QAbstractItemView* view, RichRowPictures* pictures = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void forgetRows(const QModelIndex& first, const QModelIndex& last) const override;

    // Changes whenever the metrics that measure rows change (the view's
    // theme or text scale), so a delegate over this one knows when the
    // heights it kept no longer hold.
    quint64 metricsGeneration(const QWidget* view) const {
        metrics(view);
        return metricsGeneration_;
    }

    // The width a row of the option's view is laid out at.
    static int rowWidthOf(const QStyleOptionViewItem& option);
    // The row behind an index, when it is a rich one.
    static std::optional<RichRow> richRowAt(const QModelIndex& index);
    // The action under pos inside the row's rectangle, or -1.
    int actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const;
    // The action the keyboard is on in the view's current row, or -1.
    int keyboardAction() const { return keyboardAction_; }
    // Runs the row's action as a click on it would (assistive technology's way in).
    void triggerAction(const QModelIndex& index, const QString& actionId);
    // The delegate attached to the view, or null.
    static RichRowDelegate* attachedTo(const QAbstractItemView* view);

Q_SIGNALS:
    void actionTriggered(const QString& rowId, const QString& actionId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const RichRowMetrics& metrics(const QWidget* view) const;
    void paintRow(QPainter* p, const QStyleOptionViewItem& o, const RichRow& row, bool current) const;
    void trigger(const RichRow& row, int action);
    // Takes a press on an action before the view sees it.
    bool mouseOnAction(QMouseEvent* mouse);

    QPointer<RichRowPictures> pictures_;
    QPointer<QAbstractItemView> view_;
    const QObject* viewObject_ = nullptr;
    const QObject* viewportObject_ = nullptr;
    mutable RichRowMetrics metrics_;
    mutable qreal metricsScale_ = -1;
    mutable const AppThemeData* metricsTheme_ = nullptr;
    mutable quint64 metricsGeneration_ = 0;
    // The painted rows' texts, shaped once; they go with the metrics' fonts.
    mutable RowTextCache texts_;
    mutable ShapeStamps stamps_;
    // Heights by row key: a row's height follows its shape, which changes
    // only with its item (the model's dataChanged), the view's language or
    // the metrics, so a list relaid after one insert does not build every
    // row again.
    void watchModel(const QAbstractItemModel* model) const;
    mutable QHash<QString, int> heights_;
    // Heights of rows that wrap at their width, by row key and width.
    mutable QHash<QString, int> widthHeights_;
    mutable bool followsWidth_ = false;
    mutable QPointer<const QAbstractItemModel> heightsModel_;
    mutable QMetaObject::Connection heightsChanged_;
    mutable QMetaObject::Connection heightsReset_;
    mutable QMetaObject::Connection heightsLayout_;
    // One sweep for every shimmering part the view paints; it stops on the
    // first tick after a paint that drew none.
    void sweep(const QWidget* view) const;
    void paintShimmer(QPainter* p, const QWidget* view, const QPainterPath& path, bool rtl) const;
    mutable QVariantAnimation* shimmer_ = nullptr;
    mutable bool shimmerPainted_ = false;
    int keyboardAction_ = -1;
    QPersistentModelIndex keyboardRow_;
};

} // namespace velquin
