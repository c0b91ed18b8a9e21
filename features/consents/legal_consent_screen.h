#pragma once

#include "core/widgets/screen_base.h"
#include "features/consents/consent_records.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QPushButton;

namespace velquin {

class BusyButton;
class ConsentCheckboxTile;
class ConsentPage;

// The five versions to record, in the fixed order: the profile's future,
// else the value held now, else a forced reload (whose failure is raised).
QCoro::Task<std::vector<std::pair<QString, QString>>>
legalConsentVersionsToRecord(ProviderContainer* container);

// "/legal/consent": the five mandatory consents, each ticked anew, recorded
// together; the way on is "/splash", the only other way out signing out.
class LegalConsentScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit LegalConsentScreen(QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    ConsentPage* page() const { return page_; }
    ConsentCheckboxTile* tile(int row) const { return tiles_.at(row); }
    // The "View" button of a row, or null for the age row.
    QPushButton* viewButton(int row) const { return views_.at(row); }
    BusyButton* acceptButton() const { return accept_; }
    QPushButton* signOutButton() const { return signOut_; }

protected:
    void build() override;
    void retranslate() override { sync(); }
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void accept();
    void openDoc(int row);
    void signOut();

    std::optional<BasicProfile> profile_;
    std::array<bool, 5> ticked_{};
    bool busy_ = false;
    ConsentPage* page_ = nullptr;
    std::array<ConsentCheckboxTile*, 5> tiles_{};
    std::array<QPushButton*, 5> views_{};
    BusyButton* accept_ = nullptr;
    QPushButton* signOut_ = nullptr;
};

} // namespace velquin
