#pragma once

// The frame of a settings page: the page header with its back button over a
// scrolling column at most 600 wide, centred at the top. The column holds
// what the screen adds; a pull past the top edge (or F5) runs the page's
// refresh when it has one.

#include "core/providers/provider_container.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppPageHeader;
class PullToRefresh;

struct SettingsPageParams {
    QString title;
    // 16 on most pages, 24 on the second-factor pages.
    int topGap = 16;
    std::function<QCoro::Task<void>()> refresh;
};

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(SettingsPageParams params, QWidget* parent = nullptr);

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
};

// An empty column without margins or spacing, for a page's body.
QWidget* settingsColumn(QWidget* parent = nullptr);
// The child inside the margins.
QWidget* padded(QWidget* child, QMargins margins);

// Values that should be read anew on each visit are dropped here when no
// one follows them any more, so the next watcher starts a fresh read.
void dropWhenUnwatched(ProviderContainer& container, const ProviderBase& provider);

} // namespace velquin
