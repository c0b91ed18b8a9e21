/*
 * Edits how the receptionist speaks: greeting, persona, tone and objective as text, and the AI
 * model and voice as pickers. Each text edit sends one changed property to the host through
 * copyWith, while choosing a model may change the voice in the same step. On refresh the text
 * fields are shown anew, but the pickers get new parameters only if the model or voice differs
 * from what they last showed. A language change resets that memory so their labels are renewed
 * too.
 */
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"
#include "features/settings/ai_model_pickers.h"

#include <QVBoxLayout>

namespace velquin {

namespace {
// Passed to both pickers and to the catalogue lookup in chooseModel. They must agree, or a voice
// would be matched against another service's models.
const QString kService = QStringLiteral("receptionist");

// A count of 1 leaves the line and keyboard options at their defaults. lines(3) starts at three
// lines and can grow to eight, so a count above eight would put the minimum over the maximum.
AppTextFieldOptions lines(int count) {
    AppTextFieldOptions o;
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
        // Made apart from the three fields below because the greeting can carry an error, which
        // refresh shows under the same key.
        greeting_ = sectionErrorField(host_, QStringLiteral("greeting"), lines(2), [this](const QString& v) {
            host_.set(host_.agent().copyWith({.greeting = v}));
        });
        addField(QStringLiteral("greeting"), greeting_);
        // Names only the property being edited, so the rest of the record is carried over by
        // copyWith.
        persona_ = field(lines(2), [](const QString& v) { return InboundAgent::Changes{.persona = v}; });
        tone_ = field(lines(1), [](const QString& v) { return InboundAgent::Changes{.tone = v}; });
        objective_ = field(lines(3), [](const QString& v) { return InboundAgent::Changes{.objective = v}; });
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
        retext(pane_, [this](const AppLocalizations& l) {
            greeting_->setLabel(l.inboundAgentFieldGreeting());
            greeting_->setHint(l.inboundAgentGreetingHint());
            persona_->setLabel(l.inboundAgentFieldPersona());
            tone_->setLabel(l.inboundAgentFieldTone());
            tone_->setHint(l.inboundAgentToneHint());
            objective_->setLabel(l.inboundAgentFieldObjective());
            // The pickers take their labels with their parameters, at the next refresh.
            shownModel_.reset();
        });
    }

    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.greeting == b.greeting && a.persona == b.persona && a.tone == b.tone &&
               a.objective == b.objective && a.aiModel == b.aiModel && a.voice == b.voice;
    }

    void refresh(const InboundAgent& a) override {
        greeting_->show(a.greeting);
        showFieldError(host_, greeting_, QStringLiteral("greeting"));
        persona_->show(a.persona);
        tone_->show(a.tone);
        objective_->show(a.objective);
        const AppLocalizations l = t();
        // Skips the pickers on refreshes caused by typing in the text fields. Both are updated
        // together because the voice picker also takes the current model. setParams replaces the
        // full set, so the callbacks have to be passed again as well.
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
    // Wraps the edit so that callers only say which property the text belongs to. The function is
    // captured by copy, since the field calls it long after this method has returned.
    SectionTextField* field(AppTextFieldOptions o,
                            std::function<InboundAgent::Changes(const QString&)> change) {
        o.onChanged = [this, change](const QString& v) { host_.set(host_.agent().copyWith(change(v))); };
        return new SectionTextField(o);
    }

    // Model and voice change together, so the record never pairs a model with a voice it lacks.
    void chooseModel(const QString& model) {
        const InboundAgent& a = host_.agent();
        // The current voice is the fallback: without a container, or before the catalogue has
        // loaded, it is kept as it is. Otherwise reconcileVoice decides which voice goes with the
        // new model.
        QString voice = a.voice;
        if (ProviderContainer* c = pane_->container()) {
            const AsyncValue<AIModelsResponse>& catalogue = c->read(aiModelOptionsProvider(kService));
            if (catalogue.value) {
                voice = catalogue.value->reconcileVoice(model, a.voice);
            }
        }
        // Sent as one record in a single call. Two calls would let the host see the new model with
        // the old voice in between.
        host_.set(a.copyWith({.voice = voice, .aiModel = model}));
    }

    SectionTextField* greeting_ = nullptr;
    SectionTextField* persona_ = nullptr;
    SectionTextField* tone_ = nullptr;
    SectionTextField* objective_ = nullptr;
    AIModelDropdown* model_ = nullptr;
    AIVoiceDropdown* voice_ = nullptr;
    // Empty before the first refresh and after a language change. An empty optional differs from
    // any string, even an empty one, so the next refresh is sure to update the pickers.
    std::optional<QString> shownModel_;
    QString shownVoice_;
};
} // namespace

// Hands ownership to the caller; the host must outlive the section, whose callbacks keep using it.
std::unique_ptr<InboundAgentSection> makePersonaSection(InboundAgentEditorHost& host) {
    return std::make_unique<PersonaSection>(host);
}

} // namespace velquin
