#pragma once

#include "core/theme/ambient.h"

#include "core/widgets/focus_mark.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velquin {

class FoldSplit;

struct PanesTakeTurns {
    bool value = false;
    bool operator==(const PanesTakeTurns& other) const = default;
};
using PanesTakeTurnsScope = AmbientScope<PanesTakeTurns>;

// A list and its selected item: side by side when the layout is at least
// 641 wide in an expanded window, one after the other when narrower, the
// master alone below expanded. The panes are the same widgets in every form,
// so scroll positions and typed text survive a change of form.
class MasterDetailLayout : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QWidget* placeholder = nullptr;
        std::function<void()> onCloseDetail;
        bool masterOnly = false;
        std::function<void()> onSideBySideWithoutDetail;
    };
    static constexpr int kSideBySideMinWidth = 641;

    MasterDetailLayout(QWidget* master, Options options, QWidget* parent = nullptr);
    ~MasterDetailLayout() override;

    // Null clears the selection. The layout takes ownership.
    void setDetail(QWidget* detail);
    // The list alone in every form (nothing to select: an empty or failed
    // list), or the forms the width gives again.
    void setMasterOnly(bool masterOnly);
    // The pane's close action for the details shown from now on; none takes
    // the close row away, for a detail that brings its own close. Set it
    // before the detail it belongs to, which asks closesDetail on its show.
    void setOnCloseDetail(std::function<void()> onClose);
    bool masterOnly() const { return options_.masterOnly; }
    QWidget* master() const { return master_; }
    QWidget* detail() const { return detail_; }

    enum class Form { masterAlone, takingTurns, sideBySide };
    Form form() const { return form_; }
    // The pane that holds the detail (and the close row) in every form.
    QWidget* detailPane() const { return detailPane_; }
    // The layout's close above the detail; null until a close action is given.
    QWidget* closeButton() const { return closeButton_; }
    QWidget* defaultPlaceholder() const { return defaultPlaceholder_; }

    // True when the nearest layout shows one pane at a time.
    static bool panesTakeTurns(const QWidget* context);
    // True when the widget stands in the detail pane of a layout that
    // offers its close button (it has a close action): the pane shows that one close control, so a
    // detail leaves out its own (asked once it is placed, on its show).
    static bool closesDetail(const QWidget* context);
    // The inner space of a detail that does not pad itself (an editor):
    // the sheets' inset at both sides, and the pane's bottom clearance.
    static QMargins detailContentMargins(const QWidget* context);
    static qreal paneBottomClearance(const QWidget* context);

protected:
    bool event(QEvent* event) override;

private:
    void relayout();
    void buildCloseRow();
    QWidget* detailContent() const;
    // The form a given width of the layout takes.
    Form formAt(int width) const;
    // Laid out by a real layout: the hints are those of the panes in the
    // form the width gives, so the layout grows with what it shows.
    QSize contentHint(bool minimum) const;
    int contentHeightForWidth(int width) const;

    QPointer<QWidget> master_;
    QPointer<QWidget> detail_;
    // The control that held the keyboard when the shown detail was set.
    FocusMark detailOpener_;
    Options options_;
    QWidget* detailPane_;
    QWidget* closeRow_ = nullptr;
    QWidget* closeButton_ = nullptr;
    QWidget* defaultPlaceholder_ = nullptr;
    FoldSplit* split_ = nullptr;
    PanesTakeTurnsScope* turnsScope_;
    Form form_ = Form::masterAlone;
    bool subscribed_ = false;
    bool sideBySideCallQueued_ = false;
};

} // namespace velquin
