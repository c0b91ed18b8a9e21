// The AI model and voice fields over a loaded catalogue, with a choice the
// catalogue no longer offers, and over a failed one with its retry row.

#include "tools/kit_preview/gallery.h"

#include "features/settings/ai_model_pickers.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>

#include <stdexcept>

namespace velquin::kit_preview {
namespace {

// Builds a page of six model and voice fields that share one provider container. Two catalogue
// keys are overridden in it: one yields a fixed parsed answer, the other a task that throws, so
// both outcomes appear without a request. The builder makes the container first, and each field is
// given it before going into the grid. Each page owns its container, which is deleted when the
// page is destroyed.
const QString kLoaded = QStringLiteral("gallery_loaded");
const QString kFailed = QStringLiteral("gallery_failed");

// Goes through fromJson, so the options take the parser's path. The second option has only a model
// and a display name, so fields also meet an entry without provider, default flag or voices.
AIModelsResponse catalogue() {
    return AIModelsResponse::fromJson(
        Json{{"selected", "gemini-2.5-flash"},
             {"options",
              {{{"model", "gemini-2.5-flash"},
                {"display_name", "Gemini 2.5 Flash"},
                {"provider", "gemini"},
                {"default", true},
                {"default_voice", "Puck"},
                {"voices", {{{"name", "Puck"}}, {{"name", "Kore"}}, {{"name", "Charon"}}}}},
               {{"model", "gpt-4o-realtime"},
                {"display_name", "GPT-4o Realtime with a long descriptive name"}}}}});
}

// The page's own catalogues, gone with the page.
ProviderContainer* galleryContainer(QWidget* page) {
    auto* container = new ProviderContainer({
        aiModelOptionsProvider(kLoaded).overrideWithValue(catalogue()),
        aiModelOptionsProvider(kFailed).overrideWith([](Ref&) -> QCoro::Task<AIModelsResponse> {
            throw std::runtime_error("offline");
            // Never reached, but a co_return is what makes this lambda a coroutine: the throw is
            // then kept in the task for whoever awaits it, instead of leaving the call itself.
            co_return AIModelsResponse{};
        }),
    });
    // Emitted once the page's children (the fields) are gone.
    QObject::connect(page, &QObject::destroyed, [container] { delete container; });
    return container;
}

void buildPickers(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    const QString modelLabel = l10n.aiVoiceSettingsScreenModelLabel();
    const QString voiceLabel = l10n.inboundAgentFieldVoice();
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    // Read once while building, so a later resize does not change the column count.
    const int columns = page->width() >= 600 ? 2 : 1;
    ProviderContainer* container = galleryContainer(page);
    const auto inGallery = [container](ScreenBase* field) {
        field->setContainer(container);
        return field;
    };
    // "Kore" is a voice of the first model, "retired-model" is in no option, and "gpt-4o-realtime"
    // is the option with the long name.
    QList<QWidget*> fields{
        inGallery(new AIModelDropdown({kLoaded, modelLabel, QString(), QString(), {}})),
        inGallery(
            new AIVoiceDropdown({kLoaded, voiceLabel, QString(), QString(), QStringLiteral("Kore"), {}})),
        inGallery(new AIModelDropdown({kLoaded, modelLabel, QStringLiteral("retired-model"), QString(), {}})),
        inGallery(
            new AIModelDropdown({kLoaded, modelLabel, QStringLiteral("gpt-4o-realtime"), QString(), {}})),
        inGallery(new AIModelDropdown({kFailed, modelLabel, QString(), QString(), {}})),
        inGallery(new AIVoiceDropdown({kFailed, voiceLabel, QString(), QString(), QString(), {}})),
    };
    for (int i = 0; i < fields.size(); ++i) {
        // With two columns, field 3 lands in row 1, column 1; with one column it lands in row 3,
        // column 0.
        grid->addWidget(fields[i], i / columns, i % columns, Qt::AlignTop);
    }
    // Row 6 lies past the last used row (2 or 5), so it takes the spare height and the fields stay
    // at the top.
    grid->setRowStretch(static_cast<int>(fields.size()), 1);
}

const SectionRegistration aiPickers{QStringLiteral("ai_pickers"), buildPickers};

} // namespace
} // namespace velquin::kit_preview
