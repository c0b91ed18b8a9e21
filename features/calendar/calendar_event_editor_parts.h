/*
 * Holds what the editor's source files share: the log tag and a flat icon button of fixed tap
 * size.
 */
#pragma once

// Helpers the event editor's parts share.

#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"

#include <QString>
#include <QToolButton>

namespace velquin::calendar_event_editor_parts {

inline const QString kTag = QStringLiteral("CalendarEvent");

// The button is created without a parent, so the caller must place it in a widget that takes
// ownership. The tooltip doubles as the accessible name, since the button shows no text.
inline QToolButton* iconButton(char16_t icon, const QString& tooltip,
                               AppColorRole role = &AppColors::textSecondary) {
    auto* b = new QToolButton();
    b->setIcon(appIcon(icon, role));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    return b;
}

} // namespace velquin::calendar_event_editor_parts
