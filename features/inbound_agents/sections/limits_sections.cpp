/*
 * Builds two form sections, one for call constraints and one for escalation rules, that turn
 * comma-separated text into lists and back. Typing goes through the section's change method, which
 * copies the current record, or a default one if the agent has none, applies a single edit and
 * passes a new agent to the host. In the other direction, refresh joins the lists and shows them
 * in the fields. The canonical functions given to the fields produce the same text as refresh
 * would, so typed and stored values can be compared.
 */
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velquin {

namespace {
// An empty list gives an empty string, and the items "a" and "b" give "a, b".
QString joined(const QStringList& list) {
    return list.join(QStringLiteral(", "));
}

// Shared starting options for the list fields: two lines tall, growing to eight. It returns by
// value, so a caller can override single options, as the VIP field does with its keyboard and
// capitalization.
AppTextFieldOptions twoLines() {
    AppTextFieldOptions o;
    o.capitalization = AppCapitalization::sentences;
    o.keyboardType = AppKeyboardType::multiline;
    o.minLines = 2;
    o.maxLines = 8;
    return o;
}

// Gives the text that refresh would show once the typed value has been stored. Typing "a,b" is
// stored as two items and comes back as "a, b", so a plain string comparison would see a
// difference where the value is the same.
QString csvCanonical(const QString& typed) {
    return joined(splitCsv(typed));
}

class ConstraintsSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        AppTextFieldOptions share = twoLines();
        // The inner lambda captures by reference, which holds because change runs it before
        // returning. The outer one is kept by the field and captures only this.
        share.onChanged = [this](const QString& v) {
            change([&](InboundConstraints& c) { c.doNotShare = splitCsv(v); });
        };
        share_ = new SectionTextField(share, csvCanonical);
        AppTextFieldOptions discuss = twoLines();
        discuss.onChanged = [this](const QString& v) {
            change([&](InboundConstraints& c) { c.doNotDiscuss = splitCsv(v); });
        };
        discuss_ = new SectionTextField(discuss, csvCanonical);
        AppTextFieldOptions length;
        length.keyboardType = AppKeyboardType::number;
        // The error goes at the keystroke; the value is checked again at the next validation.
        duration_ = sectionErrorField(
            host_, QStringLiteral("maxDuration"), length,
            [this](const QString& v) {
                // Stores the parsed number. The function passed after this one uses the same parse
                // and then the formatting that refresh uses, and the two must stay in step.
                change([&](InboundConstraints& c) { c.maxDurationSeconds = parseWholeNumber(v, 0); });
            },
            [](const QString& v) { return wholeNumberText(parseWholeNumber(v, 0), true); });
        // Not every field has a single-line editor, hence the null test. The pattern accepts
        // digits or nothing, so "90" and an emptied field pass while "-5" and "1.5" do not.
        // QLineEdit does not take ownership of a validator, so duration_ is made its parent and
        // frees it.
        if (duration_->lineEdit()) {
            duration_->lineEdit()->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), duration_));
        }
        // The same key reports the error in build and looks it up in refresh.
        addField(QStringLiteral("maxDuration"), duration_);
        for (QWidget* w : std::initializer_list<QWidget*>{share_, discuss_, duration_}) {
            column_->addWidget(w);
        }
        retext(pane_, [this](const AppLocalizations& l) {
            share_->setLabel(l.inboundAgentConstraintsDoNotShare());
            share_->setHint(l.inboundAgentConstraintsDoNotShareHint());
            discuss_->setLabel(l.inboundAgentConstraintsDoNotDiscuss());
            discuss_->setHint(l.inboundAgentConstraintsDoNotDiscussHint());
            duration_->setLabel(l.inboundAgentConstraintsMaxDuration());
            duration_->setSupportingText(l.inboundAgentConstraintsMaxDurationHint());
        });
    }

    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.constraints == b.constraints;
    }

    // An agent with no constraints is drawn like one with default constraints. Drawing does not
    // write them into the record; only an edit does.
    void refresh(const InboundAgent& a) override {
        const InboundConstraints c = a.constraints.value_or(InboundConstraints{});
        share_->show(joined(c.doNotShare));
        discuss_->show(joined(c.doNotDiscuss));
        duration_->show(wholeNumberText(c.maxDurationSeconds, true));
        showFieldError(host_, duration_, QStringLiteral("maxDuration"));
    }

private:
    // Starts from the host's latest record rather than from the widgets, so editing one value
    // keeps the other two. The first edit on an agent without constraints creates them from the
    // defaults.
    void change(const std::function<void(InboundConstraints&)>& edit) {
        InboundConstraints c = host_.agent().constraints.value_or(InboundConstraints{});
        edit(c);
        host_.set(host_.agent().copyWith({.constraints = c}));
    }

    SectionTextField* share_ = nullptr;
    SectionTextField* discuss_ = nullptr;
    SectionTextField* duration_ = nullptr;
};

class EscalationSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        onRequest_ = sectionSwitchRow(
            QString(), [this](bool on) { change([&](EscalationRules& r) { r.escalateOnRequest = on; }); });
        onRequest_->setObjectName(QStringLiteral("escalation.onRequest"));
        AppTextFieldOptions words = twoLines();
        words.onChanged = [this](const QString& v) {
            change([&](EscalationRules& r) { r.urgentKeywords = splitCsv(v); });
        };
        keywords_ = new SectionTextField(words, csvCanonical);
        keywords_->setObjectName(QStringLiteral("escalation.keywords"));
        // Keeps the two to eight lines of the shared options but replaces the multiline keyboard
        // with the phone one and turns capitalization off.
        AppTextFieldOptions vip = twoLines();
        vip.keyboardType = AppKeyboardType::phone;
        vip.capitalization = AppCapitalization::none;
        vip_ = sectionErrorField(
            host_, QStringLiteral("vip"), vip,
            [this](const QString& v) {
                // Phone numbers have their own splitter. The canonical function must use it too,
                // not csvCanonical, or it would describe a different list from the one stored
                // here.
                change([&](EscalationRules& r) { r.vipNumbers = splitPhoneCsv(v); });
            },
            [](const QString& v) { return joined(splitPhoneCsv(v)); });
        addField(QStringLiteral("vip"), vip_);
        // The type is spelled out because the list mixes a tile with text fields, and no common
        // pointer type would be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{onRequest_, keywords_, vip_}) {
            column_->addWidget(w);
        }
        retext(pane_, [this](const AppLocalizations& l) {
            setSectionRowTitle(onRequest_, l.inboundAgentEscalationOnRequest());
            keywords_->setLabel(l.inboundAgentEscalationKeywords());
            keywords_->setHint(l.inboundAgentEscalationKeywordsHint());
            vip_->setLabel(l.inboundAgentEscalationVip());
            vip_->setHint(l.inboundAgentEscalationVipHint());
            vip_->setSupportingText(l.inboundAgentEscalationVipHelper());
        });
    }

    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.escalationRules == b.escalationRules;
    }

    // Shows the switch, both lists and then the VIP error. Absent rules are drawn as the default
    // ones.
    void refresh(const InboundAgent& a) override {
        const EscalationRules r = a.escalationRules.value_or(EscalationRules{});
        onRequest_->setSwitchValue(r.escalateOnRequest);
        keywords_->show(joined(r.urgentKeywords));
        vip_->show(joined(r.vipNumbers));
        showFieldError(host_, vip_, QStringLiteral("vip"));
    }

private:
    // Works like its counterpart for constraints: copy the latest rules or the defaults, apply one
    // edit, set the whole record again.
    void change(const std::function<void(EscalationRules&)>& edit) {
        EscalationRules r = host_.agent().escalationRules.value_or(EscalationRules{});
        edit(r);
        host_.set(host_.agent().copyWith({.escalationRules = r}));
    }

    AppListTile* onRequest_ = nullptr;
    SectionTextField* keywords_ = nullptr;
    SectionTextField* vip_ = nullptr;
};
} // namespace

std::unique_ptr<InboundAgentSection> makeConstraintsSection(InboundAgentEditorHost& host) {
    return std::make_unique<ConstraintsSection>(host);
}

std::unique_ptr<InboundAgentSection> makeEscalationSection(InboundAgentEditorHost& host) {
    return std::make_unique<EscalationSection>(host);
}

} // namespace velquin
