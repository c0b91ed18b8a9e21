/*
 * Builds the model and voice dropdowns for one service id from its catalogue. Two free functions
 * turn a catalogue and the current choice into entries, and a shared base field watches the
 * catalogue and refills its dropdown on every change through hooks that the model and voice fields
 * fill in. A pick goes the other way: it is stored in the field's parameters and then passed to
 * the onChanged callback. When loading fails, the model field shows a retry row that invalidates
 * the catalogue, and the new state comes back through the same watch.
 */
#include "features/settings/ai_model_pickers.h"

#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/role_label.h"
#include "features/settings/ai_voice_constants.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

// For options A (Alpha) and B (Beta, default), selected A, nothing inherited and the current
// choice Z, this gives four entries: the default entry naming Alpha, then A, B with the default
// label, and Z under its bare id.
std::vector<AppDropdownEntry> aiModelEntries(const AppLocalizations& l10n,
                                             const std::optional<AIModelsResponse>& catalogue,
                                             const QString& currentModel, const QString& inheritedModel) {
    std::vector<AppDropdownEntry> entries;
    // A catalogue without options is labelled like a missing one, since it has no model to name.
    const bool offered = catalogue && !catalogue->options.empty();
    // The default entry names the model an empty choice stands for.
    const std::optional<AIModelOption> standsFor =
        offered ? catalogue->resolve(QString(), inheritedModel) : std::nullopt;
    entries.push_back({QString(), standsFor ? l10n.aiSelectionUseDefaultModel(standsFor->displayName)
                                            : l10n.aiSelectionUseDefault()});
    // An empty choice is already covered by the default entry above.
    bool currentListed = currentModel.isEmpty();
    if (catalogue) {
        for (const AIModelOption& o : catalogue->options) {
            entries.push_back({o.model, o.isDefault
                                            ? l10n.aiVoiceSettingsScreenModelDefaultOption(o.displayName)
                                            : o.displayName});
            currentListed = currentListed || o.model == currentModel;
        }
    }
    // A choice the catalogue no longer offers is still shown and kept.
    if (!currentListed) {
        entries.push_back({currentModel, currentModel});
    }
    return entries;
}

// Unlike the model list, the default entry does not say which voice it stands for.
std::vector<AppDropdownEntry> aiVoiceEntries(const AppLocalizations& l10n,
                                             const std::vector<AIVoiceOption>& voices,
                                             const QString& currentVoice) {
    std::vector<AppDropdownEntry> entries{{QString(), l10n.aiSelectionUseDefault()}};
    bool currentListed = currentVoice.isEmpty();
    for (const AIVoiceOption& v : voices) {
        entries.push_back({v.name, v.displayName});
        currentListed = currentListed || v.name == currentVoice;
    }
    // Keeps a voice that the chosen model lacks visible under its id, for instance after the model
    // was changed, instead of silently showing another one.
    if (!currentListed) {
        entries.push_back({currentVoice, currentVoice});
    }
    return entries;
}

// ---- AIModelOptionsRetry -------------------------------------------------

AIModelOptionsRetry::AIModelOptionsRetry(QString serviceId, QWidget* parent)
    : ScreenBase(parent), serviceId_(std::move(serviceId)) {}

void AIModelOptionsRetry::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace8);
    text_ = new RoleLabel(QString(), &AppTextTheme::bodySmall, &AppColors::textSecondary, this);
    text_->setObjectName(QStringLiteral("aiModelOptionsLoadFailed"));
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    retry_ = new QPushButton(this);
    retry_->setObjectName(QStringLiteral("aiModelOptionsRetry"));
    retry_->setProperty("variant", QStringLiteral("text"));
    row->addWidget(retry_, 0, Qt::AlignVCenter);
    // Sets the texts of both widgets, so it has to come after they are created.
    retranslate();
    connect(retry_, &QPushButton::clicked, this, [this] {
        // Without a container the click does nothing.
        if (ProviderContainer* c = container()) {
            c->invalidate(aiModelOptionsProvider(serviceId_));
        }
    });
    // Comes last because the callback uses retry_.
    watch(aiModelOptionsProvider(serviceId_), [this](const AsyncValue<AIModelsResponse>& catalogue) {
        // One request at a time: no second ask while one runs.
        retry_->setEnabled(!catalogue.isLoading());
    });
}

void AIModelOptionsRetry::retranslate() {
    const AppLocalizations texts = l10n();
    text_->setText(texts.aiModelOptionsLoadFailed());
    retry_->setText(texts.commonRetry());
}

// ---- AICatalogueField ----------------------------------------------------

AICatalogueField::AICatalogueField(QString serviceId, const char* objectName, QWidget* parent)
    : ScreenBase(parent), serviceId_(std::move(serviceId)) {
    setObjectName(QString::fromLatin1(objectName));
}

// The hooks label() and addBelow() are called here and not in the constructor, where a call would
// not reach the derived class.
void AICatalogueField::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    field_ = new AppDropdownField(label(), this);
    field_->setOnChanged([this](const QString& value) { picked(value); });
    column->addWidget(field_);
    // Has to come before the watch: its callback runs refresh(), and the model field's refreshed()
    // uses the retry row created here.
    addBelow(column);
    watch(aiModelOptionsProvider(serviceId_), [this](const AsyncValue<AIModelsResponse>& catalogue) {
        catalogue_ = catalogue;
        refresh();
    });
}

void AICatalogueField::refresh() {
    // setParams() may be called before build(); the new values are then picked up once the field
    // exists.
    if (!field_) {
        return;
    }
    field_->setLabel(label());
    field_->setEntries(entries(), current());
    refreshed();
}

// ---- AIModelDropdown -----------------------------------------------------

AIModelDropdown::AIModelDropdown(AIModelDropdownParams params, QWidget* parent)
    : AICatalogueField(params.serviceId, "aiModelDropdown", parent), params_(std::move(params)) {}

void AIModelDropdown::setParams(AIModelDropdownParams params) {
    // The watch made in build() follows the service id given at construction, so another id in the
    // new parameters is overwritten rather than left to disagree with the catalogue shown.
    params.serviceId = serviceId();
    params_ = std::move(params);
    refresh();
}

std::vector<AppDropdownEntry> AIModelDropdown::entries() const {
    return aiModelEntries(l10n(), catalogueValue(), params_.currentModel, params_.inheritedModel);
}

void AIModelDropdown::picked(const QString& model) {
    // Stored before the callback runs, so a setParams() call made from inside it has the last
    // word.
    params_.currentModel = model; // shown until the form says otherwise
    if (params_.onChanged) {
        params_.onChanged(model);
    }
}

void AIModelDropdown::addBelow(QVBoxLayout* column) {
    retry_ = new AIModelOptionsRetry(serviceId(), this);
    retry_->hide();
    column->addWidget(retry_);
    column->addSpacing(DesignTokens::kSpace8);
}

// Runs after each refresh, so the row also disappears again once the catalogue is no longer in the
// failed state.
void AIModelDropdown::refreshed() {
    retry_->setVisible(catalogueFailed());
}

// ---- AIVoiceDropdown -----------------------------------------------------

AIVoiceDropdown::AIVoiceDropdown(AIVoiceDropdownParams params, QWidget* parent)
    : AICatalogueField(params.serviceId, "aiVoiceDropdown", parent), params_(std::move(params)) {}

void AIVoiceDropdown::setParams(AIVoiceDropdownParams params) {
    params.serviceId = serviceId();
    params_ = std::move(params);
    refresh();
}

// A resolved model's list is used even when it is empty; the fallback voices are for a missing or
// empty catalogue only. Then the model id decides, or the inherited one if it is empty: "gpt-4o"
// gives no voices, while "gemini-2.5-flash" or no id at all gives the fallback list.
std::vector<AIVoiceOption> AIVoiceDropdown::voicesFor(const std::optional<AIModelsResponse>& catalogue,
                                                      const QString& modelId, const QString& inheritedModel) {
    if (catalogue) {
        if (const std::optional<AIModelOption> option = catalogue->resolve(modelId, inheritedModel)) {
            return option->voices;
        }
    }
    const QString& model = modelId.isEmpty() ? inheritedModel : modelId;
    return isGeminiOrDefaultModel(model) ? kFallbackGeminiVoices() : std::vector<AIVoiceOption>{};
}

std::vector<AppDropdownEntry> AIVoiceDropdown::entries() const {
    return aiVoiceEntries(l10n(), voicesFor(catalogueValue(), params_.currentModel, params_.inheritedModel),
                          params_.currentVoice);
}

void AIVoiceDropdown::picked(const QString& voice) {
    // As with the model, the choice is stored first so that the callback can still replace it.
    params_.currentVoice = voice;
    if (params_.onChanged) {
        params_.onChanged(voice);
    }
}

} // namespace velquin
