/*
 * Lets the user edit an agent's business name, type, address, time zone and language. Typed text
 * becomes a small set of profile changes, which setProfile lays over the host's current profile
 * and hands back as a new agent. In the other direction, refresh writes an agent's values into the
 * fields. The time zone keeps two forms, one stored and one displayed, and is converted between
 * them at the field's edge.
 */
#include "core/i18n/formats.h"
#include "core/i18n/locale_provider.h"
#include "core/widgets/app_completion_field.h"
#include "core/widgets/app_dropdown_field.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace velquin {

namespace {
constexpr int kZoneListHeight = 200;

class BusinessSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        name_ = text(AppCapitalization::words,
                     [](const QString& v) { return BusinessProfile::Changes{.name = v}; });
        type_ = text(AppCapitalization::sentences,
                     [](const QString& v) { return BusinessProfile::Changes{.type = v}; });
        address_ = text(AppCapitalization::sentences,
                        [](const QString& v) { return BusinessProfile::Changes{.address = v}; });
        AppTextFieldOptions zone;
        zone.autocorrect = false;
        zone.onChanged = [this](const QString& typed) { setProfile({.timezone = tzStored(typed)}); };
        // Running typed text through the stored form and back yields the same text that refresh
        // shows for the value saved from it.
        timezone_ =
            new SectionTextField(zone, [](const QString& typed) { return tzDisplay(tzStored(typed)); });
        timezone_->setObjectName(QStringLiteral("timezone"));
        zones_ = new AppCompletionList(
            timezone_->lineEdit(),
            [](const QString& typed) {
                std::vector<AppCompletion> out;
                // A picked zone is saved by its id as it stands, while the list shows the display
                // form, so no conversion back is needed on that path.
                for (const QString& id : timezoneOptions(availableTimezones(), typed)) {
                    out.push_back({id, tzDisplay(id), {}});
                }
                return out;
            },
            [this](const AppCompletion& chosen) { setProfile({.timezone = chosen.value}); }, 0,
            kZoneListHeight);
        locale_ = new AppDropdownField(QString());
        locale_->setObjectName(QStringLiteral("locale"));
        locale_->setOnChanged(
            [this](const QString& tag) { host_.set(host_.agent().copyWith({.locale = tag})); });
        for (QWidget* w : std::initializer_list<QWidget*>{name_, type_, address_, timezone_, locale_}) {
            column_->addWidget(w);
        }
        // The fields are built without labels, so this is where they get their text.
        retext(pane_, [this](const AppLocalizations& l) {
            name_->setLabel(l.inboundAgentFieldBusinessName());
            type_->setLabel(l.inboundAgentFieldBusinessType());
            address_->setLabel(l.inboundAgentFieldBusinessAddress());
            timezone_->setLabel(l.inboundAgentFieldBusinessTimezone());
            timezone_->setHint(tzDisplay(l.commonTimezoneHint()));
            locale_->setLabel(l.inboundAgentFieldLocale());
        });
    }

    // Compares just the two agent values that refresh reads; a new agent value shown in refresh
    // has to be added here as well.
    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.businessProfile == b.businessProfile && a.locale == b.locale;
    }

    void refresh(const InboundAgent& agent) override {
        // An agent without a profile is shown as a default one.
        const BusinessProfile p = agent.businessProfile.value_or(BusinessProfile{});
        name_->show(p.name);
        type_->show(p.type);
        address_->show(p.address);
        timezone_->show(tzDisplay(p.timezone));
        std::vector<AppDropdownEntry> entries;
        // The entries depend on the agent's own tag and on the pane's language, so they are worked
        // out again on each refresh.
        for (const CallLanguageEntry& e :
             callLanguageEntries(agent.locale, t(), parseBcp47(localeTagOf(pane_)))) {
            entries.push_back({e.tag, e.label});
        }
        // The dropdown is refilled only when its entries or its selection differ. The comparison
        // has to come first, since the entries are moved away afterwards.
        if (entries != locale_->entries() || locale_->currentValue() != agent.locale) {
            locale_->setEntries(std::move(entries), agent.locale);
        }
    }

private:
    SectionTextField* text(AppCapitalization caps,
                           std::function<BusinessProfile::Changes(const QString&)> change) {
        AppTextFieldOptions o;
        o.capitalization = caps;
        // The change function is captured by value because the parameter is gone by the time the
        // user types.
        o.onChanged = [this, change](const QString& typed) { setProfile(change(typed)); };
        return new SectionTextField(o);
    }

    // Email and website ride along untouched.
    void setProfile(const BusinessProfile::Changes& change) {
        // Reads the profile at the moment of the edit, so changing the address keeps a name typed
        // just before. The first edit of an agent without a profile creates one.
        const BusinessProfile profile = host_.agent().businessProfile.value_or(BusinessProfile{});
        host_.set(host_.agent().copyWith({.businessProfile = profile.copyWith(change)}));
    }

    SectionTextField* name_ = nullptr;
    SectionTextField* type_ = nullptr;
    SectionTextField* address_ = nullptr;
    SectionTextField* timezone_ = nullptr;
    AppCompletionList* zones_ = nullptr;
    AppDropdownField* locale_ = nullptr;
};
} // namespace

std::unique_ptr<InboundAgentSection> makeBusinessSection(InboundAgentEditorHost& host) {
    return std::make_unique<BusinessSection>(host);
}

} // namespace velquin
