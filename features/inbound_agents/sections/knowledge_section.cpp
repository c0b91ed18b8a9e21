#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/elided_label.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
class KnowledgeSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        const AppLocalizations l = t();
        column_->setSpacing(0);
        column_->addWidget(sectionHelperText(l.inboundAgentKBHint()));
        column_->addSpacing(8);
        list_ = new SectionEntryList([this](int index) { return makeRow(index); },
                                     [this](QWidget* row, int index) { showRow(row, index); });
        list_->setObjectName(QStringLiteral("faqs"));
        column_->addWidget(list_);
        gap_ = new QWidget;
        gap_->setFixedHeight(8);
        column_->addWidget(gap_);
        column_->addWidget(sectionTextButton(icon_glyphs::plus, l.jobsTemplateQuestionsAdd(),
                                             [this] {
                                                 std::vector<FAQEntry> list = host_.agent().knowledgeBase;
                                                 list.push_back({});
                                                 host_.set(host_.agent().copyWith({.knowledgeBase = list}));
                                             }),
                           0, Qt::AlignLeading);
    }

    void refresh(const InboundAgent& a) override {
        list_->setCount(static_cast<int>(a.knowledgeBase.size()));
        gap_->setVisible(!a.knowledgeBase.empty());
    }

private:
    struct FaqRow : QWidget {
        SectionTextField* question = nullptr;
        SectionTextField* answer = nullptr;
        bool link = false;
    };

    QWidget* makeRow(int index) {
        const AppLocalizations l = t();
        auto* fields = new FaqRow;
        QVBoxLayout* v = sectionColumn(fields, 12);
        AppTextFieldOptions q;
        q.label = l.jobsTemplateQuestionLabel();
        q.capitalization = AppCapitalization::sentences;
        q.onChanged = [this, index](const QString& v) { replace(index, {.question = v}); };
        fields->question = new SectionTextField(q);
        v->addWidget(fields->question);
        auto* row = sectionEntryRow(fields, l.jobsTemplateQuestionRemove(), [this, index] {
            if (auto list = withoutEntry(host_.agent().knowledgeBase, index)) {
                host_.set(host_.agent().copyWith({.knowledgeBase = std::move(*list)}));
            }
        });
        row->setProperty("faqFields", QVariant::fromValue(static_cast<QObject*>(fields)));
        return row;
    }

    void showRow(QWidget* row, int index) {
        auto* fields = static_cast<FaqRow*>(row->property("faqFields").value<QObject*>());
        const InboundAgent& a = host_.agent();
        const FAQEntry& entry = a.knowledgeBase[index];
        const bool link = isReservationLink(a, entry);
        if (!fields->answer || fields->link != link) {
            // The answer's label and keyboard follow whether it holds the reservation link.
            delete fields->answer;
            const AppLocalizations l = t();
            AppTextFieldOptions o;
            o.label = link ? l.inboundAgentAddReservationLink() : l.inboundAgentKBAnswer();
            o.keyboardType = link ? AppKeyboardType::url : AppKeyboardType::multiline;
            o.capitalization = AppCapitalization::sentences;
            o.minLines = 2;
            o.maxLines = 4;
            o.onChanged = [this, index](const QString& v) { replace(index, {.answer = v}); };
            fields->answer = new SectionTextField(o);
            fields->link = link;
            static_cast<QVBoxLayout*>(fields->layout())->addWidget(fields->answer);
        }
        fields->question->show(entry.question);
        fields->answer->show(entry.answer);
    }

    void replace(int index, const FAQEntry::Changes& c) {
        if (auto list = withEntryChanged(host_.agent().knowledgeBase, index, c)) {
            host_.set(host_.agent().copyWith({.knowledgeBase = std::move(*list)}));
        }
    }

    SectionEntryList* list_ = nullptr;
    QWidget* gap_ = nullptr;
};
} // namespace

std::unique_ptr<InboundAgentSection> makeKnowledgeSection(InboundAgentEditorHost& host) {
    return std::make_unique<KnowledgeSection>(host);
}

} // namespace velquin
