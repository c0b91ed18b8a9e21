#pragma once

// Where the receptionist editor places its sections: a card with a heading
// each, or, for a receptionist made from a template, the guided rows: the
// priorities first, then "More settings" with the rest. Rows open and close
// only by the user's tap or to show a field with an error.

#include "core/widgets/screen_base.h"
#include "features/inbound_agents/inbound_agent_template.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"

#include <QPointer>

#include <functional>

#include <map>
#include <optional>
#include <set>

class QVBoxLayout;

namespace velquin {

class AppListTile;
class AppSectionHeader;
class ElidedLabel;

class ReceptionistSectionsView : public ScreenBase {
    Q_OBJECT
public:
    explicit ReceptionistSectionsView(bool guided, QWidget* parent = nullptr);

    // Takes the section's content; call in section order, before the first refresh.
    void addSection(const QString& sectionId, QWidget* content);
    void refresh(const InboundAgent& agent);
    // Opens the row (and "More settings" when needed) that holds the section.
    void reveal(const QString& sectionId);
    // Whether the section's content is on the page: always outside the guided
    // rows; within them only in an open row that is itself shown.
    bool isShowing(const QString& sectionId) const;
    // Called when content that was closed comes into view, so its section can
    // make its fields and catch up with the record.
    void setOnShown(std::function<void()> onShown) { onShown_ = std::move(onShown); }
    // Fields made after the rows come last in the focus chain: puts the
    // section's focusable widgets right after its row, in their order.
    void followRow(const QString& sectionId);

    bool isGuided() const { return guided_; }
    const std::vector<SetupSection>& priorities() const { return priorities_; }
    bool isOpen(SetupSection section) const { return expanded_.contains(section); }
    bool moreShown() const { return showMore_; }
    void toggle(SetupSection section);
    void toggleMore();
    AppListTile* row(SetupSection section) const;
    AppListTile* moreRow() const { return moreRow_; }
    AppSectionHeader* header() const { return header_; }

protected:
    void build() override;
    void retranslate() override { relayout(); }

private:
    struct Row {
        QWidget* holder = nullptr;
        AppListTile* tile = nullptr;
        QWidget* body = nullptr;
    };
    void buildGuided();
    void shown();
    void relayout();
    void refreshRow(SetupSection section);
    QString plainTitle(const QString& sectionId) const;

    bool guided_;
    QVBoxLayout* column_ = nullptr;
    std::vector<std::pair<QString, QWidget*>> contents_;
    std::optional<InboundAgent> agent_;
    std::optional<std::vector<InboundAgentTemplate>> templates_;
    std::optional<InboundAgentTemplate> template_;
    std::vector<SetupSection> priorities_;
    bool prioritiesKnown_ = false;
    std::set<SetupSection> expanded_;
    bool showMore_ = false;
    std::map<SetupSection, Row> rows_;
    std::map<QString, ElidedLabel*> headings_;
    AppSectionHeader* header_ = nullptr;
    AppListTile* moreRow_ = nullptr;
    QWidget* moreRows_ = nullptr;
    std::function<void()> onShown_;
};

} // namespace velquin
