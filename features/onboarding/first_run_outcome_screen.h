#pragma once

// "/onboarding/outcomes": which workflows the user wants and, with two or
// more, which to start with; saved to the profile before the start page.
// With "edit=1" the same choice edits the saved answer.

#include "core/models/velquin_capability.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"

#include <QPointer>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace velquin {

class AuthActionButton;
struct BasicProfile;

// The saved choices as the screen restores them: the normalized preferred
// capabilities added to selected, and the saved primary (live call notes as
// calling) when it is among them.
void applySavedFirstRunChoices(const BasicProfile& profile, std::vector<VelquinCapability>& selected,
                               std::optional<VelquinCapability>& primary);

class FirstRunOutcomeScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit FirstRunOutcomeScreen(bool editMode = false, QWidget* parent = nullptr);

    bool editMode() const { return edit_; }
    // In the offered order.
    const std::vector<VelquinCapability>& selection() const { return selected_; }
    std::optional<VelquinCapability> primary() const { return primary_; }
    bool inPrimaryStep() const { return primaryStep_; }
    bool saving() const { return saving_; }
    bool restoring() const { return restoring_; }
    bool choicesReady() const;

    void tap(VelquinCapability capability);
    // The main button: continue (first run) or save (edit mode).
    void submit();
    void skip();
    void back();
    void restore();

protected:
    void build() override;
    void retranslate() override { render(); }
    void retheme() override { render(); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    // First run: on to the start page; edit mode: back where it came from.
    void save(VelquinCapability primary);
    void showRetry();

    bool edit_;
    std::vector<VelquinCapability> selected_;
    std::optional<VelquinCapability> primary_;
    bool primaryStep_ = false;
    bool saving_ = false;
    bool restoring_ = false;
    bool restoreFailed_ = false;
    QVBoxLayout* root_ = nullptr;
    QPointer<QWidget> page_;
    RebuildFocus focus_{this};
};

void registerFirstRunScreens();

} // namespace velquin
