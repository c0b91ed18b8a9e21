/*
 * Builds the tools part of the receptionist editor: a checkbox for each offered built-in tool, and
 * below them a tile that summarises the chosen integration tools. build() creates the widgets, a
 * click writes a changed copy of the agent through host_.set(), and refresh() carries an agent's
 * values back into the widgets. The picker behind the tile is reached through a function kept in a
 * static, so setReceptionistToolPickerOpener() has to run before a tap on the tile does anything.
 */
#include "core/widgets/elided_label.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"

#include <QCheckBox>
#include <QUrl>
#include <QVBoxLayout>

namespace velquin {

namespace {
// The function-local static is created on first use, so the setter works whatever the order in
// which other static objects are initialised. It starts empty, which openPicker() tests for.
std::function<void(ConnectedToolsPickerParams)>& pickerOpener() {
    static std::function<void(ConnectedToolsPickerParams)> open;
    return open;
}

class ToolsSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        column_->setSpacing(0);
        for (const QString& id : offeredBuiltInTools()) {
            auto* box = new QCheckBox;
            box->setObjectName(QStringLiteral("tool.") + id);
            // QCheckBox emits clicked for the user's action but not for setChecked(), so refresh()
            // can tick boxes without writing back to the host.
            QObject::connect(box, &QCheckBox::clicked, pane_, [this, id](bool ticked) {
                const InboundAgent& a = host_.agent();
                // An agent without a selection starts from a default one, so its first tick
                // creates the selection. Starting from the existing one keeps its other fields.
                ToolSelection s = a.toolSelection.value_or(ToolSelection{});
                s.builtIn = toggledBuiltIn(s.builtIn, id, ticked);
                host_.set(a.copyWith({.toolSelection = s}));
            });
            boxes_.emplace_back(id, box);
            column_->addWidget(box);
            // Two tools get a helper line; for the others text stays null, and the retext callback
            // tests that before writing.
            ElidedLabel* text = nullptr;
            if (id == QLatin1String("take_message") || id == QLatin1String("escalate_to_owner")) {
                text = sectionHelperText(QString());
                text->setContentsMargins(28, 0, 0, 4);
                column_->addWidget(text);
            }
            retext(box, [box, text, id](const AppLocalizations& l) {
                box->setText(toolLabel(l, id));
                if (text) {
                    text->setText(id == QLatin1String("take_message")
                                      ? l.inboundAgentToolTakeMessageDescription()
                                      : l.inboundAgentToolEscalateToOwnerDescription());
                }
            });
        }
        column_->addSpacing(12);
        tile_ = new IntegrationToolsTile({.choice = std::vector<MCPServerSelection>(),
                                          .checking = false,
                                          .onTap = [this] { openPicker(); },
                                          .title = std::nullopt,
                                          .padding = QMargins(0, 12, 0, 12)});
        tile_->setObjectName(QStringLiteral("receptionist-integration-tools-summary"));
        column_->addWidget(tile_);
        column_->addSpacing(12);
    }

    void refresh(const InboundAgent& a) override {
        const QStringList builtIn = a.toolSelection ? a.toolSelection->builtIn : QStringList();
        for (const auto& [id, box] : boxes_) {
            box->setChecked(builtIn.contains(id));
        }
        const std::vector<MCPServerSelection> choice = receptionistToolChoice(a);
        // shownChoice_ starts empty, like the choice the tile was built with, so an agent with no
        // integration tools causes no update on the first refresh.
        if (choice != shownChoice_) {
            shownChoice_ = choice;
            tile_->setChoice(choice);
        }
    }

    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.toolSelection == b.toolSelection && a.mcpServerSelections == b.mcpServerSelections;
    }

private:
    void openPicker() {
        const std::function<void(ConnectedToolsPickerParams)>& open = pickerOpener();
        if (!open) {
            return;
        }
        const InboundAgent& a = host_.agent();
        ConnectedToolsPickerParams p;
        p.initialChoice = receptionistToolChoice(a);
        p.audience = ConnectedToolsAudience::receptionist;
        // The id is encoded so that it stays one path segment: "a/b" becomes "a%2Fb".
        p.backRoute =
            QStringLiteral("/inbound-agents/") + QString::fromLatin1(QUrl::toPercentEncoding(a.agentId));
        // The picker can save after the pane is gone, so the raw host pointer is used only while
        // the pane still exists. The agent is read again at that moment, which keeps edits made
        // since the picker opened.
        QPointer<ScreenBase> pane(pane_);
        InboundAgentEditorHost* host = &host_;
        // Only the edited copy changes; the editor's own save sends it.
        p.onSave = [pane, host](std::vector<MCPServerSelection> choice) -> QCoro::Task<void> {
            if (pane) {
                host->set(withToolChoice(host->agent(), choice));
            }
            co_return;
        };
        open(std::move(p));
    }

    std::vector<std::pair<QString, QCheckBox*>> boxes_;
    IntegrationToolsTile* tile_ = nullptr;
    std::vector<MCPServerSelection> shownChoice_;
};
} // namespace

void setReceptionistToolPickerOpener(std::function<void(ConnectedToolsPickerParams)> open) {
    pickerOpener() = std::move(open);
}

std::unique_ptr<InboundAgentSection> makeToolsSection(InboundAgentEditorHost& host) {
    return std::make_unique<ToolsSection>(host);
}

} // namespace velquin
