#pragma once

// "/job/:id": one call task with its overview, recipients and results, kept
// current by its JobDetailController while the page is open.

#include "core/jobs/job_response.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/screen_base.h"
#include "features/jobs/job_edit_form.h"
#include "features/jobs/job_edit_state.h"
#include "features/jobs/job_recipient_sheet.h"

#include <exception>
#include <memory>
#include <optional>

#include <QPointer>

namespace velquin {
class AuthActionButton;
class ElidedLabel;
class ScrollVisibilityNotifier;
class SettingsPage;
} // namespace velquin

namespace velquin::jobs {

class JobActions;
class JobEditForm;
class JobDetailController;
class JobRecipientsSection;
class JobBudgetHub;

class JobDetailScreen : public ScreenBase {
    Q_OBJECT
public:
    enum class View { loading, error, empty, content };

    // routeEntry: the router entry whose pops edit mode guards (0: none).
    explicit JobDetailScreen(QString jobId, quint64 routeEntry = 0, QWidget* parent = nullptr);
    ~JobDetailScreen() override;

    JobDetailController* controller() const { return controller_; }
    View view() const { return view_; }
    QWidget* body() const;
    // Null unless the content shows recipients.
    JobRecipientsSection* recipients() const;
    SettingsPage* page() const { return page_; }
    JobActions* actions() const { return actions_; }
    TargetFilter targetFilter() const { return filter_; }
    bool editing() const { return editing_; }
    bool dirty() const { return dirty_; }
    JobEditForm* editForm() const { return editForm_; }
    AuthActionButton* saveButton() const { return saveButton_; }
    // The header's overflow menu as built for the shown job.
    const QList<AppHeaderAction>& menuActions() const { return menu_; }
    void enterEditMode();
    QCoro::Task<void> requestExitEdit();
    QCoro::Task<void> saveEdit();
    // A reused page shows another job: edit mode ends first.
    void setJobId(QString jobId);
    void setTargetFilter(TargetFilter filter);
    // The bottom button (resume or retry failed calls); hidden when none applies.
    AuthActionButton* primaryButton() const { return primary_; }

protected:
    void build() override;
    void retranslate() override { render(true); }
    void retheme() override { render(true); }

private:
    void render(bool force = false);
    QWidget* contentFor(QWidget* column);
    void back();
    void syncActions();
    // Gives the header the job's menu when its entries changed.
    void refreshMenu();
    void installPage();
    void editContentFor(QWidget* column);
    void endEdit();
    void markDirty();
    QCoro::Task<void> pickStart();
    void openSheet(int targetNumber);
    QCoro::Task<void> runSheet(RecipientSheetSnapshot snapshot);
    void reloadSharedLists();

    QString jobId_;
    JobDetailController* controller_ = nullptr;
    SettingsPage* page_ = nullptr;
    JobActions* actions_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    AuthActionButton* primary_ = nullptr;
    TargetFilter filter_ = TargetFilter::all;
    quint64 routeEntry_ = 0;
    bool editing_ = false;
    // Whether the installed page holds the form.
    bool pageEditing_ = false;
    bool dirty_ = false;
    JobEditBuffers editBuffers_;
    QPointer<JobEditForm> editForm_;
    AuthActionButton* saveButton_ = nullptr;
    QWidget* cancelButton_ = nullptr;
    // The overflow menu the header was built with.
    QList<AppHeaderAction> menu_;
    QStringList menuKey_;
    QPointer<JobRecipientsSection> recipients_;
    // The filter chips, updated in place while the page shows the same job.
    QPointer<QWidget> chips_;
    // The page the last content was built into, and whether it was the form.
    QPointer<QWidget> renderedPage_;
    bool renderedEditing_ = false;
    JobBudgetHub* budgetHub_ = nullptr;
    View view_ = View::loading;
    // What was rendered last (the job by its revision): a poll that changed
    // nothing rebuilds nothing.
    std::optional<quint64> renderedJob_;
    std::exception_ptr renderedRefreshError_;
    bool renderedOnce_ = false;
    // The chrome this page hides while scrolling down; shown again when it goes.
    std::weak_ptr<ScrollVisibilityNotifier> scrollVisibility_;
};

} // namespace velquin::jobs
