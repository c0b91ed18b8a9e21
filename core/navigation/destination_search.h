#pragma once

// The go-to search: the field at the top of the Build home page and the
// full-window page it opens over the current route, which lists the
// destinations whose name contains the typed text and goes to the chosen one.

#include "core/navigation/app_destinations.h"
#include "core/widgets/interactive_surface.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppRouter;
class ElidedLabel;
class InteractiveSurface;

// The full-window page: Back (closes without a choice), the query, a clear
// button while there is a query, and the matching destinations.
class DestinationSearchPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 752;
    // choose: called with the chosen path, or an empty text for Back.
    DestinationSearchPage(std::vector<AppDestination> destinations, std::function<void(QString)> choose,
                          QWidget* parent = nullptr);

    QLineEdit* queryField() const { return query_; }
    // The destinations listed now, in order.
    const std::vector<AppDestination>& shown() const { return shown_; }
    // The row of a shown destination's path, or null.
    QWidget* rowFor(const QString& path) const;
    ElidedLabel* noResults() const { return noResults_; }
    InteractiveSurface* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Down and Up walk from the query through the rows and back.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMatches();
    // 0 for keys other than a plain Down or Up.
    static int focusStep(const QKeyEvent* event);
    void moveFocus(int step);

    std::vector<AppDestination> destinations_;
    std::vector<AppDestination> shown_;
    std::function<void(QString)> choose_;
    QLineEdit* query_ = nullptr;
    InteractiveSurface* clear_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QList<QWidget*> rowWidgets_;
    ElidedLabel* noResults_ = nullptr;
    QWidget* empty_ = nullptr;
};

// Opens the search page over the route and acts on the choice: the
// scaffold's destinations replace the location, other screens are pushed.
// Leaving without a choice changes nothing. Typed text starts the query.
QCoro::Task<void> openDestinationSearch(QWidget* context, AppRouter& router, QString typed = {});

// The search field of the Build home page ("build.search").
class AppDestinationSearch : public QWidget {
    Q_OBJECT
public:
    explicit AppDestinationSearch(AppRouter& router, QWidget* parent = nullptr);
    InteractiveSurface* field() const { return field_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<AppRouter> router_;
    InteractiveSurface* field_ = nullptr;
    ElidedLabel* hint_ = nullptr;
};

} // namespace velquin
