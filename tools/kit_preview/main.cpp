// Renders every registered kit section to PNG files: light and dark, compact
// and wide, and in each locale asked for (Arabic lays out right to left).
//
//   kit_preview --out DIR [--locales en,ar,ja] [--section NAME]...
//
// Exits non-zero when a section throws or renders a blank image.

#include "tools/kit_preview/gallery.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_locale.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QImage>
#include <QTextStream>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <optional>

namespace velquin::kit_preview {

std::vector<Section>& sections() {
    static std::vector<Section> all;
    return all;
}

SectionRegistration::SectionRegistration(QString name, std::function<void(QWidget* page)> build) {
    sections().push_back(Section{std::move(name), std::move(build)});
}

namespace {

struct Variant {
    Brightness brightness;
    int width;
    QString locale;

    QString suffix() const {
        return QStringLiteral("%1_%2_%3")
            .arg(brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                 width < 600 ? QStringLiteral("compact") : QStringLiteral("wide"), locale);
    }
};

constexpr int kCompactWidth = 390;
constexpr int kWideWidth = 1280;
constexpr int kMaxHeight = 6000;

std::optional<l10n::CatalogueLocale> localeNamed(const QString& name) {
    for (const l10n::CatalogueLocale locale : l10n::catalogueLocales()) {
        if (l10n::catalogueLocaleName(locale) == name) {
            return locale;
        }
    }
    return std::nullopt;
}

bool isBlank(const QImage& image) {
    if (image.isNull()) {
        return true;
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

// One rendered page; an empty image when the section failed.
QImage render(const Section& section, const Variant& variant, QString* failure) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    const AppLocalizations catalogue(localeNamed(variant.locale).value_or(l10n::CatalogueLocale::En));
    installLocalizationScope(&window, catalogue);
    window.setLayoutDirection(variant.locale.startsWith(QLatin1String("ar")) ? Qt::RightToLeft
                                                                             : Qt::LeftToRight);
    const AppThemeData& theme = AppTheme::forBrightness(variant.brightness);
    AppTheme::applyToApplication(theme);
    AppTheme::apply(&window, theme);
    window.setAutoFillBackground(true);
    window.resize(variant.width, 800);
    installWindowMetrics(&window);
    try {
        section.build(&window);
    } catch (const std::exception& error) {
        *failure = QString::fromUtf8(error.what());
        return {};
    }
    const int height =
        window.hasHeightForWidth() ? window.heightForWidth(variant.width) : window.sizeHint().height();
    window.resize(variant.width, std::clamp(height, 120, kMaxHeight));
    window.show();
    QApplication::processEvents();
    return window.grab().toImage();
}

} // namespace
} // namespace velquin::kit_preview

int main(int argc, char** argv) {
    using namespace velquin;
    using namespace velquin::kit_preview;
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("Folder for the images."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("locales"), QStringLiteral("Comma-separated catalogue locales."),
                      QStringLiteral("list"), QStringLiteral("en,ar")});
    parser.addOption({QStringLiteral("section"), QStringLiteral("Only this section (repeatable)."),
                      QStringLiteral("name")});
    parser.process(app);
    QTextStream err(stderr);
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty() || !QDir().mkpath(out)) {
        err << "kit_preview: --out DIR is required and must be writable\n";
        return 2;
    }
    const QStringList locales = parser.value(QStringLiteral("locales")).split(u',', Qt::SkipEmptyParts);
    for (const QString& locale : locales) {
        if (!localeNamed(locale)) {
            err << "kit_preview: unknown locale " << locale << '\n';
            return 2;
        }
    }
    const QStringList only = parser.values(QStringLiteral("section"));

    QCoro::waitFor(AppTheme::preloadFonts());
    int failures = 0;
    int written = 0;
    for (const Section& section : sections()) {
        if (!only.isEmpty() && !only.contains(section.name)) {
            continue;
        }
        for (const QString& locale : locales) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                for (const int width : {kCompactWidth, kWideWidth}) {
                    const Variant variant{brightness, width, locale};
                    QString failure;
                    const QImage image = render(section, variant, &failure);
                    const QString file =
                        QDir(out).filePath(section.name + u'_' + variant.suffix() + QStringLiteral(".png"));
                    if (image.isNull() || isBlank(image)) {
                        err << "kit_preview: " << section.name << ' ' << variant.suffix() << ": "
                            << (failure.isEmpty() ? QStringLiteral("blank image") : failure) << '\n';
                        ++failures;
                        continue;
                    }
                    if (!image.save(file)) {
                        err << "kit_preview: cannot write " << file << '\n';
                        ++failures;
                        continue;
                    }
                    ++written;
                }
            }
        }
    }
    QTextStream(stdout) << "kit_preview: " << written << " images in " << out << '\n';
    return failures == 0 ? 0 : 1;
}
