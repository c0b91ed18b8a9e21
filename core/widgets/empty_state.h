#pragma once

// The text and actions shown where a list or page has nothing to show.

#include "core/theme/design_tokens.h"

#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace velquin {

class ElidedLabel;
class FlowLayout;

struct EmptyStateParams {
    QString title;
    std::optional<QString> message;
    // The primary action shows only with both its label and its handler.
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
    std::optional<char16_t> actionIcon;
    // Likewise the secondary action.
    std::optional<QString> secondaryLabel;
    std::function<void()> onSecondary;
    // The primary action is outlined instead of filled.
    bool outlinedAction = false;
    QMargins padding{DesignTokens::kSpace24, DesignTokens::kSpace24, DesignTokens::kSpace24,
                     DesignTokens::kSpace24};
};

class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(EmptyStateParams params = {}, QWidget* parent = nullptr);

    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* messageLabel() const { return message_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* secondaryButton() const { return secondary_; }
    // The wrapping row of the buttons, or null without any.
    QWidget* actionRow() const { return actions_; }

private:
    EmptyStateParams params_;
    ElidedLabel* title_;
    ElidedLabel* message_ = nullptr;
    QPointer<QPushButton> primary_;
    QPointer<QPushButton> secondary_;
    QWidget* actions_ = nullptr;
};

} // namespace velquin
