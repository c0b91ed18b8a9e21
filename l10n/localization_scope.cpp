#include "l10n/localization_scope.h"

#include "l10n/locale_resolution.h"

#include <QEvent>
#include <QHash>
#include <QLocale>
#include <QWidget>

#include <atomic>

namespace velquin {

namespace {
// The catalogue of each scope, by widget: every painted row asks, and a
// property read by name costs a search of the widget's meta-object per ancestor.
QHash<const QWidget*, int>& scopes() {
    static QHash<const QWidget*, int> byWidget;
    return byWidget;
}

// Read by services on their own threads too.
std::atomic<int> gCurrentCatalogue{static_cast<int>(l10n::CatalogueLocale::En)};

class ScopeFollower : public QObject {
public:
    ScopeFollower(QWidget* block, std::function<void()> retranslate)
        : QObject(block), block_(block), retranslate_(std::move(retranslate)) {
        block->installEventFilter(this);
        seen_ = localizationsOrEnglish(block).localeName();
        retranslate_();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == block_) {
            switch (event->type()) {
            case QEvent::LocaleChange:
            case QEvent::LanguageChange:
            case QEvent::ParentChange:
            case QEvent::Polish:
            case QEvent::Show: {
                const QString now = localizationsOrEnglish(block_).localeName();
                if (now != seen_) {
                    seen_ = now;
                    retranslate_();
                }
                break;
            }
            default:
                break;
            }
        }
        return false;
    }

private:
    QWidget* block_;
    std::function<void()> retranslate_;
    QString seen_;
};
} // namespace

void installLocalizationScope(QWidget* scope, const AppLocalizations& catalogue) {
    if (!scope) {
        return;
    }
    const int id = static_cast<int>(catalogue.catalogueLocale());
    const auto before = scopes().constFind(scope);
    if (before != scopes().cend() && *before == id) {
        return;
    }
    if (before == scopes().cend()) {
        QObject::connect(scope, &QObject::destroyed, [scope] { scopes().remove(scope); });
    }
    scopes().insert(scope, id);
    // The widget locale carries the change down the subtree as Qt's own
    // locale-change event, which screens answer by setting their texts again
    // (and the standard controls by formatting in the new locale).
    scope->setLocale(QLocale(catalogue.localeName()));
}

AppLocalizations AppLocalizations::of(const QWidget* place) {
    // Services ask without a place, on their own threads too: the table is the UI thread's.
    if (!place) {
        return current();
    }
    const QHash<const QWidget*, int>& known = scopes();
    if (!known.isEmpty()) {
        for (const QWidget* w = place; w; w = w->parentWidget()) {
            const auto found = known.constFind(w);
            if (found != known.cend() && *found >= 0 && *found < l10n::kCatalogueLocaleCount) {
                return AppLocalizations(static_cast<l10n::CatalogueLocale>(*found));
            }
        }
    }
    return current();
}

AppLocalizations AppLocalizations::current() {
    return AppLocalizations(static_cast<l10n::CatalogueLocale>(gCurrentCatalogue.load()));
}

void AppLocalizations::setCurrent(const AppLocalizations& catalogue) {
    gCurrentCatalogue.store(static_cast<int>(catalogue.catalogueLocale()));
}

void followLocalizationScope(QWidget* block, std::function<void()> retranslate) {
    if (block && retranslate) {
        new ScopeFollower(block, std::move(retranslate));
    }
}

AppLocalizations localizationsOrEnglish(const QWidget* place) {
    return AppLocalizations::of(place);
}

} // namespace velquin
