#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QLabel;
class QToolButton;

namespace velquin {

class AppIconLabel;
class TextAction;

// Which shared search the bar drives.
enum class SearchType { conversations, actions };
// "SearchType.conversations", "SearchType.actions".
QString searchTypeName(SearchType type);

// What the bar shows of its area's search state.
struct SearchBarState {
    QString fullTextQuery;
    int activeFilterCount = 0;
    bool expanded = false;
    bool operator==(const SearchBarState& other) const = default;
};

// The calls the bar makes on its area's search notifier.
struct SearchBarActions {
    std::function<void(const QString& query)> setFullTextQuery;
    std::function<void()> clearSearch;
    std::function<void(bool expanded)> setExpanded;
};

// The full-text search field of a screen's header while its search is open.
// It searches nothing itself: every change of the field goes to the state's
// notifier (which debounces), and the bar follows the state it is handed.
class SearchBarWidget : public QWidget {
public:
    // The field starts with the state's query; onClose runs after the bar
    // closed the search.
    SearchBarWidget(SearchType type, SearchBarState state, SearchBarActions actions,
                    std::function<void()> onClose, QWidget* parent = nullptr);

    // The screen passes each new state of the search.
    void setState(SearchBarState state);
    const SearchBarState& state() const { return state_; }

    QLineEdit* field() const { return field_; }
    // Clears the query and the filters; the search stays open.
    void clearEverything();
    // Closes the search (query and filters stay), then runs onClose.
    void close();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void retranslate();
    void retheme();
    void refreshTrailing();

    SearchType type_;
    SearchBarState state_;
    SearchBarActions actions_;
    std::function<void()> onClose_;
    AppIconLabel* glyph_;
    QLineEdit* field_;
    QLabel* pill_;
    TextAction* clear_;
    QToolButton* close_;
    bool focusedOnce_ = false;
};

} // namespace velquin
