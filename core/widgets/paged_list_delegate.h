#pragma once

#include "core/theme/app_colors.h"

#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QStyledItemDelegate>

#include <optional>

namespace velquin {

struct AppThemeData;

// Paints the rows of a PagedListModel from the colour roles and the text
// theme of the view it draws in: item rows (title, subtitle, trailing text),
// section headers, skeleton rows, the error row with its Retry button, the
// empty row and the footer. Fonts follow the window's text scale; fonts and
// metrics are kept and built again only when the theme or the scale changes.
class PagedListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMinRowHeight = 56;

    explicit PagedListDelegate(QObject* parent = nullptr);

    // The role rows are filled with first: the page background by default,
    // the surface for a list inside a card, none to let the view show.
    void setGround(QColor AppColors::*role);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the error row's Retry button sits inside a row rectangle.
    QRect retryRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    // The view's theme (the light one when it has none) and text scale, as
    // the rows are drawn with them.
    const AppThemeData* themeOf(const QWidget* view) const { return styles(view).theme; }
    qreal textScaleOfView(const QWidget* view) const { return styles(view).textScale; }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The colour rows are filled with first (transparent when none).
    QColor groundOf(const AppColors& colors) const {
        return ground_ ? colors.*ground_ : QColor(Qt::transparent);
    }

private:
    struct Styles {
        const AppColors* colors = nullptr;
        const AppThemeData* theme = nullptr;
        qreal textScale = 1;
        QFont title, subtitle, trailing, section, body, button;
        std::optional<QFontMetrics> titleMetrics, subtitleMetrics, trailingMetrics, sectionMetrics,
            bodyMetrics, buttonMetrics;
        int titleLine = 0, subtitleLine = 0, sectionLine = 0, bodyLine = 0, buttonLine = 0;
    };
    const Styles& styles(const QWidget* view) const;

    void paintItem(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                   const Styles& s) const;
    void paintSection(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                      const Styles& s) const;
    void paintSkeleton(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                       const Styles& s) const;
    void paintError(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                    const Styles& s) const;
    void paintFooter(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                     const Styles& s) const;

    // Keeps the scope lookups of view until a scope's value or the view's
    // place, palette or style changes.
    void watchStyles(const QWidget* view) const;

    mutable Styles styles_;
    mutable QPointer<const QWidget> stylesView_;
    mutable bool stylesFresh_ = false;
    mutable QPointer<QObject> stylesWatch_;
    QColor AppColors::*ground_ = &AppColors::background;
};

} // namespace velquin
