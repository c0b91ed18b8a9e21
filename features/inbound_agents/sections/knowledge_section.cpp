/*
 * Edits the agent's question and answer entries as a list of rows, with a button below that adds a
 * blank one. Typing, adding and removing each build a changed copy of knowledgeBase and hand a new
 * agent record to the host, so the host's record is the source of truth and the widgets only
 * mirror it. makeRow builds the widgets for one position and showRow fills them from the host's
 * current agent. When only some entries differ, refreshEdited updates just those rows.
 */
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/elided_label.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
class KnowledgeSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        column_->setSpacing(0);
        ElidedLabel* hint = sectionHelperText(QString());
        column_->addWidget(hint);
        column_->addSpacing(8);
        list_ = new SectionEntryList([this](int index) { return makeRow(index); },
                                     [this](QWidget* row, int index) { showRow(row, index); });
        list_->setObjectName(QStringLiteral("faqs"));
        column_->addWidget(list_);
        // A widget, not layout spacing, because refresh must be able to hide it when there are no
        // entries.
        gap_ = new QWidget;
        gap_->setFixedHeight(8);
        column_->addWidget(gap_);
        QPushButton* add = sectionTextButton(icon_glyphs::plus, QString(), [this] {
            // Works on a copy, since the agent changes only through host_.set. With two entries
            // stored, the blank one lands at index 2 and the new record holds three.
            std::vector<FAQEntry> list = host_.agent().knowledgeBase;
            list.push_back({});
            host_.set(host_.agent().copyWith({.knowledgeBase = list}));
        });
        column_->addWidget(add, 0, Qt::AlignLeading);
        list_->setFollower(add);
        retext(pane_, [hint, add](const AppLocalizations& l) {
            hint->setText(l.inboundAgentKBHint());
            add->setText(l.jobsTemplateQuestionsAdd());
        });
    }

    void refresh(const InboundAgent& a) override {
        list_->setCount(static_cast<int>(a.knowledgeBase.size()));
        gap_->setVisible(!a.knowledgeBase.empty());
    }

    // Whether an entry holds the reservation link follows the template.
    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.knowledgeBase == b.knowledgeBase && a.templateId == b.templateId;
    }

    // Compares entry by entry, so typing in one row leaves the others alone. With three entries
    // and only the second changed, just row 1 is updated. A new count or template takes the full
    // refresh instead: the template can turn any answer into a link answer or back, and equal
    // counts are what make before.knowledgeBase[i] a valid read in the loop.
    void refreshEdited(const InboundAgent& before, const InboundAgent& after) override {
        if (before.knowledgeBase.size() != after.knowledgeBase.size() ||
            before.templateId != after.templateId) {
            refresh(after);
            return;
        }
        for (size_t i = 0; i < after.knowledgeBase.size(); ++i) {
            if (before.knowledgeBase[i] != after.knowledgeBase[i]) {
                list_->updateRow(static_cast<int>(i));
            }
        }
    }

private:
    static QString answerLabel(const AppLocalizations& l, bool link) {
        return link ? l.inboundAgentAddReservationLink() : l.inboundAgentKBAnswer();
    }

    // The input widgets of one row. The answer stays null until showRow first runs, and link
    // records which kind of answer field was last built, so that showRow can tell when it needs
    // another.
    struct FaqRow : QWidget {
        SectionTextField* question = nullptr;
        SectionTextField* answer = nullptr;
        bool link = false;
    };

    // The callbacks capture the position, not the entry, so a row edits whatever entry stands at
    // its index at that moment. The answer field is left to showRow, because its options depend on
    // the entry's content.
    QWidget* makeRow(int index) {
        auto* fields = new FaqRow;
        QVBoxLayout* v = sectionColumn(fields, 12);
        AppTextFieldOptions q;
        q.capitalization = AppCapitalization::sentences;
        q.onChanged = [this, index](const QString& v) { replace(index, {.question = v}); };
        fields->question = new SectionTextField(q);
        v->addWidget(fields->question);
        auto* row = sectionEntryRow(fields, QString(), [this, index] {
            // An empty result means there is nothing to remove, and the agent is left as it is.
            if (auto list = withoutEntry(host_.agent().knowledgeBase, index)) {
                host_.set(host_.agent().copyWith({.knowledgeBase = std::move(*list)}));
            }
        });
        // The list handles the outer row, so the inner fields travel with it as a property. It is
        // stored as QObject*, and showRow must cast it back to exactly FaqRow.
        row->setProperty("faqFields", QVariant::fromValue(static_cast<QObject*>(fields)));
        QToolButton* remove = sectionEntryRemoveButton(row);
        retext(row, [fields, remove](const AppLocalizations& l) {
            fields->question->setLabel(l.jobsTemplateQuestionLabel());
            // Labels can be set before showRow has made the answer field.
            if (fields->answer) {
                fields->answer->setLabel(answerLabel(l, fields->link));
            }
            remove->setToolTip(l.jobsTemplateQuestionRemove());
            remove->setAccessibleName(l.jobsTemplateQuestionRemove());
        });
        return row;
    }

    void showRow(QWidget* row, int index) {
        auto* fields = static_cast<FaqRow*>(row->property("faqFields").value<QObject*>());
        const InboundAgent& a = host_.agent();
        const FAQEntry& entry = a.knowledgeBase[index];
        const bool link = isReservationLink(a, entry);
        // True on the first fill, when deleting the null answer does nothing, and again whenever
        // the entry gains or loses the reservation link. Otherwise the field is kept, and with it
        // the cursor and focus.
        if (!fields->answer || fields->link != link) {
            // The answer's label and keyboard follow whether it holds the reservation link.
            delete fields->answer;
            const AppLocalizations l = t();
            AppTextFieldOptions o;
            o.label = answerLabel(l, link);
            o.keyboardType = link ? AppKeyboardType::url : AppKeyboardType::multiline;
            o.capitalization = AppCapitalization::sentences;
            o.minLines = 2;
            o.maxLines = 4;
            o.onChanged = [this, index](const QString& v) { replace(index, {.answer = v}); };
            fields->answer = new SectionTextField(o);
            fields->link = link;
            static_cast<QVBoxLayout*>(fields->layout())->addWidget(fields->answer);
            // Made again, it would come last in the focus chain: it follows its question.
            QWidget::setTabOrder(fields->question->editor(), fields->answer->editor());
        }
        fields->question->show(entry.question);
        fields->answer->show(entry.answer);
    }

    // Takes only the part that was typed in, question or answer, and applies it to the host's
    // latest list, so edits made since the row was built are kept. An empty result from
    // withEntryChanged leaves the agent untouched.
    void replace(int index, const FAQEntry::Changes& c) {
        if (auto list = withEntryChanged(host_.agent().knowledgeBase, index, c)) {
            host_.set(host_.agent().copyWith({.knowledgeBase = std::move(*list)}));
        }
    }

    SectionEntryList* list_ = nullptr;
    QWidget* gap_ = nullptr;
};
} // namespace

// The section's callbacks go on calling the host after this returns, so the host must outlive the
// section.
std::unique_ptr<InboundAgentSection> makeKnowledgeSection(InboundAgentEditorHost& host) {
    return std::make_unique<KnowledgeSection>(host);
}

} // namespace velquin
