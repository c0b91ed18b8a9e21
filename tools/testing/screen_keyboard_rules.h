#pragma once

// What the keyboard finds where the Tab key or Enter brought it: a menu
// opened by Enter paints the entry it starts on, a list reached by Tab
// paints a row to act on, and no Tab stop is a mere text.

#include "tools/testing/screen_rules.h"

#include <QImage>
#include <QRect>

#include <vector>

class QWidget;

namespace velquin::testing {

// How an open popup's current entry is painted, read from its grab: the
// entry's fill against the popup's own around it, its text's ink on it.
struct CurrentEntry {
    // The popup names one (a menu's active entry, a list's current row).
    bool named = false;
    // Where it stands in the image (the popup's coordinates).
    QRect rect;
    QString text;
    // It has an entry the keyboard can choose; one with none (all
    // disabled, or no rows) has nothing to paint current.
    bool choosable = true;
};
// The entry an open menu, the open list of a drop-down, or a popup of
// entries that take the keyboard themselves has current.
CurrentEntry currentEntryOf(QWidget* popup);
// A menu or drop-down list opened by the keyboard paints a current entry
// at once: one is current, it looks other than it does when not current
// (plain: the popup's image with nothing current; else other than the
// popup around it), and its text reads on it. element names the popup in
// a finding.
std::vector<Finding> keyboardMenuRules(const QImage& image, const CurrentEntry& current,
                                       const QString& element, const QImage& plain = {});
// The same on the popup as it stands now: grabbed as it is, and with its
// entry made not current for a moment (a menu's or a popup's own entries).
std::vector<Finding> keyboardMenuRules(QWidget* popup, const QString& element);

// The stops a Tab walk made: a list it reached has a current row that is no
// heading (the first Down or Enter acts on a row the user sees ringed); no
// stop is a text that does nothing (a label, a heading).
std::vector<Finding> tabStopRules(const TabWalk& walk, const QWidget* layer);

} // namespace velquin::testing
