#pragma once

// "/job/create": composing one call task page by page (template, objective,
// recipients, values, review) and sending it once; an unresolved earlier
// request is shown for checking or resending instead of the pages.

#include "core/widgets/screen_base.h"
#include "features/jobs/create_job_controller.h"
#include "features/jobs/create_job_pages.h"
#include "features/jobs/save_as_template.h"

#include <QPointer>

#include <optional>

class QScrollArea;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace velquin {
class AuthActionButton;
class AppPageHeader;
} // namespace velquin

namespace velquin::jobs {

class PrepaidNotice;

class CreateJobScreen : public ScreenBase {
    Q_OBJECT
public:
    // routeEntry: the router entry whose pops this screen guards (0: none).
    explicit CreateJobScreen(quint64 routeEntry = 0, QWidget* parent = nullptr);
    ~CreateJobScreen() override;

    CreateJobController* controller() const { return controller_; }
    CreateJobPage* page() const { return page_; }
    AuthActionButton* bottomButton() const { return bottom_; }
    // "Call yourself to test" on the draft page.
    AuthActionButton* testCallButton() const { return testCall_; }
    bool testCalling() const { return testCalling_; }
    void testCall();
    AppPageHeader* header() const { return header_; }
    PrepaidNotice* unavailableNotice() const { return notice_; }
    bool jobsAvailable() const { return jobsAvailable_; }
    const std::vector<RecipientSuggestion>& suggestions() const { return suggestions_; }

    // The header's back, Escape and a refused pop: a sub-page opens its
    // parent, the draft asks before discarding changes.
    void attemptLeave();
    void pressBottomButton();
    // The template or blank, after the sheet or dialog said yes.
    void selectTemplate(std::optional<JobTemplate> jobTemplate);
    // Searches now (the field's edits wait 300 ms).
    void search(const QString& query);
    void onSearchChanged(const QString& query);
    void buildDefaultSuggestions();
    // A typed or chosen number; the notices of a full list, a duplicate and a
    // bad number.
    void applySelection(const QString& number, std::optional<QString> name = std::nullopt);
    void chooseSuggestion(const RecipientSuggestion& suggestion);
    QString launchLabel() const;
    // The header menu's "Save as template": the sheet, then the request.
    bool canSaveAsTemplate() const;
    void saveAsTemplate();
    void persistTemplate(SaveAsTemplateChoice choice);
    bool savingTemplate() const { return savingTemplate_; }

protected:
    void build() override;
    void retranslate() override;
    void retheme() override { renderPage(true); }
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderHeader();
    void renderPage(bool force = false);
    void renderBottom();
    void handleSubmit();
    void runRecovery(bool resend);
    void finish(const SubmitOutcome& outcome);
    CreateJobEnvironment environment();
    // After the next frame: the problem's place glides in under the header;
    // the objective then takes the focus.
    void revealProblem(DraftAnchor anchor);

    quint64 routeEntry_ = 0;
    bool shownOnce_ = false;
    CreateJobController* controller_ = nullptr;
    AppPageHeader* header_ = nullptr;
    QVBoxLayout* headerHost_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QVariantAnimation> problemScroll_;
    QVBoxLayout* bodyHost_ = nullptr;
    QPointer<CreateJobPage> page_;
    PrepaidNotice* notice_ = nullptr;
    QWidget* noticeHost_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    AuthActionButton* bottom_ = nullptr;
    AuthActionButton* testCall_ = nullptr;
    bool testCalling_ = false;
    QTimer* searchDebounce_ = nullptr;
    std::vector<RecipientSuggestion> suggestions_;
    bool jobsAvailable_ = true;
    // What the page and header were built for.
    std::optional<TaskSection> shownSection_;
    std::optional<CreateJobMode> shownMode_;
    bool leaving_ = false;
    bool savingTemplate_ = false;
    std::optional<bool> shownCanSave_;
};

// "/job/create".
void registerCreateJobScreen();

} // namespace velquin::jobs
