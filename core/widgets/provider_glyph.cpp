/*
 * Maps a provider id to a logo glyph and paints it centred in a fixed-size widget. The widget
 * keeps the id as given and looks it up whenever glyph() is called, which each paint does, so an
 * unknown id ends in the generic glyph. The first widget built also installs an accessibility
 * factory that answers for this type alone.
 */
#include "core/widgets/provider_glyph.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/widgets/scrolled_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

namespace velquin {

std::optional<AppProvider> appProviderFromId(const QString& id) {
    const QString key = id.trimmed().toLower();
    // Names here must be lower case, since the id is lowered before the comparison: " GCal"
    // becomes "gcal" and gives google. Only whole names match, so "gmail2" gives nothing.
    static const std::pair<const char*, AppProvider> table[] = {
        {"google", AppProvider::google},
        {"gmail", AppProvider::google},
        {"google_calendar", AppProvider::google},
        {"gcal", AppProvider::google},
        {"microsoft", AppProvider::microsoft},
        {"outlook", AppProvider::microsoft},
        {"office365", AppProvider::microsoft},
        {"microsoft_todo", AppProvider::microsoft},
        {"onenote", AppProvider::microsoft},
        {"notion", AppProvider::notion},
        {"apple", AppProvider::apple},
    };
    for (const auto& [name, provider] : table) {
        if (key == QLatin1String(name)) {
            return provider;
        }
    }
    return std::nullopt;
}

char16_t appProviderIcon(AppProvider provider) {
    switch (provider) {
    case AppProvider::google:
        return icon_glyphs::google;
    case AppProvider::microsoft:
        return icon_glyphs::microsoft;
    case AppProvider::notion:
        return icon_glyphs::note;
    case AppProvider::apple:
        return icon_glyphs::apple;
    }
    // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
    // when a new provider has no icon.
    return icon_glyphs::apps;
}

namespace {

// Not part of the accessibility tree: the row beside it names the provider.
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Added to the base state, whose other flags stay as they are.
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* hiddenFactory(const QString&, QObject* object) {
    if (auto* glyph = dynamic_cast<ProviderGlyph*>(object)) {
        return new HiddenAccessible(glyph);
    }
    // Null means "not mine", so other kinds of object keep their usual interface.
    return nullptr;
}

} // namespace

ProviderGlyph::ProviderGlyph(QString providerId, QWidget* parent)
    : QWidget(parent), providerId_(std::move(providerId)) {
    // A function-local static is initialised once, so the factory is installed once however many
    // glyphs are built.
    static const bool factoryInstalled = [] {
        installAccessibleFactory(hiddenFactory);
        return true;
    }();
    (void)factoryInstalled;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString());
}

char16_t ProviderGlyph::glyph() const {
    const std::optional<AppProvider> provider = appProviderFromId(providerId_);
    return provider ? appProviderIcon(*provider) : icon_glyphs::apps;
}

void ProviderGlyph::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The colour is read from the theme in paintEvent, so a repaint is enough to follow a new
    // palette.
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

void ProviderGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF box((width() - kSize) / 2.0, (height() - kSize) / 2.0, kSize, kSize);
    paintGlyph(&p, box, glyph(), AppColors::of(this).textPrimary);
}

} // namespace velquin
