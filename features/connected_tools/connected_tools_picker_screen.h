#pragma once

#include "core/widgets/screen_base.h"
#include "features/connected_tools/tool_picker_state.h"

#include <QMap>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velquin {
class AppListTile;
class ToolRowsView;
} // namespace velquin

namespace velquin {

struct ConnectedToolsPickerParams {
    std::vector<MCPServerSelection> initialChoice;
    // When given, its answer replaces initialChoice once loaded.
    std::function<QCoro::Task<std::vector<MCPServerSelection>>()> loadChoice;
    // Receives the cleaned choice; a failure keeps the page and its choice.
    std::function<QCoro::Task<void>(std::vector<MCPServerSelection>)> onSave;
    ConnectedToolsAudience audience = ConnectedToolsAudience::receptionist;
    QString backRoute;
};

// The one page on which a tool choice is made: per tool server off, all
// tools or chosen ones, with "when to use" notes and a name prefix.
class ConnectedToolsPickerScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit ConnectedToolsPickerScreen(ConnectedToolsPickerParams params, QWidget* parent = nullptr);

    const ToolPickerState& state() const { return state_; }
    bool isLoading() const { return loading_; }
    bool isSaving() const { return saving_; }
    QPushButton* doneButton() const { return done_; }
    QWidget* body() const { return body_; }

    void setMode(const QString& serverId, ToolPickerMode mode);
    void toggleTool(const QString& serverId, const QString& tool, bool on);
    void removeTool(const QString& serverId, const QString& tool);
    void setInstruction(const QString& serverId, const QString& tool, const QString& text);
    void done();
    void load();
    // Starts the server's sign-in, then reads the catalogue again.
    void reconnect(const QString& serverId);
    bool isReconnecting() const { return reconnecting_; }

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void renderCard(const QString& serverId);
    QWidget* accountCard(const ConnectedToolsAccount& account);
    // The open card's tools as a painted list, kept in toolViews_.
    ToolRowsView* toolList(const ConnectedToolsAccount& account);
    QString cardSummary(const ConnectedToolsAccount& account) const;
    bool refreshToolRows(const QString& serverId, const QString& tool);
    // The open card's rows from the working choice (rows that differ change).
    void refreshToolModel(const QString& serverId);
    QWidget* removedCard(const QString& serverId);
    QWidget* intro() const;
    void refreshDone();
    int instructionLimit() const;

    ConnectedToolsPickerParams params_;
    ToolPickerState state_;
    std::optional<ConnectedToolsCatalog> catalog_;
    std::exception_ptr error_;
    bool loading_ = true;
    bool saving_ = false;
    bool reconnecting_ = false;
    // Each account's named tools, worked out once per load.
    QMap<QString, QMap<QString, QStringList>> named_;
    QSet<QString> expanded_;
    QSet<QString> advancedOpen_;
    QVBoxLayout* page_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* bodyHost_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<QVBoxLayout> cards_;
    QMap<QString, QPointer<QWidget>> cardWidgets_;
    // An open card's tool list and each card's header, for changes in place.
    QMap<QString, QPointer<ToolRowsView>> toolViews_;
    QMap<QString, QPointer<AppListTile>> cardHeads_;
    QPointer<QPushButton> done_;
};

// "/settings/assistant-tools": the picker over the assistant's saved choice,
// saving to the service itself.
class AssistantConnectedToolsScreen : public ConnectedToolsPickerScreen {
    Q_OBJECT
public:
    explicit AssistantConnectedToolsScreen(QWidget* parent = nullptr);
};

// Pushes "/connected-tools" with these parameters: the page of an owner that
// keeps the choice in its own form and takes it in onSave.
void pushConnectedToolsPicker(ConnectedToolsPickerParams params);

// Binds "/settings/assistant-tools" and "/connected-tools".
void registerConnectedToolsScreens();

} // namespace velquin

Q_DECLARE_METATYPE(velquin::ConnectedToolsPickerParams)
