#include "host/host_window.h"

#include "host/window_placement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#if VELQUIN_HOST_HAS_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <cstring>

namespace velquin::host {

namespace {

#if VELQUIN_HOST_HAS_XCB
// Window managers that draw their own frames pick the dark or light variant
// of their theme from this property.
void setGtkThemeVariant(QWidget* window, TitleBarTheme theme) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window->windowHandle()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const char* propertyName = "_GTK_THEME_VARIANT";
    const char* typeName = "UTF8_STRING";
    auto propertyCookie = xcb_intern_atom(connection, 0, std::strlen(propertyName), propertyName);
    auto typeCookie = xcb_intern_atom(connection, 0, std::strlen(typeName), typeName);
    xcb_intern_atom_reply_t* property = xcb_intern_atom_reply(connection, propertyCookie, nullptr);
    xcb_intern_atom_reply_t* type = xcb_intern_atom_reply(connection, typeCookie, nullptr);
    if (property && type) {
        const char* value = titleBarThemeName(theme);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                            property->atom, type->atom, 8, static_cast<uint32_t>(std::strlen(value)), value);
        xcb_flush(connection);
    }
    std::free(property);
    std::free(type);
}
#endif

} // namespace

HostWindow::HostWindow(QWidget* parent) : QMainWindow(parent) {}

void HostWindow::place() {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    // Inside the screen's work area: a 1280-wide screen shows the whole window.
    DeviceRect rect{kWindowX, kWindowY, kWindowWidth, kWindowHeight};
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        rect = fitInto(rect, DeviceRect{area.x(), area.y(), area.width(), area.height()});
    }
    setGeometry(rect.x, rect.y, rect.width, rect.height);
}

void HostWindow::setRootView(QWidget* root) {
    root_ = root;
    firstFrameDrawn_ = false;
    root_->installEventFilter(this);
    setCentralWidget(root_);
    requestFrame();
}

void HostWindow::requestFrame() {
    // A hidden window is never painted by the system, so the root is drawn
    // off-screen; the paint it sends to the root is what shows the window.
    // One pixel of it tells that the root draws (laid out and polished); the
    // whole frame is then painted once, on screen.
    QTimer::singleShot(0, this, [this] {
        if (firstFrameDrawn_ || !root_) {
            return;
        }
        centralWidget()->resize(size());
        QImage frame(1, 1, QImage::Format_ARGB32_Premultiplied);
        root_->render(&frame, QPoint(), QRegion(0, 0, 1, 1));
    });
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_ && event->type() == QEvent::Paint && !firstFrameDrawn_) {
        firstFrameDrawn_ = true;
        // Shown once the paint has finished, not from inside it.
        QTimer::singleShot(0, this, [this] { onFirstFrame(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void HostWindow::onFirstFrame() {
    root_->removeEventFilter(this);
    showNormal();
    activateWindow();
    if (firstFrameHandler_) {
        firstFrameHandler_();
    }
}

bool HostWindow::event(QEvent* event) {
    if (eventHook_ && eventHook_(event)) {
        if (event->type() == QEvent::Close) {
            event->ignore();
        }
        return true;
    }
    switch (event->type()) {
    case QEvent::ApplicationFontChange:
    case QEvent::FontChange:
        if (fontsChanged_) {
            fontsChanged_();
        }
        break;
    case QEvent::WinIdChange:
        if (titleBarTheme_ != TitleBarTheme::Unchanged) {
            applyTitleBarTheme(titleBarTheme_);
        }
        break;
    default:
        break;
    }
    // An unclaimed close hides the window (QApplication's quit on the last
    // window is off): the process goes on until the module ends it.
    return QMainWindow::event(event);
}

void HostWindow::bringToFront() {
    if (isMinimized() || isMaximized() || isFullScreen() || !isVisible()) {
        showNormal();
    }
    raise();
    activateWindow();
}

void HostWindow::applyTitleBarTheme(TitleBarTheme theme) {
    if (theme == TitleBarTheme::Unchanged) {
        return;
    }
    titleBarTheme_ = theme;
#if VELQUIN_HOST_HAS_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb") && testAttribute(Qt::WA_WState_Created)) {
        setGtkThemeVariant(this, theme);
    }
#endif
}

} // namespace velquin::host
