#pragma once

// The frame of a settings page: the page header with its back button over a
// scrolling column at most 600 wide, centred at the top. The column holds
// what the screen adds; a pull past the top edge (or F5) runs the page's
// refresh when it has one.

#include "core/providers/provider_container.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/screen_base.h"

#include <QMargins>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QPushButton;
class QScrollArea;

namespace velquin {

struct AppTextTheme;
struct BasicProfile;
class AppListTile;
class AppPageHeader;
class PullToRefresh;

struct SettingsPageParams {
    QString title;
    // 16 on most pages, 24 on the second-factor pages.
    int topGap = 16;
    // Where the back button goes when there is no page to close.
    std::optional<QString> backFallback;
    std::function<QCoro::Task<void>()> refresh;
    // The header's end: icon buttons, then the overflow menu.
    QList<QWidget*> actions;
    QList<AppHeaderAction> overflowActions;
};

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(SettingsPageParams params, QWidget* parent = nullptr);
    ~SettingsPage() override;

    void setTitle(const QString& title);
    // The column: children stretch to its width.
    QVBoxLayout* column() const { return column_; }
    // Replaces the part of the column that follows the fixed children.
    void setBody(QWidget* body);
    QWidget* body() const { return body_; }
    QScrollArea* scrollArea() const { return scroll_; }
    AppPageHeader* header() const { return header_; }
    PullToRefresh* pullToRefresh() const { return pull_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppPageHeader* header_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QVBoxLayout* bodyHost_;
    QPointer<QWidget> body_;
    PullToRefresh* pull_ = nullptr;
    // The keyboard has been somewhere in the page.
    bool keyboardArrived_ = false;
    // The control the keyboard goes back to once enabled again, and where
    // it stood (its successor when it is gone: the control standing there).
    QString parkedFocus_;
    QRect parkedPlace_;
    QMetaObject::Connection focusWatch_;
};

// The type scale of the theme the widget sees (the light one before it has one).
const AppTextTheme& settingsTextTheme(const QWidget* context);

// A list row still loading: a 24 circle in a 28 slot, title and subtitle
// lines, room for a 48 trailing button.
QWidget* settingsRowPlaceholder();
// A card of such rows.
QWidget* settingsRowsPlaceholder(int rows, int dividerIndent);

// One of a group of exclusive choices: a check mark at the end while
// selected; the whole row is the tap target.
AppListTile* settingsChoiceRow(const QString& title, std::optional<QString> subtitle, bool selected,
                               std::function<void()> onTap);

// A header action: the glyph alone, named by its tooltip.
QPushButton* settingsHeaderIconButton(char16_t glyph, const QString& tooltip, const QString& name,
                                      std::function<void()> onPressed);
// While busy such a button shows a 24-pixel spinner in place of its glyph,
// at the same size and under the same name.
void setSettingsHeaderIconBusy(QPushButton* button, bool busy);
bool settingsHeaderIconBusy(const QPushButton* button);

// An empty column without margins or spacing, for a page's body.
QWidget* settingsColumn(QWidget* parent = nullptr);

// A page body on the signed-in profile: sections once it is in, placeholder
// while it loads, on a failure the error view titled failed whose retry
// reads the profile again.
QWidget* profileSettingsBody(const AsyncValue<BasicProfile>& profile, ProviderContainer* container,
                             std::function<QWidget*(const BasicProfile&)> sections,
                             std::function<QWidget*()> placeholder, const QString& failed);
// The child inside the margins.
QWidget* padded(QWidget* child, QMargins margins);

// A settings screen over one state notifier: the page fills the screen,
// every new state renders it, and the notifier goes with the screen.
template <typename N> class NotifierPage : public ScreenBase {
public:
    using State = std::remove_cvref_t<decltype(std::declval<N&>().state())>;
    using ScreenBase::ScreenBase;
    ~NotifierPage() override {
        if (notifier_) {
            notifier_->dispose();
        }
    }

    const State& state() const {
        static const State none;
        return notifier_ ? notifier_->state() : none;
    }
    QWidget* body() const { return page_ ? page_->body() : nullptr; }

protected:
    virtual void render() = 0;
    void adopt(std::shared_ptr<N> notifier) {
        notifier_ = std::move(notifier);
        notifier_->addListener([this](const State&) { render(); });
    }
    void installPage(SettingsPage* page) {
        page_ = page;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page_);
    }
    // Starts a load of the notifier in the screen's task scope.
    template <typename F> void startOnNotifier(F step) {
        if (notifier_) {
            tasks().start([n = notifier_, step](TaskScope::Guard) { return ((*n).*step)(); });
        }
    }

    std::shared_ptr<N> notifier_;
    SettingsPage* page_ = nullptr;
};

// An asynchronous value as a page follows it: the latest value, and the last
// data it held, which stays under the error of a failed re-read.
template <typename T> struct KeptAsync {
    AsyncValue<T> value;
    std::optional<T> kept;

    void set(const AsyncValue<T>& next) {
        value = next;
        if (next.value) {
            kept = next.value;
        }
    }
    // The data to show: the current, else the kept one.
    const std::optional<T>& data() const { return value.value ? value.value : kept; }
    bool hasError() const { return value.hasError(); }
    std::exception_ptr error() const { return value.error; }
};

// Values that should be read anew on each visit are dropped here when no
// one follows them any more, so the next watcher starts a fresh read.
void dropWhenUnwatched(ProviderContainer& container, const ProviderBase& provider);

} // namespace velquin
