#pragma once

// The pages of the create-job wizard, one small class each. A page is built
// when its section opens and refreshed in place on every later change, so a
// field in use keeps its editor, text and cursor.

#include "features/jobs/create_job_draft.h"

#include <QAbstractListModel>
#include <QWidget>

#include <vector>

class QListView;

namespace velquin::jobs {

class CreateJobScreen;

class CreateJobPage : public QWidget {
    Q_OBJECT
public:
    explicit CreateJobPage(CreateJobScreen* screen, QWidget* parent = nullptr);
    // Shows the controller's state; widgets the user types in stay.
    virtual void refresh() {}
    // The first field takes the focus when the page opens: by default the
    // first control of the page once it is laid out.
    virtual void focusFirst();
    // A recipient was just added from the chooser.
    virtual void recipientAdded() {}
    // The part of the page a field problem points at; null when it is not here.
    virtual QWidget* problemAnchor(DraftAnchor) { return nullptr; }

protected:
    CreateJobScreen* screen_;
};

CreateJobPage* createJobPageFor(TaskSection section, CreateJobScreen* screen);

// The pasted-number rows as plain values: a new preview is one reset, and
// the same rows again change nothing (the list keeps its scroll position).
class BulkRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        QString text;
        QString reason; // shown under the text; empty for none
        bool operator==(const Row&) const = default;
    };
    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<Row> rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    // The text, the reason in Qt::UserRole, both in Qt::AccessibleTextRole.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> rows_;
};

// The pasted-number rows: a list view that paints only what shows (the
// display text, and the reason under it in Qt::UserRole).
QListView* createBulkRowsView(QAbstractItemModel* model);

} // namespace velquin::jobs
