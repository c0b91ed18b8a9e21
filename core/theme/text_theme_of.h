#pragma once

#include "core/theme/app_theme.h"

namespace velquin {

// The type scale of the theme published above the widget; the light theme's
// where none is (a widget not placed yet, or null).
inline const AppTextTheme& textThemeOf(const QWidget* context) {
    const AppThemeData* theme = AppTheme::of(context);
    return (theme ? *theme : AppTheme::lightTheme()).text;
}

} // namespace velquin
