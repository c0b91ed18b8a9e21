// The next step of a workflow: the cards of the workspace (a missing step
// with its checklist open, coverage with its countries, a failed check, a
// ready workflow), the same step in its sheet, and the way back above the
// profile routes.

#include "tools/kit_preview/gallery.h"
#include "tools/kit_preview/modal_stage.h"

#include "core/adaptive/window_size_class.h"
#include "core/providers/app_providers.h"
#include "core/shared/shared_providers.h"
#include "core/storage/preferences.h"
#include "core/widgets/app_bottom_sheet.h"
#include "features/build/workflow_next_step.h"
#include "features/build/workflow_return_banner.h"
#include "features/build/workflow_setup_return.h"
#include "features/build/workflow_step_parts.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// The arguments are what tells the stages apart. User, number and countries are the same in every
// snapshot, and active affects the number alone, not the capacity, so a call has to pass a pair
// that fits together.
WorkflowReadiness snapshot(qint64 credits, qint64 reserved, qint64 capacity, bool active) {
    WorkflowReadiness r;
    r.userId = QStringLiteral("preview");
    r.availableCredits = credits;
    r.reservedCredits = reserved;
    r.didCapacity = capacity;
    r.numbers.push_back(
        WorkflowNumber{QStringLiteral("+15550100"), QString(), true, true, active, QString()});
    r.numberCountries = {QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("GB"),
                         QStringLiteral("DE")};
    r.hasPendingOrder = false;
    return r;
}

// Owns the banner's container; made after the banner, so it goes after it.
class ContainerOwner : public QObject {
public:
    // Takes the container over. As a QObject with a parent it is deleted along with that parent,
    // and the container with it.
    ContainerOwner(std::unique_ptr<ProviderContainer> container, QObject* parent)
        : QObject(parent), container_(std::move(container)) {}

private:
    std::unique_ptr<ProviderContainer> container_;
};

// Works for both sheet classes, as they each have placeIn(). The stage may outlive the sheet, so
// the callback checks the QPointer and returns an empty rectangle once the sheet is gone.
template <typename Sheet> QWidget* staged(Sheet* sheet, QWidget* page) {
    QPointer<Sheet> s(sheet);
    return new ModalStage(
        sheet, [s](const QRect& area) { return s ? s->placeIn(area) : QRect(); }, 480, true, page);
}

void buildWorkflow(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace16);

    // The banner of a user who left the outreach workspace for a setup step.
    auto prefs = std::make_shared<InMemoryPreferences>();
    // The stored entry belongs to one server address and one user. The user part must stay equal
    // to profile.userId below, and the host to the one given to apiUrlSettingProvider, for the
    // entry to fit the banner's user.
    prefs->setValue(workflowSetupReturnKey(QStringLiteral("https://api.example.test/api/v1"), "preview"),
                    QStringLiteral("recruiting_outreach"));
    BasicProfile profile;
    profile.userId = QStringLiteral("preview");
    auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        apiUrlSettingProvider.overrideWithValue(QStringLiteral("https://api.example.test")),
        preferencesProvider.overrideWithValue(prefs),
        profileProvider.overrideWithValue(profile),
    });
    auto* banner = new WorkflowReturnBanner;
    // The banner gets a bare pointer and does not own the container. Moving the unique_ptr below
    // leaves the object where it is, so the pointer stays good.
    banner->setContainer(container.get());
    column->addWidget(banner);
    // Not a leak: the page owns this object as its parent. Qt deletes children in the order they
    // were added, and the banner became a child through addWidget() above, so this line must stay
    // below that one.
    new ContainerOwner(std::move(container), page);

    auto* cards = new QVBoxLayout;
    cards->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, DesignTokens::kSpace16);
    cards->setSpacing(DesignTokens::kSpace16);
    // Joined to the page's column while still empty, so that each card added below gets its parent
    // at once. ensureBuilt() further down depends on that.
    column->addLayout(cards);

    // No credits available, though three are reserved; number and capacity are in order, so
    // credits are the one thing missing.
    auto* credits = new WorkflowNextStep({.capability = VelquinCapability::aiReceptionist,
                                          .stage = WorkflowStage::credits,
                                          .readiness = snapshot(0, 3, 1, true)});
    cards->addWidget(credits);
    // Here there are credits, but no capacity and no active number.
    auto* coverage = new WorkflowNextStep({.capability = VelquinCapability::sms,
                                           .stage = WorkflowStage::coverage,
                                           .readiness = snapshot(5, 0, 0, false)});
    cards->addWidget(coverage);
    // The failed check has no readiness to pass, so that member keeps its default. No pointer is
    // kept, as the loop below leaves this card as it is.
    cards->addWidget(new WorkflowNextStep(
        {.capability = VelquinCapability::calling, .stage = WorkflowStage::checking, .failed = true}));
    auto* ready = new WorkflowNextStep({.capability = VelquinCapability::calling,
                                        .stage = WorkflowStage::ready,
                                        .readiness = snapshot(5, 0, 1, true)});
    cards->addWidget(ready);
    // Built once parented; the folds open for the picture.
    for (WorkflowNextStep* step : {credits, coverage, ready}) {
        step->ensureBuilt();
        // Asked after ensureBuilt(), and tested because a step need not have both folds: a stage
        // without one returns null.
        if (step->checklistSection()) {
            step->checklistSection()->setExpanded(true);
        }
        if (step->countriesSection()) {
            step->countriesSection()->setExpanded(true);
        }
    }

    const AppLocalizations l10n = AppLocalizations::of(page);
    // A bare holder without margins for the sheet's content. It has no parent yet and is handed to
    // whichever sheet is made below.
    auto* padded = new QWidget;
    auto* inside = new QVBoxLayout(padded);
    inside->setContentsMargins(0, 0, 0, 0);
    // Capacity is there but the number is not active, which leaves the number as the open step.
    // inSheet is set here alone; the cards above keep the default.
    inside->addWidget(new WorkflowNextStep({.capability = VelquinCapability::sms,
                                            .stage = WorkflowStage::number,
                                            .readiness = snapshot(5, 0, 1, false),
                                            .inSheet = true}));
    AppBottomSheetOptions options;
    options.title = l10n.workflowNumberTitle();
    options.maxHeightFactor = 0.9;
    // Just one of the two sheets is made, so the content is handed over once. The choice is not
    // repeated when the window changes size.
    if (isCompact(page)) {
        column->addWidget(staged(new AppBottomSheet(padded, options), page));
    } else {
        column->addWidget(staged(new AppDialogSheet(padded, options), page));
    }
}

const SectionRegistration workflow{QStringLiteral("workflow"), buildWorkflow};

} // namespace
} // namespace velquin::kit_preview
