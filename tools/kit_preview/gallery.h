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

} // namespace velquin::kit_preview
