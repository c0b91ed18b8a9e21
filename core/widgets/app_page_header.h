#pragma once

// The app bar of every page that is not a top destination, and the back
// button it shows. Outside compact windows the desktop title bar shows its
// own back button; both step back then, so that there is only one.

#include "core/widgets/interactive_surface.h"

#include <QFrame>
#include <QPointer>
#include <QVariant>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace velquin {

class ElidedLabel;
class KitGlyph;

// One entry of a header's overflow menu; disabled without onPressed.
struct AppHeaderAction {
    QString label;
    char16_t icon = 0;
    std::function<void()> onPressed;
    bool isDestructive = false;
};

// Whether the desktop title bar is shown (the window is not compact).
bool desktopTitleBarShown(const QWidget* context);

struct AppBackButtonParams {
    // The result handed to the page that is closed.
    QVariant result;
    // Where to go when there is nothing to close.
    std::optional<QString> fallbackLocation;
    // Replaces the default behaviour.
    std::function<void()> onPressed;
    // Shows nothing while the desktop title bar shows its own.
    bool deferToTitleBar = true;
    bool enabled = true;
    // The platform back arrow when absent.
    std::optional<char16_t> icon;
    // The catalogue's back text when absent.
    std::optional<QString> tooltip;
};

class AppBackButton : public InteractiveSurface {
    Q_OBJECT
public:
    // Goes back from the context: closes the current page with the result,
    // else goes to the fallback or to the current location's parent. The
    // navigation layer installs it; without one, pressing does nothing.
    using BackHandler = std::function<void(QWidget* context, const std::optional<QString>& fallbackLocation,
                                           const QVariant& result)>;
    static void setDefaultBackHandler(BackHandler handler);

    explicit AppBackButton(AppBackButtonParams params = {}, QWidget* parent = nullptr);

    const AppBackButtonParams& params() const { return params_; }
    // True while it is an empty box because the title bar shows a back button.
    bool isDeferred() const { return deferred_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;

private:
    void press();
    void refresh();

    AppBackButtonParams params_;
    KitGlyph* glyph_;
    bool deferred_ = false;
};

struct AppPageHeaderParams {
    // The title; a plain text is shown in titleLarge, shortened to fit.
    QString titleText;
    QWidget* title = nullptr;
    // Replaces the default back button.
    QWidget* leading = nullptr;
    QList<QWidget*> actions;
    QList<AppHeaderAction> overflowActions;
    // A part under the toolbar (tabs, for example).
    QWidget* bottom = nullptr;
    bool showBack = true;
    bool localBack = false;
    bool primary = true;
    bool glass = true;
};

class AppPageHeader : public QWidget {
    Q_OBJECT
public:
    explicit AppPageHeader(AppPageHeaderParams params = {}, QWidget* parent = nullptr);

    // Whether the leading content shows for these flags in this window.
    static bool showsLeading(bool showBack, bool localBack, const QWidget* context);
    // The start inset of lines placed right under a header's title.
    static int metadataStartInset(const QWidget* context, bool showBack = true, bool localBack = false);

    // 56 plus the bottom part's preferred height.
    int preferredHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QWidget* leadingContent() const { return leading_; }
    bool isLeadingShown() const;
    QWidget* overflowButton() const { return overflow_; }
    // The open overflow menu, or null.
    QWidget* overflowMenu() const { return menu_; }
    // Opens the overflow menu at its button.
    void openOverflowMenu();
    // New menu entries, kept by the same button (which comes and goes with
    // them), so the keyboard on it stays; an open menu keeps its own until it closes.
    void setOverflowActions(QList<AppHeaderAction> actions);
    // The number of end items (actions, overflow button, status-band space).
    int endItemCount() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();
    void addOverflowButton();

    AppPageHeaderParams params_;
    QVBoxLayout* column_;
    QWidget* toolbar_;
    QHBoxLayout* bar_;
    QWidget* leadingSlot_;
    QPointer<QWidget> leading_;
    QWidget* endSpace_;
    QPointer<InteractiveSurface> overflow_;
    QPointer<QFrame> menu_;
    int topInset_ = 0;
};

} // namespace velquin
