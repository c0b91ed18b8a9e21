#pragma once

// The drawn pieces of a workflow's next step, taking only values: a setup
// checklist row (done or open) and a section that expands under its title.

#include "core/widgets/interactive_surface.h"

#include <QString>
#include <QWidget>

namespace velquin {

class ElidedLabel;
class KitGlyph;

// A filled check mark or an empty circle before the text; read as one
// check box whose checked state is the done flag.
class WorkflowChecklistRowView : public InteractiveSurface {
    Q_OBJECT
public:
    WorkflowChecklistRowView(const QString& text, bool done, QWidget* parent = nullptr);
    bool isDone() const { return done_; }
    KitGlyph* mark() const { return mark_; }

private:
    bool done_;
    KitGlyph* mark_;
    ElidedLabel* text_;
};

// A title row with a chevron that shows or hides the content below it;
// collapsed at first. Enter and Space toggle it like a click.
class WorkflowExpandableSection : public QWidget {
    Q_OBJECT
public:
    WorkflowExpandableSection(const QString& title, QWidget* content, QWidget* parent = nullptr);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    InteractiveSurface* header() const { return header_; }
    QWidget* content() const { return content_; }

private:
    void apply();
    bool expanded_ = false;
    InteractiveSurface* header_;
    KitGlyph* chevron_;
    QWidget* content_;
};

} // namespace velquin
