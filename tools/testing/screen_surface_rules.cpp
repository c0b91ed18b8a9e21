/*
 * Judges switches, sheets, badges, floating buttons, notices and separate surfaces of a painted
 * window, and answers with findings; an empty list means no fault was found, or nothing there
 * could be judged. Each rule gathers candidate widgets, drops those hidden, faded or in another
 * window as it needs, then compares boxes in window coordinates, or pixels, or texts. The switch
 * rule reads a grab handed in by the caller, which has to show the window as it stands at the
 * call, since widget state is read live beside it. The list that closeTexts builds for a language
 * is meant for visibleCloseRules.
 */
#include "tools/testing/screen_surface_rules.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/painted_switch.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velquin::testing {

namespace {

// The whole box, not clipped by any container. Callers that care about what is on screen intersect
// it with visibleRect or the window's rect.
QRect windowRect(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// An opacity effect on a container fades all it holds, so the walk goes up to and including the
// window. Each effect is judged by itself: one at 0.98 counts as faded, one at 0.99 or switched
// off does not.
bool faded(const QWidget* w) {
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(at->graphicsEffect());
            effect && effect->isEnabled() && effect->opacity() < 0.99)
            return true;
        if (at->isWindow())
            break;
    }
    return false;
}

// Accepts null, which is never shown. One visible pixel inside the containers is enough, so a
// caller that needs the whole widget must check its rectangle too.
bool shown(const QWidget* w) {
    return w && w->isVisible() && !visibleRect(w).isEmpty() && !faded(w);
}

// The layer comes first, then its descendants at any depth. Those include children that are
// windows of their own, such as a dialog parented to the layer, which is why the rules compare
// window() afterwards.
QList<QWidget*> widgetsOf(const QWidget* layer) {
    QList<QWidget*> out{const_cast<QWidget*>(layer)};
    out += layer->findChildren<QWidget*>();
    return out;
}

QString quotedText(const QString& text) {
    return u'\'' + text.simplified() + u'\'';
}

// The sum of the three channel differences, from 0 for equal colours to 765 between black and
// white. Alpha plays no part.
int colourDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The closest ancestor scroll area whose viewport holds w.
const QAbstractScrollArea* scrollAreaOf(const QWidget* w) {
    // Only passing through the viewport counts: a scroll bar is also a child of the area but does
    // not move with its content. A viewport asked about itself gets the next area further out, if
    // there is one.
    for (const QWidget* at = w->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        const auto* area =
            at->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(at->parentWidget()) : nullptr;
        if (area && area->viewport() == at)
            return area;
    }
    return nullptr;
}

bool insideNotice(const QWidget* w) {
    for (const QWidget* at = w; at && !at->isWindow(); at = at->parentWidget()) {
        if (at->objectName() == QLatin1String("appNotification"))
            return true;
    }
    return false;
}

// Whether the rectangle reaches into the circle by more than a sliver.
bool underCircle(const QRect& r, QPointF centre, qreal radius) {
    // Clamping the centre into the rectangle gives the rectangle's point nearest to it; right()
    // and bottom() are the last pixels inside, hence the + 1. With radius 28 and the centre at
    // 100,100, a box starting at x 125 on that height is 25 away and counts, as 25 < 26; one
    // starting at 127 does not.
    const qreal x = std::clamp(centre.x(), qreal(r.left()), qreal(r.right() + 1));
    const qreal y = std::clamp(centre.y(), qreal(r.top()), qreal(r.bottom() + 1));
    return std::hypot(centre.x() - x, centre.y() - y) < radius - 2;
}

} // namespace

// Tells the side from pixels alone, without asking the widget for its state, so the answer can be
// held against that state. No value means the track is not wholly on screen.
std::optional<bool> switchKnobAtRight(const QImage& image, const QWidget* toggle) {
    const QRect box = windowRect(toggle);
    // The track is taken to stand in the middle of the widget's box, which may be larger than the
    // track to give a bigger target.
    const QRect track(box.left() + (box.width() - DesignTokens::kSwitchTrackWidth) / 2,
                      box.top() + (box.height() - DesignTokens::kSwitchTrackHeight) / 2,
                      DesignTokens::kSwitchTrackWidth, DesignTokens::kSwitchTrackHeight);
    // With a part cut off, a sample point could fall on whatever is painted over or beside the
    // switch.
    if (!visibleRect(toggle).contains(track))
        return std::nullopt;
    // Widget positions are logical while image.pixel counts device pixels: at a ratio of 2 the
    // point 10,20 is read at 20,40.
    const qreal dpr = image.devicePixelRatio();
    const auto at = [&](int x, int y) {
        return image.pixel(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
    };
    const int radius = track.height() / 2;
    const int mid = track.top() + radius;
    // The track's own fill: above the middle, where neither knob reaches.
    const QRgb fill = at(track.left() + track.width() / 2, track.top() + 5);
    // The two samples lie one radius in from either end, at mid height. For a track at x 100, 40
    // wide and 20 high, they are at x 110 and 130.
    const QRgb left = at(track.left() + radius, mid);
    const QRgb right = at(track.right() + 1 - radius, mid);
    // The knob is where the colour departs more from the fill. Comparing the two sides, rather
    // than testing for a fixed colour, works in any theme; a tie reads as left.
    return colourDistance(right, fill) > colourDistance(left, fill);
}

// Compares the side where the knob is painted with the side that the checked state and the layout
// direction call for. A switch under a notice is passed over, because the grab shows the notice's
// pixels there.
std::vector<Finding> switchSideRules(const QImage& image, QWidget* window, const QWidget* layer) {
    std::vector<Finding> out;
    for (QWidget* w : widgetsOf(layer)) {
        auto* toggle = qobject_cast<PaintedSwitch*>(w);
        if (!toggle || toggle->window() != window || !shown(toggle) ||
            noticeOver(window, windowRect(toggle), toggle))
            continue;
        // A knob on its way is read once it has come to rest.
        const QList<QAbstractAnimation*> slides = toggle->findChildren<QAbstractAnimation*>();
        // Both tests are needed: a slide that has just started can still stand at exactly 0 or 1,
        // and a position in between may be held with no animation running.
        if ((toggle->thumbPosition() > 0 && toggle->thumbPosition() < 1) ||
            std::any_of(slides.begin(), slides.end(), [](const QAbstractAnimation* a) {
                return a->state() == QAbstractAnimation::Running;
            }))
            continue;
        const std::optional<bool> right = switchKnobAtRight(image, toggle);
        if (!right)
            continue;
        const bool rtl = toggle->layoutDirection() == Qt::RightToLeft;
        const bool on = toggle->isChecked();
        // On belongs at the right from left to right and at the left from right to left, so the
        // expected side is on != rtl. A switch that is on under right to left expects false; a
        // knob found at the right is then reported, as standing at the start side.
        if (*right != (on != rtl)) {
            const QWidget* row = toggle->parentWidget() ? toggle->parentWidget() : toggle;
            out.push_back({QStringLiteral("switch-side"),
                           describe(toggle) + QStringLiteral(" in ") + describe(row),
                           QStringLiteral("is %1 but paints its knob at its %2 side")
                               .arg(on ? QStringLiteral("on") : QStringLiteral("off"),
                                    *right != rtl ? QStringLiteral("end") : QStringLiteral("start"))});
        }
    }
    return out;
}

// Finds the keys whose English text is one of the closing words and returns the texts these keys
// have in the tag's language, each once. Results stay cached for the life of the process, even an
// empty one, so a language file changed later is not read again. The cache has no lock: call it
// from one thread.
QStringList closeTexts(const QString& sourceDir, const QString& tag) {
    static QHash<QString, QStringList> cache;
    const QString cacheKey = sourceDir + u'|' + tag;
    if (const auto it = cache.constFind(cacheKey); it != cache.constEnd())
        return *it;
    const auto read = [&](const QString& lang) {
        QFile file(sourceDir + QStringLiteral("/l10n/app_") + lang + QStringLiteral(".json"));
        // A file that cannot be opened reads as an empty object. Without the English file the
        // result is empty; without the language's own file the English texts stand in.
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    };
    // The whole text has to match, case included, after trimming: "Close" is taken, "Close all" is
    // not.
    static const QStringList words = {
        QStringLiteral("Close"),   QStringLiteral("Cancel"),  QStringLiteral("Done"),
        QStringLiteral("Back"),    QStringLiteral("OK"),      QStringLiteral("Got it"),
        QStringLiteral("Not now"), QStringLiteral("Dismiss"), QStringLiteral("Keep editing")};
    const QJsonObject english = read(QStringLiteral("en"));
    const QJsonObject own = read(tag);
    QStringList out;
    for (auto it = english.begin(); it != english.end(); ++it) {
        if (!it.value().isString() || !words.contains(it.value().toString().trimmed()))
            continue;
        // A key that the language lacks, or holds as something other than a string, falls back to
        // its English text, which is what the inner toString supplies.
        const QString text = own.value(it.key()).toString(it.value().toString()).trimmed();
        if (!out.contains(text))
            out << text;
    }
    cache.insert(cacheKey, out);
    return out;
}

// Wants a way out that can be pressed in each sheet and in each detail pane that is showing. A
// control qualifies by its object name, its button text or its accessible name, and has to be
// enabled and shown.
std::vector<Finding> visibleCloseRules(QWidget* window, const QWidget* layer, const QStringList& closeTexts) {
    // Searched anywhere in the object name, so "sheetCloseButton" matches. Object names are not
    // translated, which lets this test work in any language.
    static const QRegularExpression closeName(QStringLiteral("close|cancel|dismiss"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto closes = [&](const QWidget* w) {
        if (!isPressable(w) || !w->isEnabled() || !shown(w))
            return false;
        if (closeName.match(w->objectName()).hasMatch())
            return true;
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        // Qt marks a button's shortcut letter with an ampersand, so "&Close" has to lose it before
        // it can equal a listed text.
        const QString text = button ? button->text().remove(u'&').trimmed() : QString();
        return (!text.isEmpty() && closeTexts.contains(text)) ||
               closeTexts.contains(w->accessibleName().trimmed());
    };
    // Looks only at descendants: a surface that can itself be pressed does not count as its own
    // close control.
    const auto hasClose = [&](const QWidget* surface) {
        const QList<QWidget*> inside = surface->findChildren<QWidget*>();
        return std::any_of(inside.begin(), inside.end(), closes);
    };
    std::vector<Finding> out;
    for (QWidget* w : widgetsOf(layer)) {
        if (w->window() != window || !shown(w))
            continue;
        const bool sheet = w->objectName() == QLatin1String("appBottomSheet") ||
                           w->objectName() == QLatin1String("appDialogSheet");
        if (sheet && !hasClose(w)) {
            out.push_back({QStringLiteral("visible-close"), describe(w),
                           QStringLiteral("the sheet shows no close, cancel or done control")});
            continue;
        }
        // With the master alone there is no detail to close. Otherwise the search covers the whole
        // pane, since the close control may sit in the pane around the detail, while the finding
        // names the detail itself.
        const auto* split = qobject_cast<const MasterDetailLayout*>(w);
        if (!split || split->form() == MasterDetailLayout::Form::masterAlone || !split->detail() ||
            !shown(split->detail()) || !shown(split->detailPane()))
            continue;
        if (!hasClose(split->detailPane()))
            out.push_back({QStringLiteral("visible-close"), describe(split->detail()),
                           QStringLiteral("the detail pane shows no close, cancel or done control")});
    }
    return out;
}

// Reports controls of the layer that a floating button would cover, with scrolled content judged
// where the end of its scroll leaves it. Content that merely passes under the button on its way is
// not reported.
std::vector<Finding> fabOverlapRules(QWidget* window, const QWidget* layer) {
    std::vector<Finding> out;
    // Anything larger than a quarter of the window is taken as a page surface and not as a target.
    // In a window of 400 by 800 the limit is 80000 pixels, so a tappable area of 400 by 250 is
    // passed over.
    const int pageArea = window->width() * window->height() / 4;
    for (ActionsFab* fab : window->findChildren<ActionsFab*>()) {
        if (!shown(fab))
            continue;
        // The button is treated as the circle that fits its box, so a control that only touches a
        // corner of the box is free. The centre is taken as a QRectF because QRect rounds it to
        // whole pixels.
        const QRect box = windowRect(fab);
        const QPointF centre = QRectF(box).center();
        const qreal radius = std::min(box.width(), box.height()) / 2.0;
        for (QWidget* w : widgetsOf(layer)) {
            // Scrolled content counts wherever its scroll stands.
            if (w == fab || fab->isAncestorOf(w) || w->isAncestorOf(fab) || w->window() != window ||
                !w->isVisible() || faded(w))
                continue;
            // A list's rows scroll out from under it (the overlap rule reads
            // lists); a bare container is no control.
            if (qobject_cast<QAbstractItemView*>(w) ||
                (qobject_cast<QAbstractScrollArea*>(w) && !isTextField(w)))
                continue;
            const bool control =
                isPressable(w) || isTextField(w) || (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
            // A widget with a focus proxy hands its focus on and is not judged here, and a
            // notice's own buttons are not part of the page.
            if (!control || w->focusProxy() || insideNotice(w))
                continue;
            // A canvas that paints its entries (an agenda) is read entry by
            // entry, as the accessibility tree places them.
            std::vector<std::pair<QString, QRect>> parts;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            // A first accessible child without an object behind it has no widget, so it must be
            // painted by w itself. Where the first child is a widget, w is judged by its own box,
            // and the child gets its own turn in the outer loop if it is in the layer.
            if (iface && iface->childCount() > 0 && iface->child(0) && !iface->child(0)->object()) {
                for (int i = 0; i < iface->childCount(); ++i) {
                    QAccessibleInterface* entry = iface->child(i);
                    if (!entry || entry->object())
                        continue;
                    // The accessibility tree gives screen coordinates; the other boxes here are in
                    // the window's.
                    const QRect global = entry->rect();
                    parts.emplace_back(describe(w) + QStringLiteral(" entry ") +
                                           quotedText(entry->text(QAccessible::Name)),
                                       QRect(window->mapFromGlobal(global.topLeft()), global.size()));
                }
            } else {
                parts.emplace_back(describe(w), windowRect(w));
            }
            // Taken by copy on purpose: at is overwritten below with the position that was found
            // covered, and the message prints that one.
            for (auto [name, at] : parts) {
                if (at.width() * at.height() > pageArea)
                    continue;
                // Where the end of its scroll leaves it (the furthest a user can
                // take it), and a field also where it stands now.
                const QRect now = at & visibleRect(w);
                // Moves the box up by the scroll distance still left: with a maximum of 600 and a
                // value of 200, a row at y 900 ends at y 500. The result is clipped to the
                // viewport, and stays empty where no scroll area holds w, so outside one only a
                // text field can be reported.
                QRect atEnd;
                if (const QAbstractScrollArea* area = scrollAreaOf(w)) {
                    const QScrollBar* bar = area->verticalScrollBar();
                    atEnd =
                        at.translated(0, -(bar->maximum() - bar->value())) & visibleRect(area->viewport());
                }
                // A field is typed in where it stands; rows and entries scroll
                // from under the button, as a list's do.
                if (isTextField(w) && !now.isEmpty() && underCircle(now, centre, radius))
                    at = now;
                else if (!atEnd.isEmpty() && underCircle(atEnd, centre, radius))
                    at = atEnd;
                else
                    continue;
                out.push_back({QStringLiteral("fab-overlap"), name,
                               QStringLiteral("lies under %1 at %2,%3 %4x%5")
                                   .arg(describe(fab))
                                   .arg(at.x())
                                   .arg(at.y())
                                   .arg(at.width())
                                   .arg(at.height())});
            }
        }
    }
    return out;
}

// A badge has to show its whole label, so two kinds of loss are looked for: text it shortened
// itself, and a box its container cuts. A badge gets one finding at most.
std::vector<Finding> badgeWidthRules(QWidget* window, const QWidget* layer) {
    std::vector<Finding> out;
    for (QWidget* w : widgetsOf(layer)) {
        auto* badge = qobject_cast<AppStatusBadge*>(w);
        if (!badge || badge->window() != window || !shown(badge))
            continue;
        const QString label = badge->accessibleName().trimmed();
        QString painted;
        // The text may be painted in several runs, so they are joined before the search for an
        // ellipsis.
        for (const PaintedRun& run : paintedRuns(badge))
            painted += run.text;
        const QChar ellipsis(0x2026);
        // An ellipsis that is part of the label is no sign of shortening, so it counts only when
        // the accessible name has none.
        if (painted.contains(ellipsis) && !label.contains(ellipsis)) {
            out.push_back({QStringLiteral("badge-width"), describe(badge),
                           QStringLiteral("paints %1 of %2 in %3 px")
                               .arg(quotedText(painted), quotedText(label))
                               .arg(badge->width())});
            continue;
        }
        const QRect seen = visibleRect(badge);
        // One pixel of slack for rounding: a badge of 60 px passes with 59 visible and is reported
        // with 58. Only the width is compared, so a badge scrolled half out at the top or bottom
        // passes.
        if (seen.width() + 1 < badge->width())
            out.push_back({QStringLiteral("badge-width"), describe(badge),
                           QStringLiteral("shows %1 of its %2 px, cut by its container")
                               .arg(seen.width())
                               .arg(badge->width())});
    }
    return out;
}

// Gathers first what a notice must not cover, then holds each visible notice against it. Bars,
// rails and banners count with their whole area, but page headers only with their pressable
// controls and text fields, so a notice may lie over a header's empty part.
std::vector<Finding> toastRules(QWidget* window) {
    // What the window's chrome and the page headers hold.
    std::vector<std::pair<QString, QRect>> chrome;
    const auto add = [&](const QWidget* w) {
        if (shown(w))
            chrome.emplace_back(describe(w), visibleRect(w));
    };
    for (const DesktopTitleBar* bar : window->findChildren<DesktopTitleBar*>())
        add(bar);
    for (const GlassNavigationRail* rail : window->findChildren<GlassNavigationRail*>())
        add(rail);
    for (const QWidget* banner : window->findChildren<QWidget*>(QStringLiteral("scaffold.profileBanner")))
        add(banner);
    const auto addControls = [&](const QWidget* header) {
        if (!shown(header))
            return;
        for (const QWidget* w : header->findChildren<QWidget*>()) {
            if (isPressable(w) || isTextField(w))
                add(w);
        }
    };
    // dynamic_cast asks for the C++ type, so it needs no meta-object of the page's own, which
    // findChildren by type relies on.
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (const auto* page = dynamic_cast<const GlassHeaderPage*>(w))
            addControls(page->header());
    }
    for (const AppPageHeader* header : window->findChildren<AppPageHeader*>())
        addControls(header);

    std::vector<Finding> out;
    QList<QWidget*> notices = AppNotificationOverlay::toasts();
    if (QWidget* bar = AppNotificationOverlay::currentBar())
        notices << bar;
    for (QWidget* toast : notices) {
        if (toast->window() != window || !toast->isVisible())
            continue;
        // A notice still sliding in may reach past the window's edge; only the part inside can
        // cover anything.
        const QRect at = windowRect(toast) & window->rect();
        const QWidget* message = toast->findChild<QWidget*>(QStringLiteral("appNotificationMessage"));
        for (const auto& [name, rect] : chrome) {
            const QRect both = at & rect;
            // An overlap has to exceed 2 px both ways: a strip 300 wide and 2 high is let through,
            // one 3 high is reported.
            if (both.width() > 2 && both.height() > 2)
                out.push_back({QStringLiteral("toast-over-chrome"), name,
                               QStringLiteral("a notice (%1) covers it by %2x%3")
                                   .arg(describe(message ? message : toast))
                                   .arg(both.width())
                                   .arg(both.height())});
        }
    }
    return out;
}

// Accepts any widget inside such a dialog, as it looks at the window that holds it; null gives
// false. inherits compares class names up the chain, so subclasses match and the dialogs' headers
// are not needed here.
bool isPlatformWindow(const QWidget* w) {
    if (!w)
        return false;
    const QWidget* window = w->window();
    for (const char* kind : {"QFileDialog", "QColorDialog", "QFontDialog", "QPrintDialog", "QPageSetupDialog",
                             "QPrintPreviewDialog"}) {
        if (window->inherits(kind))
            return true;
    }
    return false;
}

// Expects the keyboard on the layer's first text field after opening. A layer without a text field
// yields nothing, even when startsOnBody is set.
std::vector<Finding> firstFieldRules(const QWidget* layer, const QWidget* focused, bool startsOnBody) {
    QWidget* first = firstTextField(layer);
    if (!first)
        return {};
    // A field of the pane beside a list is the shown item's, not where the
    // page starts: the keyboard stays with the list.
    for (const QWidget* up = first->parentWidget(); up && up != layer; up = up->parentWidget()) {
        // Only the side by side form is exempt. In another form a field in the detail pane is
        // judged like any other.
        const auto* panes = qobject_cast<const MasterDetailLayout*>(up);
        if (panes && panes->form() == MasterDetailLayout::Form::sideBySide && panes->detailPane() &&
            panes->detailPane()->isAncestorOf(first))
            return {};
    }
    if (startsOnBody) {
        // The body is told from the controls by its focus policy: it holds the focus but is no Tab
        // stop.
        const bool onBody = focused && inLayer(focused, layer) && !(focused->focusPolicy() & Qt::TabFocus);
        if (onBody)
            return {};
        return {{QStringLiteral("start-on-body"), describe(focused),
                 QStringLiteral("has the keyboard as %1 opens; it starts on its body").arg(describe(layer))}};
    }
    // A field made of several widgets may pass the focus to an editor inside it, which counts as
    // the field having it.
    if (focused == first || (focused && first->isAncestorOf(focused)))
        return {};
    return {{QStringLiteral("first-field"), describe(first),
             QStringLiteral("has no focus on opening; it is on ") + describe(focused)}};
}

// Reports the first stop of a finished Tab walk that lies outside the open surface but in the same
// window. Stops in another window are ignored, and so are those destroyed since the walk, whose
// pointers have turned null.
std::vector<Finding> surfaceTabRules(const QWidget* surface, const TabWalk& walk) {
    if (!surface)
        return {};
    for (const QPointer<QWidget>& stop : walk.stops) {
        if (stop && stop->window() == surface->window() && stop != surface && !surface->isAncestorOf(stop))
            return {{QStringLiteral("tab-leaves"), describe(surface),
                     QStringLiteral("open, the Tab key leaves it for %1 under it").arg(describe(stop))}};
    }
    return {};
}

} // namespace velquin::testing

namespace velquin::testing {

// Applies only to a visible surface that is a window of its own. Both boxes are frame geometry, so
// they include the title bar and borders and share the screen's coordinates; touching the edge
// from inside is allowed.
std::vector<Finding> surfaceInsideRules(const QWidget* window, const QWidget* surface) {
    if (!surface->isWindow() || surface == window || !surface->isVisible())
        return {};
    const QRect frame = window->frameGeometry();
    const QRect at = surface->frameGeometry();
    // One larger than the window stands inside the screen instead.
    const QScreen* screen = window->screen();
    // Exceeding the window in one dimension is enough to switch to the screen: a surface of 900 by
    // 500 over a window of 800 by 600 is held against the screen. When no screen is known the
    // window's frame stays the measure.
    const bool fitsWindow = at.width() <= frame.width() && at.height() <= frame.height();
    const QRect room = fitsWindow || !screen ? frame : screen->geometry();
    if (room.contains(at))
        return {};
    return {{QStringLiteral("outside"), describe(surface),
             QStringLiteral("opens at %1,%2 %3x%4, past the %5 at %6,%7 %8x%9")
                 .arg(at.x())
                 .arg(at.y())
                 .arg(at.width())
                 .arg(at.height())
                 .arg(room == frame ? QStringLiteral("window") : QStringLiteral("screen"))
                 .arg(room.x())
                 .arg(room.y())
                 .arg(room.width())
                 .arg(room.height())}};
}

// Paints the surface onto black and looks at its four corner pixels: one that stays black, and
// that no mask cuts away, was left to transparency. Only visible windows with a translucent
// background are judged.
std::vector<Finding> blackCornerRules(QWidget* surface) {
    if (!surface->isWindow() || !surface->isVisible() ||
        !surface->testAttribute(Qt::WA_TranslucentBackground))
        return {};
    // Without a compositor the window system shows what the surface leaves
    // transparent as black, outside its mask.
    QImage shown(surface->size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    // Leaving out DrawWindowBackground keeps Qt from filling the image first, so places the
    // surface does not paint keep the black put there above.
    surface->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRegion mask = surface->mask();
    const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
    // When even the middle is close to black, a black corner cannot be told from the surface's own
    // colour, so nothing is judged. The limit is a sum over the channels: 8,8,7 is black, 8,8,8 is
    // not.
    if (colourDistance(middle, qRgb(0, 0, 0)) < 24)
        return {};
    QStringList black;
    const int right = shown.width() - 1;
    const int bottom = shown.height() - 1;
    const std::pair<QPoint, const char*> corners[] = {{{0, 0}, "top left"},
                                                      {{right, 0}, "top right"},
                                                      {{0, bottom}, "bottom left"},
                                                      {{right, bottom}, "bottom right"}};
    for (const auto& [at, name] : corners) {
        // An empty region means that no mask is set and all corners show. With a mask, a corner
        // outside it is never displayed.
        if (!mask.isEmpty() && !mask.contains(at))
            continue;
        if (colourDistance(shown.pixel(at), qRgb(0, 0, 0)) < 24)
            black << QString::fromLatin1(name);
    }
    if (black.isEmpty())
        return {};
    return {
        {QStringLiteral("black-corners"), describe(surface),
         QStringLiteral("relies on transparency, unmasked: its %1 corners show black without a compositor")
             .arg(black.join(QStringLiteral(", ")))}};
}

// Checks that no notice covers what is likely to be pressed next, or raisedBy, the control given
// as its cause, which may be null. Unlike toastRules it reads only the toasts, not the current
// bar.
std::vector<Finding> toastOverControlRules(QWidget* window, const QWidget* raisedBy) {
    std::vector<std::pair<QString, QRect>> controls;
    const auto add = [&](const QWidget* w) {
        // Disabled controls are left out, since covering them blocks no press, and so is a control
        // in another window, whose coordinates would not compare.
        if (w && w->window() == window && shown(w) && w->isEnabled())
            controls.emplace_back(describe(w), visibleRect(w));
    };
    // What the user presses next: the floating buttons and the enabled
    // main actions (filled buttons), a notice's own aside; judged here on
    // their own, not by what the overlay takes them for.
    const auto pressedNext = [](const QWidget* w) {
        return qobject_cast<const ActionsFab*>(w) || qobject_cast<const ExtendedFab*>(w) ||
               (qobject_cast<const QAbstractButton*>(w) &&
                w->property("variant").toString() == QLatin1String("filled"));
    };
    // One list serves both to set aside the notices' own buttons and to judge overlaps, so the two
    // steps agree on which notices exist.
    const QList<QWidget*> toasts = AppNotificationOverlay::toasts();
    const auto inNotice = [&](const QWidget* w) {
        return std::any_of(toasts.begin(), toasts.end(),
                           [w](const QWidget* t) { return t->isAncestorOf(w); });
    };
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (pressedNext(w) && !inNotice(w))
            add(w);
    }
    // A floating button or filled button was already considered in the loop above; adding it again
    // would report the same overlap twice.
    if (raisedBy && !pressedNext(raisedBy))
        add(raisedBy);
    std::vector<Finding> out;
    for (QWidget* toast : toasts) {
        if (toast->window() != window || !toast->isVisible())
            continue;
        const QRect at = windowRect(toast) & window->rect();
        // The message text tells the reader which notice it was; a notice without that child is
        // described by itself.
        const QWidget* message = toast->findChild<QWidget*>(QStringLiteral("appNotificationMessage"));
        for (const auto& [name, rect] : controls) {
            const QRect both = at & rect;
            if (both.width() > 2 && both.height() > 2)
                out.push_back({QStringLiteral("toast-over-control"), name,
                               QStringLiteral("a notice (%1) covers it by %2x%3")
                                   .arg(describe(message ? message : toast))
                                   .arg(both.width())
                                   .arg(both.height())});
        }
    }
    return out;
}

} // namespace velquin::testing
