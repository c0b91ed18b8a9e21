#pragma once

// A recipient's transcript as one list model and a painted delegate: the
// speaker labels, the agent's bubbles at the end side and the recipient's at
// the start side, and the omission note. The list takes its full height, so
// the page around it scrolls; a row's height is estimated from its text's
// length until the row comes within a view height of the page's view, and
// only then is its text wrapped (once per width). The rows are named to the
// page's scroll anchor, so rows that settle above the view leave what is in
// view where it is.

#include "core/jobs/job_response.h"
#include "core/widgets/scroll_anchor.h"
#include "features/jobs/job_result_labels.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace velquin::jobs {

class JobTranscriptModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The agent's label and the recipient's display name.
    void setTranscript(std::vector<JobTranscriptTurn> turns, std::optional<qint64> omittedAfter,
                       QString agentLabel, QString recipientLabel, QString omittedNote);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const TranscriptLine* lineAt(int row) const;
    // The turn of a row; null for the note.
    const JobTranscriptTurn* turnAt(int row) const;
    // The speaker label a row shows, empty when it shows none.
    QString labelAt(int row) const;
    const QString& omittedNote() const { return note_; }

private:
    std::vector<JobTranscriptTurn> turns_;
    std::vector<TranscriptLine> lines_;
    QString agent_, recipient_, note_;
};

// Where the parts of one row sit for a row width.
struct JobTranscriptRowGeometry {
    int height = 0;
    QRect label;
    QRect bubble;
    QRect text;
    QRect offset;
    QRect note;
};

class JobTranscriptDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    JobTranscriptDelegate(JobTranscriptModel* model, QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row laid out at that width (its text wrapped).
    JobTranscriptRowGeometry geometryOf(int row, int width) const;
    // The laid-out height when the row was laid out at that width, else an
    // estimate that costs no text layout.
    int heightOf(int row, int width) const;
    bool isLaidOut(int row, int width) const;
    void clearCache();

    struct Fonts {
        QFont text, offset, label, note;
        int textLine = 0, offsetLine = 0, labelLine = 0, noteLine = 0;
        qreal textAdvance = 0, noteAdvance = 0; // an average character's
    };

Q_SIGNALS:
    // A row laid out while painted came out at another height than the list gave it.
    void heightsChanged();

private:
    struct Laid {
        int width = -1;
        bool exact = false;
        int height = 0;
        JobTranscriptRowGeometry geometry;
        std::vector<std::pair<int, int>> textLines; // start and length
    };
    Laid& slot(int row) const;
    const Laid& laid(int row, int width) const;
    int estimate(int row, int width) const;
    const Fonts& fonts() const;

    JobTranscriptModel* model_;
    QListView* view_;
    mutable std::vector<Laid> cache_;
    mutable std::optional<Fonts> fonts_;
};

class JobTranscriptView : public QListView, public ScrollAnchorSource {
    Q_OBJECT
public:
    JobTranscriptView(const QWidget* context, const JobTargetResult& result, const JobTarget& target,
                      QWidget* parent = nullptr);

    JobTranscriptModel* transcript() const { return model_; }
    JobTranscriptDelegate* transcriptDelegate() const { return delegate_; }
    // The rows' geometry in the view's coordinates.
    QRect visualRectOf(int row) const { return visualRect(model_->index(row, 0)); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    std::vector<ScrollAnchorBlock> anchorBlocks(int top, int bottom) const override;
    std::optional<int> anchorBlockTop(const QString& key) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();
    void relayout();
    // Lays out the rows the page shows of the list, and those a view height
    // away, then fits the height.
    void layOutVisibleRows();
    // Where those rows are, in the viewport's coordinates.
    QRect nearRows() const;
    // Follows the scroll areas around the list, which move it under the page's viewport.
    void followScrolling();

    JobTranscriptModel* model_;
    JobTranscriptDelegate* delegate_;
    int fittedWidth_ = -1;
    int fittedHeight_ = -1;
    bool layingOut_ = false;
    std::vector<QMetaObject::Connection> scrolling_;
};

} // namespace velquin::jobs
