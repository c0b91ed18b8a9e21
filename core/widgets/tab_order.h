#pragma once

// Tab order by blocks. Qt threads a window's Tab stops in the order widgets
// joined it, so a header laid over its list after the list, a pane filled
// later or a floating button made before its page are reached out of
// reading order. A container that knows its reading order says so once, by
// blocks:
//
//   setTabBlocks(this, [this] { return QList<QWidget*>{header_, body_}; });
//
// Each Tab or Backtab pressed in the window first threads the Tab stops of
// every such container that is shown, the innermost first, so what joined a
// block since (a detail pane's new content) is in its place too.
//
// A widget that passes its focus on through a focus proxy is a Tab stop of
// its proxy's where it stands in the chain, and Qt never moves it: inside
// ordered blocks, hand the focus on in focusInEvent instead.

#include <QList>

#include <functional>

class QWidget;

namespace velquin {

// The blocks of the container in reading order, asked at every Tab; null
// blocks are passed over. A second call replaces the first.
void setTabBlocks(QWidget* container, std::function<QList<QWidget*>()> blocks);

// The same with the widgets of the container's layout as its blocks, in the
// layout's order (a column of sections filled as their reads come in, a row
// of columns).
void setTabBlocksByLayout(QWidget* container);

// Threads the Tab stops inside the blocks (each block's in their present
// order) one after the other, in the order of the blocks, where the first of
// them stands in the window's chain.
void orderTabStops(const QList<QWidget*>& blocks);

// A Tab stop that floats over the page where no layout places it (a
// notice's close): before each Tab it is threaded into its window's chain
// where it stands in the column area (its card; the stop itself when null)
// covers: before the first stop there that stands below its middle.
void setTabPlaceByPosition(QWidget* stop, QWidget* area = nullptr);

// Applies the blocks of every shown container of the window, innermost
// first, then places its floating stops.
void applyTabBlocks(QWidget* window);

// Puts a page's Tab stops in the order the page is read: its layouts' order,
// then widgets that no layout places (floating buttons, scrolled content) in
// the order they were added; then the blocks its containers declare, which
// know better where they differ. A block that builds its content anew would
// otherwise put the new controls at the end of the window's chain.
void orderTabStopsByReading(QWidget* page);

} // namespace velquin
