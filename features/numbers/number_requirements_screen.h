#pragma once

// "/profile/select-number/requirements/:country": the documents and details
// a country's carriers need, sent as one journaled submission; a submission
// still in the journal shows in the recovery panel above the form, which
// stays read-only until its final result is acknowledged.

#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/numbers/number_requirements_rules.h"
#include "features/numbers/regulatory_submission_store.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppLocalizations;
class AppTextController;
class RequirementCard;

// The pending submission above the form, with only the actions its state allows.
class RegulatoryRecoveryPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> reload;
        std::function<void()> check;
        std::function<void()> retryOriginal;
        std::function<void()> resume;
        std::function<void()> cancel;
        std::function<void()> acknowledge;
    };
    RegulatoryRecoveryPanel(std::shared_ptr<RegulatorySubmission> submission, Actions actions,
                            QWidget* parent = nullptr);

    // While loading the panel keeps what it showed last.
    void update(bool loading, bool busy);
    bool shown() const { return snapshot_.has_value(); }

private:
    struct Snapshot {
        bool known = false;
        bool failed = false;
        bool retryable = false;
        std::optional<RegulatoryResult> result;
    };
    void render();

    std::shared_ptr<RegulatorySubmission> submission_;
    Actions actions_;
    std::optional<Snapshot> snapshot_;
    bool loading_ = true;
    bool busy_ = false;
};

class NumberRequirementsScreen : public ScreenBase {
    Q_OBJECT
public:
    // The file selector: a path, or none when cancelled.
    using FilePicker = std::function<std::optional<QString>(QWidget* parent)>;

    explicit NumberRequirementsScreen(QString country, QWidget* parent = nullptr);
    ~NumberRequirementsScreen() override;

    // An empty picker puts back the platform's file dialog.
    static void setFilePickerForTesting(FilePicker picker);
    // The file dialog's one filter: the kinds the service takes, named as the hint names them.
    static QString documentFilter(const AppLocalizations& t);

    const QString& country() const { return country_; }
    bool canEdit() const;
    bool attempted() const { return attempted_; }
    const std::map<QString, QString>& collected() const { return collected_; }
    RegulatoryRecoveryPanel* panel() const { return panel_; }

protected:
    void build() override;
    void retranslate() override { renderContent(); }

private:
    friend class RequirementCard;

    void loadRequirements();
    void loadSubmission();
    void renderContent();
    void refreshForm();
    void refreshPanel();
    QWidget* countryHeader();
    QWidget* buildSkeleton();
    QWidget* buildForm();
    void pickAndUpload(const NumberRequirement& requirement);
    void openAddressForm(const NumberRequirement& requirement);
    void submit();
    void scrollToCard(QWidget* card);
    void recoveryAction(std::function<QCoro::Task<void>()> action);
    void acknowledgeSubmission();
    AppTextController* editorFor(const QString& id);

    QString country_;
    std::optional<std::vector<NumberRequirement>> requirements_;
    std::exception_ptr loadError_;
    std::map<QString, QString> collected_;
    std::map<QString, QString> uploadedNames_;
    std::map<QString, AppTextController*> editors_;
    std::vector<RequirementCard*> cards_;
    bool attempted_ = false;
    std::optional<QString> uploading_;
    bool busy_ = false;
    bool loadingJournal_ = true;

    std::shared_ptr<RegulatorySubmission> submission_;
    RegulatoryRecoveryPanel* panel_ = nullptr;
    RebuildFocus focus_{this};
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QPushButton* submitButton_ = nullptr;
};

void registerNumberRequirementsScreen();

} // namespace velquin
