#include "core/i18n/locale_provider.h"

namespace velquin {

QString AppLocale::languageTag() const {
    QString tag = language;
    if (!script.isEmpty()) {
        tag += QLatin1Char('-') + script;
    }
    if (!region.isEmpty()) {
        tag += QLatin1Char('-') + region;
    }
    return tag;
}

const AppLocale& AppLocaleState::effective() const {
    if (screenshotOverride) {
        return *screenshotOverride;
    }
    if (explicitLocale) {
        return *explicitLocale;
    }
    return deviceLocale;
}

const StateProvider<AppLocaleState> localeProvider(QStringLiteral("localeProvider"),
                                                   [](Ref&) { return AppLocaleState{}; });

} // namespace velquin
