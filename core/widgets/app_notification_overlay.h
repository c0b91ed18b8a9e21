#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace velquin {

struct AppNotificationFlags {
    bool isError = false;
    bool isSuccess = false;
};

// The one way to show transient feedback: a message that lives 4 s. In a compact
// window (narrower than 600) it is a bar at the bottom, one at a time; otherwise a
// toast near the top-right corner, stacked below the ones still shown.
class AppNotificationOverlay {
public:
    static constexpr qint64 kLifeMs = 4000;
    static constexpr int kCompactWidth = 600;
    static constexpr int kToastWidth = 380;
    static constexpr int kToastStep = 80;
    static constexpr int kToastMargin = 16;

    // Never fails: without a context nothing is shown. Error styling wins over success.
    static void show(QWidget* context, const QString& message, AppNotificationFlags flags = {});
    static void showValidationError(QWidget* context, const QString& message) {
        show(context, message, {.isError = true});
    }

    // The toasts alive now, oldest first.
    static QList<QWidget*> toasts();
    // The bar shown now in a compact window, if any, and the messages queued behind it.
    static QWidget* currentBar();
    static int queuedBars();
};

} // namespace velquin
