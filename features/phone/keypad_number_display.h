#pragma once

// The two lines over the keys: the number as typed (or a saved contact's
// name, or the placeholder) and under it the formatted number or the one
// suggestion; and the round call and delete buttons beside the keys.

#include "core/providers/provider_container.h"
#include "core/widgets/interactive_surface.h"
#include "features/phone/keypad_suggestions.h"

#include <QWidget>

#include <functional>

class QTimer;

namespace velquin {

// One line whose text shrinks to fit its width.
class KeypadNumberLine : public QWidget {
    Q_OBJECT
public:
    enum class Kind { placeholder, name, number };
    explicit KeypadNumberLine(QWidget* parent = nullptr);
    void setLine(Kind kind, const QString& text);
    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    // Long press, right click, or the accessible action "Paste".
    void setOnPaste(std::function<void(QPoint)> onPaste);
    void paste() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Kind kind_ = Kind::placeholder;
    QString text_;
    std::function<void(QPoint)> onPaste_;
    QTimer* hold_;
    QPoint pressAt_;
};

// The first suggestion as one tappable line: name · number.
class KeypadSuggestions : public InteractiveSurface {
    Q_OBJECT
public:
    KeypadSuggestions(std::function<void(const KeypadSuggestion&)> onSelected, QWidget* parent = nullptr);
    // Follows the suggestions of the digits in the container.
    void setQuery(ProviderContainer* container, const QString& digits);
    std::optional<KeypadSuggestion> shown() const { return shown_; }
    QString text() const { return text_; }
    // The whole line and its padding; a narrower place cuts it with an ellipsis.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void show(const std::vector<KeypadSuggestion>& list);
    QFont lineFont() const;

    std::function<void(const KeypadSuggestion&)> onSelected_;
    QString digits_;
    ProviderSubscription watch_;
    std::optional<KeypadSuggestion> shown_;
    QString text_;
};

// The round call button: active only while a call may be placed, drawn at
// 38 % otherwise.
class KeypadRoundButton : public InteractiveSurface {
    Q_OBJECT
public:
    enum class Kind { call, erase };
    KeypadRoundButton(Kind kind, QWidget* parent = nullptr);
    void setDiameter(int diameter);
    QSize sizeHint() const override { return {diameter_, diameter_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Kind kind_;
    int diameter_ = 64;
};

} // namespace velquin
