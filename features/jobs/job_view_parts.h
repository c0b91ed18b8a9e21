#pragma once

// Small building helpers of the job detail's sections and cards.

#include "core/theme/app_theme.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/elided_label.h"

#include <QAbstractScrollArea>
#include <QVBoxLayout>

namespace velquin::jobs {

// The type scale of the theme the widget sees (the light one before it has one).
inline const AppTextTheme& textTheme(const QWidget* context) {
    return textThemeOf(context);
}

// The page's scroll area around the widget (the nearest), or null.
inline QAbstractScrollArea* pageScrollArea(const QWidget* inside) {
    for (QWidget* w = inside ? inside->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    }
    return nullptr;
}

// A column without margins.
inline QVBoxLayout* plain(QWidget* w, int spacing = 0) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// A label that wraps onto as many lines as it needs.
inline ElidedLabel* wrapped(const QString& text, const AppTextStyle& style, AppColorRole role) {
    auto* label = new ElidedLabel(text, style, role);
    label->setMaxLines(0);
    return label;
}

} // namespace velquin::jobs
