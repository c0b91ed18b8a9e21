/*
 * Edits how calls are routed: a choice of four modes, the fields that belong to single modes, and
 * two number lists shown in any mode. An edit goes through change(), which copies the host's
 * current agent with one routing value replaced and hands it back with host_.set. In the other
 * direction refresh() writes the agent's routing into the widgets and shows or hides the fields by
 * mode. The text fields take a canonical function next to their edit callback, so that a refresh
 * after typing doesn't rewrite what the user typed.
 */
#include "core/widgets/app_dropdown_field.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
// The position in this list is also the button id in the group, and the last position has its own
// label in build(). A change of order must be carried through there.
const QStringList kModes = {QStringLiteral("always_ai"), QStringLiteral("listed_callers_ai"),
                            QStringLiteral("time_based"), QStringLiteral("no_answer_fallback")};
const QString kListed = QStringLiteral("listed_callers_ai");
const QString kTimeBased = QStringLiteral("time_based");
const QString kFallback = QStringLiteral("no_answer_fallback");
constexpr qint64 kShownRingSeconds = 20;

// The one written form of a number list, used by refresh and by the canonical functions alike. If
// they differed, a refresh would replace the text under the cursor.
QString joined(const QStringList& list) {
    return list.join(QStringLiteral(", "));
}

AppTextFieldOptions phoneList() {
    AppTextFieldOptions o;
    o.keyboardType = AppKeyboardType::phone;
    o.minLines = 2;
    o.maxLines = 8;
    return o;
}

class RoutingSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        group_ = new QButtonGroup(pane_);
        for (int i = 0; i < kModes.size(); ++i) {
            auto* radio = new QRadioButton;
            radio->setObjectName(QStringLiteral("routing.") + kModes[i]);
            group_->addButton(radio, i);
            column_->addWidget(radio);
        }
        // An exclusive group refuses to uncheck its checked button. With this off, refresh can set
        // each button on its own, and a mode that matches none of them leaves all unchecked.
        group_->setExclusive(false);
        // idClicked comes from clicks and not from setChecked, so refresh doesn't send its own
        // changes back as edits.
        QObject::connect(group_, &QButtonGroup::idClicked, pane_,
                         [this](int id) { change({.mode = kModes.value(id)}); });

        // The second function gives the text that refresh will show for what was typed, so it must
        // parse just as the edit callback does. If "1,2" is split into 1 and 2, the field expects
        // "1, 2" from the record and leaves the typed "1,2" alone.
        callers_ = sectionErrorField(
            host_, QStringLiteral("aiCallers"), phoneList(),
            [this](const QString& v) { change({.aiCallerPhones = splitPhoneCsv(latinCommas(v))}); },
            [](const QString& v) { return joined(splitPhoneCsv(latinCommas(v))); });
        addField(QStringLiteral("aiCallers"), callers_);
        window_ = new AppDropdownField(QString());
        window_->setObjectName(QStringLiteral("routing.window"));
        window_->setOnChanged([this](const QString& v) { change({.answerWindow = v}); });
        // When parsing gives 0, as for an emptied field, the record holds 0 and the canonical text
        // is "20". The next refresh shows "20" too, so the field stays empty instead of filling up
        // while the user is typing.
        ring_ = sectionNumberField(
            QString(), [this](const QString& v) { change({.noAnswerSeconds = parseWholeNumber(v, 0)}); },
            [](const QString& v) { return ringText(parseWholeNumber(v, 0)); });
        ring_->setObjectName(QStringLiteral("routing.ring"));
        whitelist_ = sectionErrorField(
            host_, QStringLiteral("whitelist"), phoneList(),
            [this](const QString& v) { change({.whitelistPhones = splitPhoneCsv(v)}); },
            [](const QString& v) { return joined(splitPhoneCsv(v)); });
        addField(QStringLiteral("whitelist"), whitelist_);
        blacklist_ = sectionErrorField(
            host_, QStringLiteral("blacklist"), phoneList(),
            [this](const QString& v) { change({.blacklistPhones = splitPhoneCsv(v)}); },
            [](const QString& v) { return joined(splitPhoneCsv(v)); });
        addField(QStringLiteral("blacklist"), blacklist_);
        // The list type is spelled out because the pointers have different classes and no common
        // type could be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{callers_, window_, ring_, whitelist_, blacklist_}) {
            column_->addWidget(w);
        }
        // Runs now and again on a language change. The dropdown's entries are not set here;
        // refresh makes them, and a language change ends with a refresh.
        retext(pane_, [this](const AppLocalizations& l) {
            for (int i = 0; i < kModes.size(); ++i) {
                group_->button(i)->setText(i == 3 ? l.inboundAgentRoutingRingFirst()
                                                  : routingModeLabel(l, kModes[i]));
            }
            callers_->setLabel(l.inboundAgentListedCallerNumbers());
            callers_->setSupportingText(l.inboundAgentListedCallerHelp());
            window_->setLabel(l.inboundAgentRoutingAnswerWindow());
            ring_->setLabel(l.inboundAgentRoutingNoAnswerSeconds());
            whitelist_->setLabel(l.inboundAgentRoutingWhitelistLabel());
            whitelist_->setHint(l.inboundAgentRoutingWhitelistHint());
            whitelist_->setSupportingText(l.inboundAgentRoutingWhitelistHelper());
            blacklist_->setLabel(l.inboundAgentRoutingBlacklistLabel());
            blacklist_->setHint(l.inboundAgentRoutingBlacklistHint());
        });
    }

    // Only the routing part is drawn here, so edits elsewhere in the agent cause no refresh of
    // this section.
    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.routing == b.routing;
    }

    void refresh(const InboundAgent& a) override {
        // An agent without routing is shown with the default values; nothing is written back until
        // the user edits.
        const InboundAgentRouting r = a.routing.value_or(InboundAgentRouting{});
        const QString mode = effectiveRoutingMode(r.mode);
        for (int i = 0; i < kModes.size(); ++i) {
            group_->button(i)->setChecked(kModes[i] == mode);
        }
        callers_->setVisible(mode == kListed);
        // The value is set even while the field is hidden, so the field is up to date when its
        // mode is chosen.
        callers_->show(joined(r.aiCallerPhones));
        showFieldError(host_, callers_, QStringLiteral("aiCallers"));
        window_->setVisible(mode == kTimeBased);
        const AppLocalizations l = t();
        std::vector<AppDropdownEntry> windows = {
            {QStringLiteral("out_of_hours"), l.inboundAgentRoutingWindowOutOfHours()},
            {QStringLiteral("in_hours"), l.inboundAgentRoutingWindowInHours()},
            {QStringLiteral("always"), l.inboundAgentRoutingWindowAlways()}};
        // The labels are compared as well as the value, so a new language replaces the entries
        // while an ordinary refresh leaves the dropdown untouched.
        if (windows != window_->entries() || window_->currentValue() != r.answerWindow) {
            window_->setEntries(std::move(windows), r.answerWindow);
        }
        ring_->setVisible(mode == kFallback);
        ring_->show(ringText(r.noAnswerSeconds));
        whitelist_->show(joined(r.whitelistPhones));
        showFieldError(host_, whitelist_, QStringLiteral("whitelist"));
        blacklist_->show(joined(r.blacklistPhones));
        showFieldError(host_, blacklist_, QStringLiteral("blacklist"));
    }

private:
    // An unset ring time shows the service's 20 seconds; it stays unset until typed.
    static QString ringText(qint64 seconds) {
        // So 0 gives "20" and 35 gives "35". A typed 20 also shows "20" but is stored as 20, not
        // as unset.
        return QString::number(seconds == 0 ? kShownRingSeconds : seconds);
    }

    // Values of modes not shown are kept.
    void change(const InboundAgentRouting::Changes& c) {
        // Starts from the host's record at the time of the edit rather than from what was last
        // shown, so successive edits add up. Without routing, the first edit starts from the
        // defaults.
        const InboundAgentRouting r = host_.agent().routing.value_or(InboundAgentRouting{});
        host_.set(host_.agent().copyWith({.routing = r.copyWith(c)}));
    }

    // Null until build() runs. The widgets belong to the pane and are deleted with it by the base
    // class.
    QButtonGroup* group_ = nullptr;
    SectionTextField* callers_ = nullptr;
    AppDropdownField* window_ = nullptr;
    SectionTextField* ring_ = nullptr;
    SectionTextField* whitelist_ = nullptr;
    SectionTextField* blacklist_ = nullptr;
};
} // namespace

// The section's callbacks go on using the host, so the host must outlive the section.
std::unique_ptr<InboundAgentSection> makeRoutingSection(InboundAgentEditorHost& host) {
    return std::make_unique<RoutingSection>(host);
}

} // namespace velquin
