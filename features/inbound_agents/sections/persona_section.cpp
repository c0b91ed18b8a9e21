#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"
#include "features/settings/ai_model_pickers.h"

#include <QVBoxLayout>

namespace velquin {

namespace {
const QString kService = QStringLiteral("receptionist");

AppTextFieldOptions lines(const QString& label, int count, std::optional<QString> hint = std::nullopt) {
    AppTextFieldOptions o;
    o.label = label;
    o.hint = std::move(hint);
    o.capitalization = AppCapitalization::sentences;
    if (count > 1) {
        o.keyboardType = AppKeyboardType::multiline;
        o.minLines = count;
        o.maxLines = 8;
    }
    return o;
}

class PersonaSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        const AppLocalizations l = t();
        greeting_ = sectionErrorField(
            host_, QStringLiteral("greeting"),
            lines(l.inboundAgentFieldGreeting(), 2, l.inboundAgentGreetingHint()),
            [this](const QString& v) { host_.set(host_.agent().copyWith({.greeting = v})); });
        addField(QStringLiteral("greeting"), greeting_);
        persona_ = field(lines(l.inboundAgentFieldPersona(), 2),
                         [](const QString& v) { return InboundAgent::Changes{.persona = v}; });
        tone_ = field(lines(l.inboundAgentFieldTone(), 1, l.inboundAgentToneHint()),
                      [](const QString& v) { return InboundAgent::Changes{.tone = v}; });
        objective_ = field(lines(l.inboundAgentFieldObjective(), 3),
                           [](const QString& v) { return InboundAgent::Changes{.objective = v}; });
        const InboundAgent& a = host_.agent();
        model_ = new AIModelDropdown({.serviceId = kService,
                                      .label = l.aiVoiceSettingsScreenModelLabel(),
                                      .currentModel = a.aiModel,
                                      .inheritedModel = QString(),
                                      .onChanged = [this](const QString& m) { chooseModel(m); }});
        voice_ = new AIVoiceDropdown(
            {.serviceId = kService,
             .label = l.inboundAgentFieldVoice(),
             .currentModel = a.aiModel,
             .inheritedModel = QString(),
             .currentVoice = a.voice,
             .onChanged = [this](const QString& v) { host_.set(host_.agent().copyWith({.voice = v})); }});
        for (QWidget* w :
             std::initializer_list<QWidget*>{greeting_, persona_, tone_, objective_, model_, voice_}) {
            column_->addWidget(w);
        }
    }

    void refresh(const InboundAgent& a) override {
        greeting_->show(a.greeting);
        showFieldError(host_, greeting_, QStringLiteral("greeting"));
        persona_->show(a.persona);
        tone_->show(a.tone);
        objective_->show(a.objective);
        const AppLocalizations l = t();
        if (a.aiModel != shownModel_ || a.voice != shownVoice_) {
            shownModel_ = a.aiModel;
            shownVoice_ = a.voice;
            model_->setParams({.serviceId = kService,
                               .label = l.aiVoiceSettingsScreenModelLabel(),
                               .currentModel = a.aiModel,
                               .inheritedModel = QString(),
                               .onChanged = [this](const QString& m) { chooseModel(m); }});
            voice_->setParams(
                {.serviceId = kService,
                 .label = l.inboundAgentFieldVoice(),
                 .currentModel = a.aiModel,
                 .inheritedModel = QString(),
                 .currentVoice = a.voice,
                 .onChanged = [this](const QString& v) { host_.set(host_.agent().copyWith({.voice = v})); }});
        }
    }

private:
    SectionTextField* field(AppTextFieldOptions o,
                            std::function<InboundAgent::Changes(const QString&)> change) {
        o.onChanged = [this, change](const QString& v) { host_.set(host_.agent().copyWith(change(v))); };
        return new SectionTextField(o);
    }

    // Model and voice change together, so the record never pairs a model with a voice it lacks.
    void chooseModel(const QString& model) {
        const InboundAgent& a = host_.agent();
        QString voice = a.voice;
        if (ProviderContainer* c = pane_->container()) {
            const AsyncValue<AIModelsResponse>& catalogue = c->read(aiModelOptionsProvider(kService));
            if (catalogue.value) {
                voice = catalogue.value->reconcileVoice(model, a.voice);
            }
        }
        host_.set(a.copyWith({.voice = voice, .aiModel = model}));
    }

    SectionTextField* greeting_ = nullptr;
    SectionTextField* persona_ = nullptr;
    SectionTextField* tone_ = nullptr;
    SectionTextField* objective_ = nullptr;
    AIModelDropdown* model_ = nullptr;
    AIVoiceDropdown* voice_ = nullptr;
    QString shownModel_, shownVoice_;
};
} // namespace

std::unique_ptr<InboundAgentSection> makePersonaSection(InboundAgentEditorHost& host) {
    return std::make_unique<PersonaSection>(host);
}

} // namespace velquin
