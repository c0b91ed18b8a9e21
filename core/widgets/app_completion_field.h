#pragma once

// A text field that offers completions in a list below it. The list is a
// child of the window, not a popup window, so the field keeps the keyboard:
// Up and Down move the highlight, Enter picks it, Escape closes the list.

#include <QListView>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;

class QStandardItemModel;

namespace velquin {

struct AppCompletion {
    QString value;
    QString label;
    // A second, smaller line; none when empty.
    QString detail;
};

class AppCompletionList : public QObject {
    Q_OBJECT
public:
    using Options = std::function<std::vector<AppCompletion>(const QString& text)>;
    // Watches the editor; the options are asked for at each keystroke and when the field takes focus.
    AppCompletionList(QLineEdit* editor, Options options, std::function<void(const AppCompletion&)> onPick,
                      int maxWidth, int maxHeight);
    ~AppCompletionList() override;

    bool isOpen() const;
    std::vector<AppCompletion> shown() const { return shown_; }
    int highlighted() const;
    // Recomputes the options for the editor's text and opens the list when there are any.
    void refresh();
    void close();
    void pick(int index);
    QListView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QLineEdit> editor_;
    Options options_;
    std::function<void(const AppCompletion&)> onPick_;
    int maxWidth_;
    int maxHeight_;
    std::vector<AppCompletion> shown_;
    QPointer<QListView> view_;
    QStandardItemModel* model_;
};

} // namespace velquin
