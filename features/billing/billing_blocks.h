#pragma once

// Small building blocks the billing views share: the text theme in force, a
// bare column and a wrapping text.

#include "core/theme/app_theme.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/elided_label.h"

#include <QVBoxLayout>
#include <QWidget>

namespace velquin::billing_blocks {

inline const AppTextTheme& textTheme(const QWidget* context) {
    return textThemeOf(context);
}

inline QWidget* column(int spacing = 0) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return w;
}

inline ElidedLabel* wrapped(const QString& text, const AppTextStyle& style, AppColorRole role) {
    auto* label = new ElidedLabel(text, style, role);
    label->setMaxLines(0);
    return label;
}

} // namespace velquin::billing_blocks
