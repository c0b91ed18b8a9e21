#pragma once

// The window's own title bar outside compact windows: 42 high over the page
// background; the whole bar moves the window (a double-click maximises or
// restores it); at the start the sidebar and Back buttons, at the end the
// painted caption buttons (minimise, maximise or restore, close). The
// window is frameless; WindowEdgeResizer gives its edges back the resize.

#include "core/widgets/interactive_surface.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVariantAnimation;

namespace velquin {

// What the title bar asks of its window.
class TitleBarWindow {
public:
    virtual ~TitleBarWindow() = default;
    virtual bool isMaximized() const = 0;
    virtual bool isMinimized() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void close() = 0;
    // Hands the pointer to the window manager to move the window.
    virtual void startMove() = 0;
};

// The top-level window of the widget, through the platform's window.
std::unique_ptr<TitleBarWindow> titleBarWindowOf(QWidget* widget);

// A 36 by 36 button with a 30 by 30 rounded hover fill (animated with the
// motion tokens) and a 22 icon; one accessible button, no tooltip.
class TitleBarButton : public InteractiveSurface {
    Q_OBJECT
public:
    static constexpr int kMotionMs = 150;
    TitleBarButton(char16_t glyph, QString label, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    void setGlyph(char16_t glyph);
    char16_t glyph() const { return glyph_; }
    // The glyph drawn instead in right-to-left text (a direction mark).
    void setMirroredGlyph(char16_t glyph);
    // The glyph drawn at the current direction.
    char16_t shownGlyph() const;
    // The hover fill's opacity, 0..1.
    qreal hoverLevel() const { return hover_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateHover(qreal to);
    char16_t glyph_;
    char16_t mirrored_ = 0;
    qreal hover_ = 0;
    QVariantAnimation* animation_;
};

// A caption button: full bar height, 46 wide, drawn for the theme's
// brightness. Like the system's caption buttons it takes presses (and the
// screen reader's action) but no keyboard focus.
class CaptionButton : public InteractiveSurface {
    Q_OBJECT
public:
    static constexpr int kWidth = 46;
    CaptionButton(char16_t glyph, bool destructive, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    void setGlyph(char16_t glyph);
    char16_t glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    char16_t glyph_;
    bool destructive_;
};

struct DesktopTitleBarActions {
    std::function<void()> onToggleSidebar;
    std::function<void()> onBack;
};

class DesktopTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 42;

    // Without a window, the bar acts on the top-level window it stands in.
    explicit DesktopTitleBar(DesktopTitleBarActions actions, std::unique_ptr<TitleBarWindow> window = {},
                             QWidget* parent = nullptr);
    ~DesktopTitleBar() override;

    // Whether the title bar shows for the context's window (not compact).
    static bool shouldShow(const QWidget* context);

    // The sidebar button's label follows the remembered flag.
    void setSidebarCollapsed(bool collapsed);
    bool isMaximized() const { return maximized_; }
    // The window's state changed by other means (the system's maximise).
    void onWindowMaximized();
    void onWindowUnmaximized();
    void onWindowRestored();

    TitleBarButton* sidebarButton() const { return sidebar_; }
    TitleBarButton* backButton() const { return back_; }
    CaptionButton* minimizeButton() const { return minimize_; }
    CaptionButton* maximizeButton() const { return maximize_; }
    CaptionButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TitleBarWindow& ops();
    void readMaximized();
    void setMaximized(bool maximized);
    void toggleMaximized();
    void retranslate();
    void watchWindow();

    DesktopTitleBarActions actions_;
    std::unique_ptr<TitleBarWindow> window_;
    bool ownWindow_ = false;
    QPointer<QWidget> watched_;
    bool maximized_ = false;
    bool collapsed_ = false;
    TitleBarButton* sidebar_ = nullptr;
    TitleBarButton* back_ = nullptr;
    CaptionButton* minimize_ = nullptr;
    CaptionButton* maximize_ = nullptr;
    CaptionButton* close_ = nullptr;
};

// Resizing a frameless window from its edges: near an edge the pointer shows
// the resize cursor and a press hands the resize to the window manager.
class WindowEdgeResizer : public QObject {
public:
    static constexpr int kGrip = 6;
    explicit WindowEdgeResizer(QWidget* window);
    ~WindowEdgeResizer() override;
    // The edges within the grip of a point in window coordinates.
    static Qt::Edges edgesAt(const QSize& window, const QPoint& at, int grip = kGrip);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool cursorSet_ = false;
};

} // namespace velquin
