#pragma once

// Keeps the rows a reader sees in place while the list changes under them:
// hold() notes where the visible blocks stand, and once the new data is laid
// out the scroll offset moves by exactly as much as the first of them moved.
// Blocks are list rows (by their stable id) or widgets wrapped by id.

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QAbstractScrollArea;
class QScrollBar;
class QWidget;

namespace velquin {

// One block as measured in the viewport: its top and bottom.
struct AnchorBlock {
    QString id;
    qreal top = 0;
    qreal bottom = 0;
    bool operator==(const AnchorBlock& other) const = default;
};

// The blocks worth holding: below the header line and above the viewport's
// end, sorted by their top.
std::vector<AnchorBlock> anchorCandidates(std::vector<AnchorBlock> blocks, qreal topInset,
                                          qreal viewportExtent);
// The offset that puts the first candidate still measurable back where it
// stood; none when nothing moves (a shift under half a pixel) or none is left.
std::optional<qreal> anchoredOffset(const std::vector<AnchorBlock>& candidates,
                                    const std::function<std::optional<qreal>(const QString& id)>& topNow,
                                    qreal offset, qreal minimum, qreal maximum);

class ActivityListAnchor {
public:
    // Over the rows of an item view, named by idRole of its model.
    ActivityListAnchor(QAbstractItemView* view, int idRole);
    // Over the widget blocks of a scroll area.
    explicit ActivityListAnchor(QAbstractScrollArea* area);
    ~ActivityListAnchor();

    // Registers a widget block under an id (the last one registered wins).
    QWidget* wrap(QWidget* block, const QString& id);
    void setTopInset(qreal inset) { topInset_ = inset; }
    qreal topInset() const { return topInset_; }
    // The sum of every offset change the anchor made.
    qreal scrollCorrection() const { return correction_; }
    bool isPending() const { return pending_; }

    // Call after the data changed and before it is laid out.
    void hold();

private:
    std::vector<AnchorBlock> measure() const;
    std::optional<qreal> topOf(const QString& id) const;
    QScrollBar* bar() const;
    void correct(std::vector<AnchorBlock> candidates);

    QPointer<QAbstractItemView> view_;
    QPointer<QAbstractScrollArea> area_;
    int idRole_ = 0;
    QHash<QString, QPointer<QWidget>> blocks_;
    std::vector<QString> order_;
    qreal topInset_ = 0;
    qreal correction_ = 0;
    bool pending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin
