#pragma once

// The order in which the screen check presses a page's controls to close
// each surface every way it closes. With changes failing, every control is
// pressed once first, its surface closed by Escape alone; then each control
// that opened one is pressed once more to try the surface's own ways, and
// every control not pressed yet (a rebuild may add some) is pressed too.
// Each control is pressed at most twice, so a control that opens a surface
// on every press cannot hold the check.

#include <QSet>
#include <QString>
#include <QStringList>

namespace velquin::testing {

class ClosingsOrder {
public:
    explicit ClosingsOrder(bool failing) : pass_(failing ? 0 : 1) {}

    struct Step {
        qsizetype index = -1; // into the keys given; -1 once every control was pressed
        bool escapeOnly = false;
    };
    // The next of the page's controls, by their keys as the page stands now.
    Step next(const QStringList& keys);
    // The control next() gave last opened a surface.
    void openedSurface();

private:
    int pass_;
    QSet<QString> pressed_;
    QStringList surfaces_;
    QString last_;
};

} // namespace velquin::testing
