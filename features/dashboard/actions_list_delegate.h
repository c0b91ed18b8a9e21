#pragma once

// Paints the actions page's rows: item, job, series and call-header rows as
// rich rows inside rounded cards, category headers and section headings as
// titles, gaps as space. A category header under a dragged item gets the
// selection fill and a 2 px tint border.

#include "core/widgets/lazy_row_heights.h"
#include "core/widgets/rich_row.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/dashboard/actions_rows.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;

namespace velquin {

class AppLocalizations;
class ContactsCacheService;

// What a row looks like beyond its data: the screen's selection and pane.
struct ActionsRowLook {
    bool selectMode = false;
    QSet<QString> selectedIds;
    std::optional<QString> activeId;
    const ContactsCacheService* contacts = nullptr;
};

// The painted form of a row; item rows of actions carry the done toggle as
// the action "toggle" outside select mode.
RichRow actionsRichRow(const QWidget* context, const AppLocalizations& t, const ActionsRow& row,
                       const ActionsRowLook& look);
// The text of a category header: a known contact's name for a number, else
// the category's display name.
QString categoryHeaderLabel(const AppLocalizations& t, const QString& category,
                            const ContactsCacheService* contacts);

class ActionsListDelegate : public QStyledItemDelegate, public KeptRowHeights {
    Q_OBJECT
public:
    using RowAt = std::function<const ActionsRow*(const QModelIndex&)>;
    using Label = std::function<QString(const QString& category)>;

    // Makes this the view's delegate over a rich-row delegate that keeps the
    // row actions, hover and keyboard of the kit's lists.
    static ActionsListDelegate* attach(QAbstractItemView* view, RowAt rowAt, Label label);

    RichRowDelegate* rich() const { return rich_; }
    // Rows of these items close (a ticked action leaving its place): fully
    // closed unless a progress below 1 is given, faded as they close.
    void setCollapsing(QSet<QString> itemIds);
    void setCollapseProgress(const QString& itemId, std::optional<qreal> progress);
    qreal collapseProgress(const QString& itemId) const;
    // The header under a dragged item (its row id), or empty.
    void setDropTarget(QString rowId) { dropTarget_ = std::move(rowId); }
    const QString& dropTarget() const { return dropTarget_; }
    // How far a row is swiped toward its start edge (0 at rest).
    void setSwipeOffset(std::function<qreal(const QModelIndex&)> offsetOf) {
        swipeOffset_ = std::move(offsetOf);
    }

    // The row about to take another value in place: the size measured for
    // the value it has is kept with that value and answered again should the
    // row return to it (a contact hidden under one header and shown again
    // under the next), so only a value not seen before is measured.
    void keepSizeOf(const QModelIndex& index, const ActionsRow& value);
    // What a row shows beyond its value changed (names, language): the kept
    // sizes of former values go.
    void forgetKeptSizes() { kept_.clear(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void forgetRows(const QModelIndex& first, const QModelIndex& last) const override;

private:
    ActionsListDelegate(RowAt rowAt, Label label, RichRowDelegate* rich, QObject* parent);
    QSize measure(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    std::optional<QSize> keptSize(const ActionsRow& row) const;
    // Follows the rows of the model the view shows, so the kept sizes stay by row.
    void followModel(const QAbstractItemModel* model) const;
    void forgetAllSizes() const;
    void forgetSizes(const QModelIndex& first, const QModelIndex& last) const;
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const ActionsRow* row) const;

    RowAt rowAt_;
    Label label_;
    QPointer<RichRowDelegate> rich_;
    QSet<QString> collapsing_;
    QHash<QString, qreal> progress_;
    QString dropTarget_;
    std::function<qreal(const QModelIndex&)> swipeOffset_;
    // The size last answered for each row (invalid: not known), so laying
    // out a long list again after one insert reads no row. Kept in step with
    // the model's inserts and removals; forgotten where rows change, and
    // whole when the metrics, the model or a closing row's height change.
    mutable std::vector<QSize> sizes_;
    mutable quint64 sizesMetrics_ = 0;
    mutable int sizesWidth_ = -1;
    // Between a model's notice that rows move and the moves themselves.
    mutable bool sizesMoving_ = false;
    mutable QPointer<const QAbstractItemModel> sizesModel_;
    // By row id: the row's last two former values, each with the size measured for it.
    struct KeptSize {
        ActionsRow value;
        QSize size;
    };
    mutable QHash<QString, std::array<KeptSize, 2>> kept_;
    mutable std::vector<QMetaObject::Connection> sizesWatch_;
};

} // namespace velquin
