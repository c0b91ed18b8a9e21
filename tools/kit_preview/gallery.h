#pragma once

// The kit preview: every block family registers one section, which the
// preview program renders in each theme, width and direction.

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace velquin::kit_preview {

struct Section {
    // File stem of the rendered images ("cards", "dialogs", ...).
    QString name;
    // Fills the page (already themed, localised and sized) with the family's
    // blocks in their typical states. The page has no layout yet.
    std::function<void(QWidget* page)> build;
};

std::vector<Section>& sections();

// At namespace scope in a *_gallery.cpp file:
//   const SectionRegistration cards{"cards", [](QWidget* page) { ... }};
struct SectionRegistration {
    SectionRegistration(QString name, std::function<void(QWidget* page)> build);
};

// The state a control is shown in. A section marks its controls while it
// builds them; the program applies the marks once the page is on screen
// (the pointer over it, pressed, or the keyboard on it after a Tab).
enum class PreviewState { rest, hovered, pressed, focused, disabled };
// ringPending: its focus ring is known not to stand out yet; the check
// reports it instead of failing, and says so once it passes.
void markState(QWidget* control, PreviewState state, bool ringPending = false);

} // namespace velquin::kit_preview
