#pragma once

#include "core/calling/outbound_caller_id.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

namespace velquin {

// The registered numbers that cannot be a caller id yet, one row each: the
// label (or the default label), the number and the reason. Rows are not
// enabled, so they neither take presses nor read as choices.
class BlockedCallerIdModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NumberRole = Qt::UserRole + 1, ReasonRole };

    explicit BlockedCallerIdModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Texts come from the catalogue of the view the rows are shown in.
    void setTexts(QString defaultLabel, QString reason);
    void setNumbers(std::vector<ProfileRegisteredNumber> numbers);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<ProfileRegisteredNumber> numbers_;
    QString defaultLabel_;
    QString reason_;
};

// Paints a row's three lines in the muted text colours.
class BlockedCallerIdDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Takes no space without numbers; grows with its rows and does not scroll
// (it sits under the selectable numbers in a sheet that scrolls).
class BlockedCallerIdList : public QListView {
    Q_OBJECT
public:
    explicit BlockedCallerIdList(std::vector<ProfileRegisteredNumber> numbers, QWidget* parent = nullptr);

    void setNumbers(std::vector<ProfileRegisteredNumber> numbers);
    BlockedCallerIdModel* blockedModel() const { return model_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshTexts();

    BlockedCallerIdModel* model_;
};

} // namespace velquin
