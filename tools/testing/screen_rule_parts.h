#pragma once

// Small measures the rules' files share (screen_rules.cpp defines them):
// how a widget stands in its window and what its pixels and texts are.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QAbstractScrollArea;
class QWidget;

namespace velquin::testing::parts {

// A pixel this far from the background counts as ink; a text needs a few.
inline constexpr double kInkStep = 1.5;
inline constexpr int kMinInkPixels = 3;

// A text for a finding's message: simplified, quoted, shortened past 60 characters.
QString quoted(const QString& text);
// w's box in its window's coordinates.
QRect windowRect(const QWidget* w);
// The scroll area whose viewport holds w, or null.
const QAbstractScrollArea* scrolledBy(const QWidget* w);
// Faded out, or in a page that the router's cover still fades in.
bool fadedOut(const QWidget* w);
// A scroll area that is only a container (not a list or an editor).
bool bareScrollArea(const QWidget* w);
bool isViewport(const QWidget* w);
// Every widget of the layer, the layer first.
QList<QWidget*> layerWidgets(const QWidget* layer);
// The same, each guarded, for a rule that lets the event loop run between
// them (a widget deleted meanwhile reads null).
QList<QPointer<QWidget>> guardedLayerWidgets(const QWidget* layer);
// A text of icon-font glyphs only: an icon, not words.
bool glyphsOnly(const QString& text);
// Visible, not scrolled away and not faded out.
bool shownNow(const QWidget* w);
// The entry of w that holds the keyboard, in w's coordinates.
std::optional<QRect> focusedEntry(QWidget* w);
// The commonest colour of px and how often each colour occurs there.
QRgb commonestColour(const QImage& image, QRect px, QHash<QRgb, int>& counts);
bool hasStrongRtl(const QString& s);
bool hasStrongLtr(const QString& s);

} // namespace velquin::testing::parts
