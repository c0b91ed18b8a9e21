#pragma once

// What the kit's surfaces show beside their texts, read from the painted
// window: a switch's knob at the side of its value, a way to close every
// pane and sheet, nothing under the floating quick-action button, badges
// that read whole and notices that stand over the content.

#include "tools/testing/screen_rules.h"

#include <QImage>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace velquin::testing {

// Which end of its track a switch paints its knob at, read from image (the
// window's grab): true at the visual right. Empty when the track is not
// all in view.
std::optional<bool> switchKnobAtRight(const QImage& image, const QWidget* toggle);

// Every switch of the layer paints its knob at its value's side: the end
// of the reading direction when on, its start when off.
std::vector<Finding> switchSideRules(const QImage& image, QWidget* window, const QWidget* layer);

// Every sheet and every detail pane shown in the layer offers a visible
// control that closes it (a close, cancel, done or back control, named by
// its object name or by one of closeTexts), not only the Escape key.
std::vector<Finding> visibleCloseRules(QWidget* window, const QWidget* layer, const QStringList& closeTexts);
// The language's texts of the catalogue's closing words (Close, Cancel,
// Done, Back, ...), read from l10n/app_<tag>.json under sourceDir.
QStringList closeTexts(const QString& sourceDir, const QString& tag);

// No control or field lies under the floating quick-action button where it
// stands, nor where its scroll area can take it at the end of its content.
std::vector<Finding> fabOverlapRules(QWidget* window, const QWidget* layer);

// A status badge paints its whole label: it is neither shortened nor cut
// by its container.
std::vector<Finding> badgeWidthRules(QWidget* window, const QWidget* layer);

// A notice (toast) stands over the content: not over the rail, the title
// bar, or a page header's controls.
std::vector<Finding> toastRules(QWidget* window);

// A notice is placed clear of the page's floating buttons and of the
// control that raised it (raisedBy, when one did), which the user presses next.
std::vector<Finding> toastOverControlRules(QWidget* window, const QWidget* raisedBy = nullptr);

// A surface of its own (a menu, a popup) opens inside the program's window,
// or inside the screen where it is larger than the window.
std::vector<Finding> surfaceInsideRules(const QWidget* window, const QWidget* surface);

// A surface of its own that leaves its corners transparent (a rounded menu)
// shows no black there where no compositor blends it: it draws square or is
// masked to its shape.
std::vector<Finding> blackCornerRules(QWidget* surface);

// A window the platform builds for the program (a file chooser, a colour,
// font or print dialog; on the offscreen platform Qt's own widget forms of
// them): not the program's surface, so none of its texts, rings or nodes
// are the program's to answer for. A press that opens one closes it.
bool isPlatformWindow(const QWidget* w);

// The first text field of the layer takes the keyboard as it opens. A page
// whose own design starts on its body (an edit that is read before it is
// changed: keys scroll it, Tab enters the form) holds it on a part of the
// layer that is no Tab stop instead, never on a field or other control.
std::vector<Finding> firstFieldRules(const QWidget* layer, const QWidget* focused, bool startsOnBody);

// A surface open over controls (a sheet, a dialog, a menu, a panel over a
// call's controls) keeps the Tab key while it is open: a walk that leaves
// it for a control of the same window under it is a finding.
std::vector<Finding> surfaceTabRules(const QWidget* surface, const TabWalk& walk);

} // namespace velquin::testing
