/*
 * Finds out whether translucent pop-ups will blend on the running platform and prepares a pop-up
 * for either answer. translucentPopupsBlend() prefers an answer set by override, else it takes the
 * platform's name, asks the X server on xcb alone, and passes both to
 * platformBlendsTranslucentWindows(), which has no state of its own. The shaping functions get the
 * answer as a parameter: give both the same value for one pop-up, or its background and its mask
 * disagree.
 */
#include "core/widgets/popup_translucency.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#if __has_include(<xcb/xcb.h>)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define VELQUIN_KIT_ASKS_XCB QT_CONFIG(xcb)
#else
#define VELQUIN_KIT_ASKS_XCB 0
#endif

#include <cstdlib>
#include <cstring>

namespace velquin {

namespace {

#if VELQUIN_KIT_ASKS_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool x11CompositorRuns() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    const char* name = "_NET_WM_CM_S0";
    // The 1 means "only if it exists": a name nobody has interned comes back as XCB_ATOM_NONE
    // instead of being created. Replies are malloc'd by xcb, so each path out frees them.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        std::free(atom);
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    // A failed request leaves owner null and counts as no compositor, which leads to the opaque
    // pop-up.
    const bool runs = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return runs;
}
#endif

std::optional<bool>& givenAnswer() {
    static std::optional<bool> answer;
    return answer;
}

} // namespace

bool platformBlendsTranslucentWindows(const QString& platformName, bool compositorRuns) {
    if (platformName == QLatin1String("xcb")) {
        return compositorRuns;
    }
    // Composited by the system (and the test platforms, which keep every
    // pixel's alpha); a frame buffer or a VNC server blends nothing.
    return platformName.startsWith(QLatin1String("wayland")) || platformName == QLatin1String("windows") ||
           platformName == QLatin1String("cocoa") || platformName == QLatin1String("offscreen") ||
           platformName == QLatin1String("minimal");
}

bool translucentPopupsBlend() {
    // Tests whether an answer is there, not what it is: a given false is returned too.
    if (givenAnswer()) {
        return *givenAnswer();
    }
    const QString platform = QGuiApplication::platformName();
    bool runs = false;
#if VELQUIN_KIT_ASKS_XCB
    if (platform == QLatin1String("xcb")) {
        runs = x11CompositorRuns();
    }
#endif
    return platformBlendsTranslucentWindows(platform, runs);
}

void overrideTranslucentPopupsBlend(std::optional<bool> answer) {
    givenAnswer() = answer;
}

void shapeTranslucentPopup(QWidget* popup, bool blends) {
    // Opaque otherwise: the window's background fills it, the mask cuts it.
    popup->setAttribute(Qt::WA_TranslucentBackground, blends);
}

void cutPopupToShape(QWidget* popup, const QPainterPath& shape, bool blends) {
    if (blends) {
        // Drops a mask left from an earlier opaque cut.
        popup->clearMask();
        return;
    }
    // The polygon has whole-pixel points and a region has no partial pixels, so this edge is not
    // smoothed.
    popup->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace velquin
