// Renders every registered kit section to PNG files: light and dark, compact
// and wide, in each locale asked for (Arabic lays out right to left), and a
// page at text scale 2 per locale. It checks what the pictures can show:
//
//   kit_preview --out DIR [--locales en,ar,ja] [--section NAME]...
//
// Exits non-zero when a section throws or renders a blank image, when a
// focused control's ring stands out by less than 3:1 from its unfocused
// look, when a text does not fit its box or is clipped by a parent, or when
// a plain text ignores the text scale.

#include "tools/kit_preview/gallery.h"
#include "tools/kit_preview/preview_checks.h"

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
#include <vector>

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
    qreal textScale = 1;

    QString suffix() const {
        QString s =
            QStringLiteral("%1_%2_%3")
                .arg(brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                     width < 600 ? QStringLiteral("compact") : QStringLiteral("wide"), locale);
        if (textScale != 1) {
            s += QStringLiteral("_scale%1").arg(textScale);
        }
        return s;
    }
};

// What one rendered page showed beyond its picture.
struct Findings {
    QString failure;
    QStringList problems;
    QStringList notes;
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

// Fixed metrics of the page's window: its size and the text scale, not the
// platform's (which would come back on every resize).
void publishMetrics(QWidget* window, const Variant& variant) {
    MediaData metrics = MediaData::of(window);
    metrics.size = QSizeF(window->size());
    metrics.textScale = variant.textScale;
    metrics.disableAnimations = true; // rendered at rest
    MediaScope::publish(window, metrics);
}

// One rendered page; an empty image when the section failed.
QImage render(const Section& section, const Variant& variant, Findings* findings) {
    QWidget window;
    const AppLocalizations catalogue(localeNamed(variant.locale).value_or(l10n::CatalogueLocale::En));
    installLocalizationScope(&window, catalogue);
    const Qt::LayoutDirection direction =
        variant.locale.startsWith(QLatin1String("ar")) ? Qt::RightToLeft : Qt::LeftToRight;
    window.setLayoutDirection(direction);
    // As the program does: every painter of a widget starts in the
    // application's direction, so texts are drawn as the user sees them.
    QGuiApplication::setLayoutDirection(direction);
    const AppThemeData& theme = AppTheme::forBrightness(variant.brightness);
    AppTheme::applyToApplication(theme);
    AppTheme::apply(&window, theme);
    window.setAutoFillBackground(true);
    window.resize(variant.width, 800);
    publishMetrics(&window, variant);
    try {
        section.build(&window);
    } catch (const std::exception& error) {
        findings->failure = QString::fromUtf8(error.what());
        return {};
    }
    const auto fit = [&window, &variant] {
        const int height =
            window.hasHeightForWidth() ? window.heightForWidth(variant.width) : window.sizeHint().height();
        window.resize(variant.width, std::clamp(height, 120, kMaxHeight));
        publishMetrics(&window, variant);
    };
    fit();
    window.show();
    QApplication::processEvents();
    // Blocks take the window's text scale once shown, and may ask for more room.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize before = window.size();
        fit();
        QApplication::processEvents();
        if (window.size() == before) {
            break;
        }
    }
    applyHoverAndPress(&window);
    QImage image = window.grab().toImage();
    for (const RingMeasure& ring : paintFocusedControls(&window, image)) {
        const bool weak = ring.contrast < kMinRingContrast;
        const QString line =
            QStringLiteral("focus ring of %1 stands out %2:1 (top %3, bottom %4, start %5, end %6)")
                .arg(ring.control)
                .arg(ring.contrast, 0, 'f', 2)
                .arg(ring.sides[0], 0, 'f', 2)
                .arg(ring.sides[1], 0, 'f', 2)
                .arg(ring.sides[2], 0, 'f', 2)
                .arg(ring.sides[3], 0, 'f', 2);
        if (weak && ring.pending) {
            findings->notes << line + QStringLiteral(" (pending: the filled buttons' ring)");
        } else if (weak) {
            findings->problems << line;
        } else if (ring.pending) {
            findings->notes << line + QStringLiteral(" now: its pending mark can go");
        }
    }
    findings->problems << cutTexts(&window);
    if (variant.textScale != 1) {
        findings->problems << unscaledTexts(&window, variant.textScale);
    }
    return image;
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
    int notes = 0;
    for (const Section& section : sections()) {
        if (!only.isEmpty() && !only.contains(section.name)) {
            continue;
        }
        std::vector<Variant> variants;
        for (const QString& locale : locales) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                for (const int width : {kCompactWidth, kWideWidth}) {
                    variants.push_back({brightness, width, locale});
                }
            }
            // Every text of the page twice as large.
            variants.push_back({Brightness::light, kWideWidth, locale, 2});
        }
        for (const Variant& variant : variants) {
            Findings findings;
            const QImage image = render(section, variant, &findings);
            const QString file =
                QDir(out).filePath(section.name + u'_' + variant.suffix() + QStringLiteral(".png"));
            const QString where = section.name + u' ' + variant.suffix() + QStringLiteral(": ");
            if (image.isNull() || isBlank(image)) {
                err << "kit_preview: " << where
                    << (findings.failure.isEmpty() ? QStringLiteral("blank image") : findings.failure)
                    << '\n';
                ++failures;
                continue;
            }
            for (const QString& problem : findings.problems) {
                err << "kit_preview: " << where << problem << '\n';
                ++failures;
            }
            for (const QString& note : findings.notes) {
                err << "kit_preview: note: " << where << note << '\n';
                ++notes;
            }
            if (!image.save(file)) {
                err << "kit_preview: cannot write " << file << '\n';
                ++failures;
                continue;
            }
            ++written;
        }
    }
    QTextStream(stdout) << "kit_preview: " << written << " images in " << out << ", " << failures
                        << " problems, " << notes << " notes\n";
    return failures == 0 ? 0 : 1;
}
