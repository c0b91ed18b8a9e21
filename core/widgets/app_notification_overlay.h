#pragma once

#include "core/theme/design_tokens.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace velquin {

struct AppNotificationFlags {
    bool isError = false;
    bool isSuccess = false;
    // The compact bar at the bottom of the window whatever its width.
    bool atBottom = false;
};

// The one way to show transient feedback: a message that lives 4 s. In a
// compact window (narrower than 600) it is a bar at the bottom above the
// navigation island, one at a time, the next waiting its turn; otherwise a
// frosted toast near the top-right corner, stacked 80 apart below the ones
// still shown, sliding in from the right and out again, the stack closing
// its gaps as toasts leave. Screen readers hear each message as an alert.
class AppNotificationOverlay {
public:
    static constexpr qint64 kLifeMs = ToastTokens::kLifeMs;
    static constexpr int kCompactWidth = 600;
    static constexpr int kToastWidth = ToastTokens::kWidth;
    static constexpr int kToastStep = ToastTokens::kStep;
    static constexpr int kToastMargin = ToastTokens::kMargin;

    // Never fails: without a context nothing is shown. Error styling wins over success.
    static void show(QWidget* context, const QString& message, AppNotificationFlags flags = {});
    static void showValidationError(QWidget* context, const QString& message) {
        show(context, message, {.isError = true});
    }

    // Makes host the overlay its descendants' notices stand in (the
    // router's view), so that a sheet or menu it opens later stands over
    // them, as a notice shown later stands over that. Without one, a notice
    // stands in its window.
    static void setOverlayHost(QWidget* host);
    // Raises the notices standing in host above its other children: a page
    // it shows after them does not cover them.
    static void raiseNotices(QWidget* host);

    // A page header showed, left or changed its height (or a control kept
    // clear changed): the toasts take their places again once the layouts
    // have run.
    static void headersChanged();

    // What a message never stands over, besides the control that raised
    // it: a floating button, or an enabled filled button (a page's or a
    // sheet's main action), which the user is likely to press next.
    static bool keptClearOfNotices(const QWidget* w);

    // The toasts shown now and not leaving, oldest first.
    static QList<QWidget*> toasts();
    // The bar shown now in a compact window, if any, and the messages queued behind it.
    static QWidget* currentBar();
    static int queuedBars();
};

} // namespace velquin
