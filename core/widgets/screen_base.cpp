#include "core/widgets/screen_base.h"

#include "core/providers/app_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"

#include <QEvent>

namespace velquin {

ScreenBase::ScreenBase(QWidget* parent) : QWidget(parent) {}

ScreenBase::~ScreenBase() {
    // Nothing the screen watches may call into it while it is half gone.
    for (ProviderSubscription& s : subscriptions_) {
        s.close();
    }
}

void ScreenBase::ensureBuilt() {
    if (built_ || building_) {
        return;
    }
    building_ = true;
    seenTheme_ = AppTheme::of(this);
    seenColors_ = &AppColors::of(this);
    seenLocale_ = l10n().localeName();
    build();
    building_ = false;
    built_ = true;
}

ProviderContainer* ScreenBase::container() const {
    return container_ ? container_ : appContainer();
}

const AppColors& ScreenBase::colors() const {
    return AppColors::of(this);
}

AppLocalizations ScreenBase::l10n() const {
    return AppLocalizations::of(this);
}

bool ScreenBase::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ParentChange:
        // A builder hands the screen over unparented; the first parent
        // brings the theme, the catalogue and the metrics within reach.
        if (parentWidget()) {
            ensureBuilt();
        }
        break;
    case QEvent::Polish:
        ensureBuilt(); // shown on its own (a window of its own, or a test)
        break;
    case QEvent::Show:
        // Built before it stood under its scope, whose locale may also be
        // the process default: no locale change then says it moved.
        if (built_ && !building_) {
            const QString locale = l10n().localeName();
            if (locale != seenLocale_) {
                seenLocale_ = locale;
                retranslate();
            }
        }
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void ScreenBase::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (!built_) {
        return;
    }
    switch (e->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange: {
        const void* theme = AppTheme::of(this);
        const void* roles = &AppColors::of(this);
        if (theme != seenTheme_ || roles != seenColors_) {
            seenTheme_ = theme;
            seenColors_ = roles;
            retheme();
        }
        break;
    }
    case QEvent::LocaleChange:
    case QEvent::LanguageChange: {
        const QString locale = l10n().localeName();
        // A translator installed for the toolkit changes no catalogue text.
        if (locale != seenLocale_) {
            seenLocale_ = locale;
            retranslate();
        }
        break;
    }
    default:
        break;
    }
}

} // namespace velquin
