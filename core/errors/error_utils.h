#pragma once

#include <QString>

#include <exception>
#include <optional>

class QWidget;

namespace velquin {

struct ApiErrorNotificationOptions {
    // Shown in place of any sentence the error would give.
    std::optional<QString> fallbackMessage;
    // What failed ("Couldn’t delete your account"); the error's sentence follows it.
    std::optional<QString> prefix;
    // The compact bottom bar whatever the window's width.
    bool atBottom = false;
};

// The one way a screen reports a failed operation: an error notification with one
// sentence. Silent for HTTP 401, which the session layer handles, and for a screen
// that is gone.
void showApiErrorNotification(QWidget* context, std::exception_ptr error,
                              ApiErrorNotificationOptions options = {});

// "Couldn’t open the link. Try again." when a link or the system browser cannot be opened.
void showLinkFailureNotification(QWidget* context);

} // namespace velquin
