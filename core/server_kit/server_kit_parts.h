#pragma once

// Pieces the server-backed kit elements share: the busy ring, the compact
// text button, the signed-out test, the foreground watch and the providers
// through which they reach the browser.

#include "core/auth/browser_opener.h"
#include "core/providers/provider_container.h"

#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace velquin {

// Glyphs of the icon font that only these elements draw.
namespace server_kit_glyphs {
inline constexpr char16_t informationOutline = 0xF2FD; // details of an estimate
inline constexpr char16_t openInApp = 0xF3CB;          // opens an item inside the app
} // namespace server_kit_glyphs

// A circular progress mark in textSecondary; it turns unless the window
// asks for reduced motion.
class KitRing : public QWidget {
public:
    KitRing(int size, qreal stroke, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    qreal stroke_;
    int angle_ = 0;
    int timer_ = 0;
};

// A flat text button in the label-large style.
QPushButton* kitTextButton(const QString& text, QWidget* parent);

// The button of a check: the label, or while checking no text, disabled,
// with a ring inside; a press calls onPress.
QPushButton* kitCheckButton(const QString& label, bool checking, QWidget* parent,
                            std::function<void()> onPress);

// A check's column, told when the session ends and rebuilt now and again in
// the language of the window it joins or changes to.
void frameKitCheck(QWidget* check, std::function<void(std::optional<bool>)> onSession,
                   std::function<void()> rebuild);

// True only when the session is known to be signed out.
bool sessionSignedOut();

// Calls onLeave(owner) whenever the application leaves the foreground
// (inactive, hidden or suspended); the connection goes with owner.
void watchForegroundLoss(QObject* owner, std::function<void()> onLeave);

// The status of an HTTP failure in error, 0 for any other failure.
int httpStatusOf(std::exception_ptr error);

// Opens a location in the system browser (integration sign-in). Every
// location passes isAllowedBrowserUrl first.
extern const Provider<BrowserOpener> kitBrowserOpenerProvider;

// Opens a web page that a tool cited; answers whether it opened.
using WebSourceLauncher = std::function<QCoro::Task<bool>(QUrl)>;
extern const Provider<WebSourceLauncher> webSearchSourceLauncherProvider;

// Opens url through the browser opener of the app's container (or the
// system's without one), only when it is https or http on loopback.
bool openKitUrl(const QUrl& url);

} // namespace velquin
