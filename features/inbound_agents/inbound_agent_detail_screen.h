#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/inbound_agents/inbound_agent_editor_rules.h"
#include "features/inbound_agents/inbound_agent_sections.h"

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <set>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppListTile;
class AppPageHeader;
class ReceptionistPreviewRecoveryPanel;
class ReceptionistSectionsView;

struct InboundAgentDetailArgs {
    QString agentId;
    bool firstRun = false;
    bool preview = false;
    // The router entry the screen stands in; its pops meet the discard question.
    quint64 routeEntry = 0;
};

// "/inbound-agents/:id": one receptionist's editor. It keeps an edited copy,
// saves it whole, switches it on after the credit quote and gives it a number.
class InboundAgentDetailScreen : public ScreenBase, public InboundAgentEditorHost {
    Q_OBJECT
public:
    explicit InboundAgentDetailScreen(InboundAgentDetailArgs args, QWidget* parent = nullptr);
    ~InboundAgentDetailScreen() override;

    // InboundAgentEditorHost
    const InboundAgent& agent() const override;
    void set(InboundAgent agent) override;
    std::optional<QString> fieldError(const QString& fieldId) const override;
    void clearFieldError(const QString& fieldId) override;
    const std::vector<CalendarSuggestion>& calendarSuggestions() const override {
        return calendarSuggestions_;
    }

    bool hasAgent() const { return agent_.has_value(); }
    bool isDirty() const;
    bool isSaving() const { return saving_; }
    const FieldErrors& fieldErrors() const { return fieldErrors_; }

    AppPageHeader* header() const { return header_; }
    QPushButton* saveButton() const { return save_; }
    AppListTile* enabledRow() const { return enabledRow_; }
    AppListTile* recordRow() const { return recordRow_; }
    QPushButton* assignButton() const { return assign_; }
    QWidget* body() const { return column_; }
    ReceptionistPreviewRecoveryPanel* recoveryPanel() const { return panel_; }
    ReceptionistSectionsView* sectionsView() const { return sectionsView_; }

    void save();
    void attemptLeave();
    void confirmDelete();
    void toggleEnabled(bool on);
    void assignPhoneNumber();
    // Saves, then places an in-app call to the receptionist.
    void test();
    QPushButton* testButton() const { return test_; }
    QPushButton* previewCardButton() const { return previewCardButton_; }
    QWidget* unavailableNotice() const { return notice_; }
    int previewRuns() const { return previewRuns_; }
    bool isTesting() const { return testing_; }

protected:
    void build() override;
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onRecord(const AsyncValue<std::optional<InboundAgent>>& value);
    void render();
    void renderHeader();
    QWidget* buildEnabledCard();
    void ensureSections();
    // After an edit from before, a section already shown is told only when its part changed.
    void updateShownSections(const InboundAgent* before = nullptr);
    void markPristine();
    bool validateBeforeSave(bool activating);
    void scrollToField(const QString& fieldId);
    // Opens the guided row that holds the field.
    void revealField(const QString& fieldId);
    void loadCalendarSuggestions();
    void leaveScreen();
    void retryLoad();
    void showMessage(const QString& text, bool error);
    QWidget* buildPreviewCard();
    bool canPreview() const { return previewAvailable_ && !saving_ && !testing_; }

    InboundAgentDetailArgs args_;
    AsyncValue<std::optional<InboundAgent>> record_;
    std::optional<InboundAgent> agent_;
    std::optional<QString> pristineJson_;
    bool saving_ = false;
    bool testing_ = false;
    bool leaving_ = false;
    FieldErrors fieldErrors_;
    int previewRuns_ = 0;
    bool previewAvailable_ = true;
    bool receptionistAvailable_ = true;

    QVBoxLayout* page_ = nullptr;
    AppPageHeader* header_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* previewCardButton_ = nullptr;
    QPointer<QWidget> notice_;
    QPointer<QWidget> previewCard_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QPointer<QWidget> placeholder_;
    QPointer<QWidget> errorPanel_;
    QPointer<QWidget> enabledCard_;
    // The rows built anew by render keep the keyboard on the same row
    // (a switch flipped, a dialog confirmed or a request failed).
    RebuildFocus focus_{this};
    AppListTile* enabledRow_ = nullptr;
    AppListTile* recordRow_ = nullptr;
    QPushButton* assign_ = nullptr;
    QWidget* sectionsArea_ = nullptr;
    ReceptionistPreviewRecoveryPanel* panel_ = nullptr;
    ReceptionistSectionsView* sectionsView_ = nullptr;
    std::vector<std::pair<QString, std::unique_ptr<InboundAgentSection>>> sections_;
    std::vector<CalendarSuggestion> calendarSuggestions_;
    // The sections shown at least once (a closed guided row's section waits).
    std::set<QString> sectionsMade_;
};

} // namespace velquin
