/*
 * Holds the column width and the icon button builder used by the conversation screen's source
 * files.
 */
#pragma once

// What the conversation screen's parts share.

#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"

#include <QString>
#include <QToolButton>

namespace velquin::conversation_detail_parts {

inline constexpr int kReadingColumn = 720;

// The tooltip doubles as the accessible name, since the button has no text. It is returned without
// a parent, so the caller must place it.
inline QToolButton* iconButton(char16_t glyph, const QString& tooltip, const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(appIcon(glyph, &AppColors::textSecondary));
    button->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace velquin::conversation_detail_parts
