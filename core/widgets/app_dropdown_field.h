#pragma once

// A labelled drop-down form field: the kit's outline decoration around a
// frameless combo box that AppStyle draws, each entry's label on one line
// with an ellipsis. Entries are (value, label) pairs; the field shows the
// entry of its current value and reports only the user's own picks.

#include <QListView>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;

namespace velquin {

class AppInputDecorator;

struct AppDropdownEntry {
    QString value;
    QString label;
    bool operator==(const AppDropdownEntry& other) const = default;
};

// The open list of a field: Qt's own, with the kit's focus ring along its
// edge while it holds the keyboard.
class AppDropdownList : public QListView {
    Q_OBJECT
public:
    explicit AppDropdownList(QComboBox* combo);

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    QComboBox* combo_;
};

class AppDropdownField : public QWidget {
    Q_OBJECT
public:
    explicit AppDropdownField(const QString& label, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    // The error under the box (none clears it); the outline turns red with it.
    void setError(std::optional<QString> error);
    const std::optional<QString>& error() const { return error_; }
    // Replaces the entries and shows the one whose value is current (none
    // when no entry has it); the focus and an open list stay where they are.
    void setEntries(std::vector<AppDropdownEntry> entries, const QString& current);
    const std::vector<AppDropdownEntry>& entries() const { return entries_; }
    // The shown entry's value; empty when none is shown.
    QString currentValue() const;
    // Called with the value of the entry the user picks.
    void setOnChanged(std::function<void(const QString&)> onChanged) { onChanged_ = std::move(onChanged); }

    QComboBox* comboBox() const { return combo_; }
    AppInputDecorator* decorator() const { return decorator_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<AppDropdownEntry> entries_;
    std::function<void(const QString&)> onChanged_;
    std::optional<QString> error_;
    QComboBox* combo_;
    AppInputDecorator* decorator_;
};

} // namespace velquin
