#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/inbound_agents/inbound_agent.h"

#include <QHash>
#include <QPointer>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppListTile;
class AppPageHeader;
class ExtendedFab;

// "/inbound-agents": the user's receptionists, a switch on each row. Switching
// one off is a request from here; switching one on opens its editor, where
// activation asks for the credit quote first.
class InboundAgentsListScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit InboundAgentsListScreen(QWidget* parent = nullptr);

    // The rows shown now, in the list's order.
    QList<AppListTile*> rows() const;
    ExtendedFab* addButton() const { return add_; }
    AppPageHeader* header() const { return header_; }
    QWidget* body() const { return body_; }
    void reload();

protected:
    void build() override;
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct RowState {
        bool busy = false;
        std::optional<bool> pendingEnabled;
        std::optional<InboundAgent> shown;
    };

    void buildHeader();
    void render();
    void placeAddButton();
    bool showAdd() const;
    void onSwitchChanged(const InboundAgent& agent, bool on);
    void openTemplates();

    AsyncValue<std::vector<InboundAgent>> agents_;
    bool available_ = true;
    QHash<QString, RowState> rowStates_;
    QVBoxLayout* page_ = nullptr;
    AppPageHeader* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* bodyHost_ = nullptr;
    QPointer<QWidget> body_;
    RebuildFocus focus_{this};
    ExtendedFab* add_ = nullptr;
};

} // namespace velquin
