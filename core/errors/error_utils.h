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

// The service's own HTTP 401: the session layer refreshes (or ends) the session
// for it, so a screen waits for that instead of showing a failure. A 401 of
// another origin (a redirect's target) is not one: it is the call's failure.
bool isSessionUnauthorized(std::exception_ptr error);

// The one way a screen reports a failed operation: an error notification with one
// sentence. Silent for the service's own HTTP 401 (isSessionUnauthorized), which
// the session layer handles, and for a screen that is gone.
void showApiErrorNotification(QWidget* context, std::exception_ptr error,
                              ApiErrorNotificationOptions options = {});

// "Couldn’t open the link. Try again." when a link or the system browser cannot be opened.
void showLinkFailureNotification(QWidget* context);

} // namespace velquin
