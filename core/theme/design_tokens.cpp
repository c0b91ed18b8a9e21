/*
 * Works out motion times and the space kept free at the bottom of a page from the media data and
 * island footprint around a widget. The footprint comes from the nearest scope, else from the
 * registered resolver, else from a fixed value; the padding and button offset build on it.
 */
#include "core/theme/design_tokens.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/theme/app_colors.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace velquin {

namespace {
// Created on first use, so registration does not depend on static initialisation order; it stays
// empty until then.
std::function<qreal(const QWidget*)>& footprintResolver() {
    static std::function<qreal(const QWidget*)> resolver;
    return resolver;
}

// The lookup throws when there is no catalogue, and that is turned into a plain answer here.
bool hasCatalogue(const QWidget* context) {
    try {
        (void)AppLocalizations::of(context);
        return true;
    } catch (const std::logic_error&) {
        return false;
    }
}
} // namespace

int DesignTokens::motionDuration(const QWidget* context, int durationMs) {
    return MediaData::of(context).disableAnimations ? 0 : durationMs;
}

qreal DesignTokens::islandFootprint(const QWidget* context) {
    if (auto* scope = NavBarFootprintScope::nearest(context)) {
        return scope->value().height;
    }
    if (!hasCatalogue(context) || !footprintResolver()) {
        return kFootprintBeforeCatalogue;
    }
    return footprintResolver()(context);
}

qreal DesignTokens::adaptiveBottomPadding(const QWidget* context, bool hasFab) {
    const qreal b = MediaData::of(context).viewPadding.bottom();
    if (windowSizeClassOf(context) != WindowSizeClass::compact) {
        return b + (hasFab ? 96 : 24);
    }
    // With an inset of 30 and a footprint of 84 the sum is 130 and beats the floor of 120.
    return std::max<qreal>(120, b + islandFootprint(context) + 16) + (hasFab ? 68 : 0);
}

qreal DesignTokens::fabBottomOffset(const QWidget* context) {
    const qreal b = MediaData::of(context).viewPadding.bottom();
    return std::max<qreal>(0, b + islandFootprint(context)) + 12;
}

void DesignTokens::setIslandFootprintResolver(std::function<qreal(const QWidget*)> resolver) {
    footprintResolver() = std::move(resolver);
}

GradientBackground::GradientBackground(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
}

void GradientBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background);
}

} // namespace velquin
