#pragma once

// "/job/:id": one call task with its overview, recipients and results, kept
// current by its JobDetailController while the page is open.

#include "core/jobs/job_response.h"
#include "core/widgets/screen_base.h"

#include <exception>
#include <memory>
#include <optional>

#include <QPointer>

namespace velquin {
class ElidedLabel;
class ScrollVisibilityNotifier;
class SettingsPage;
} // namespace velquin

namespace velquin::jobs {

class JobDetailController;
class JobRecipientsSection;

class JobDetailScreen : public ScreenBase {
    Q_OBJECT
public:
    enum class View { loading, error, empty, content };

    explicit JobDetailScreen(QString jobId, QWidget* parent = nullptr);
    ~JobDetailScreen() override;

    JobDetailController* controller() const { return controller_; }
    View view() const { return view_; }
    QWidget* body() const;
    // Null unless the content shows recipients.
    JobRecipientsSection* recipients() const;
    SettingsPage* page() const { return page_; }

protected:
    void build() override;
    void retranslate() override { render(true); }
    void retheme() override { render(true); }

private:
    void render(bool force = false);
    QWidget* contentFor(QWidget* column);
    void back();

    QString jobId_;
    JobDetailController* controller_ = nullptr;
    SettingsPage* page_ = nullptr;
    QPointer<JobRecipientsSection> recipients_;
    View view_ = View::loading;
    // What was rendered last: a poll that changed nothing rebuilds nothing.
    std::optional<JobResponse> renderedJob_;
    std::exception_ptr renderedRefreshError_;
    bool renderedOnce_ = false;
    // The chrome this page hides while scrolling down; shown again when it goes.
    std::weak_ptr<ScrollVisibilityNotifier> scrollVisibility_;
};

} // namespace velquin::jobs
