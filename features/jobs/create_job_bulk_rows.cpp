// The pasted-number rows: their model and the list view that paints them.

#include "features/jobs/create_job_pages.h"

#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/list_row_accessibility.h"
#include "l10n/app_localizations.h"

#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace velquin::jobs {

namespace {

// Many numbers stay cheap to show: a list view paints only the visible rows.
class BulkRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AppColors& c = AppColors::of(option.widget);
        const QString first = index.data(Qt::DisplayRole).toString();
        const QString second = index.data(Qt::UserRole).toString();
        p->save();
        QRect r = option.rect.adjusted(0, 4, 0, -4);
        // Rows start on the reading side; the number itself always reads left to right.
        const Qt::Alignment start =
            QStyle::visualAlignment(option.direction, Qt::AlignLeading) | Qt::AlignTop;
        p->setPen(c.textPrimary);
        p->setFont(option.font);
        const QFontMetrics fm(option.font);
        p->drawText(r, start,
                    PhoneNumberService::ltrIsolate(fm.elidedText(first, Qt::ElideRight, r.width())));
        if (!second.isEmpty()) {
            p->setPen(c.error);
            p->drawText(r.adjusted(0, fm.lineSpacing(), 0, 0), start,
                        fm.elidedText(second, Qt::ElideRight, r.width()));
        }
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const int lines = index.data(Qt::UserRole).toString().isEmpty() ? 1 : 2;
        return {0, fm.lineSpacing() * lines + 8};
    }
};

} // namespace

void BulkRowsModel::setRows(std::vector<Row> rows) {
    if (rows == rows_)
        return;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int BulkRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant BulkRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::UserRole:
        return row.reason;
    case Qt::AccessibleTextRole:
        return row.reason.isEmpty() ? row.text : row.text + QLatin1Char('\n') + row.reason;
    default:
        return {};
    }
}

QListView* createBulkRowsView(QAbstractItemModel* model) {
    auto* view = new QListView;
    view->setModel(model);
    view->setItemDelegate(new BulkRowsDelegate(view));
    ensureListRowAccessibility(view);
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false);
    return view;
}

} // namespace velquin::jobs
