#pragma once

// "/profile/select-number": pick a country, search its stock of numbers and
// rent one through the order journal; an order still in the journal shows
// in the recovery panel, which checks, resends or acknowledges it.

#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/numbers/number_order_store.h"
#include "features/numbers/number_requirements_rules.h"
#include "features/numbers/select_number_rules.h"

#include <QPointer>

#include <array>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace velquin {

class AppTextController;
class AppTextField;
class ElidedLabel;
class ExpansionPanel;
class LinearProgressBar;

class NumberOrderRecoveryPanel : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::shared_ptr<NumberOrderSubmission> submission;
        NumberOrderSubmission::Send orderSender;
        NumberOrderSubmission::Status statusReader;
        std::function<void(bool idle)> onIdleChanged;
        std::function<void(const NumberOrderResult&)> onFinished;
    };
    explicit NumberOrderRecoveryPanel(Params params, QWidget* parent = nullptr);

    void load();
    // The screen placed or failed an order: show the submission as it is now.
    void refresh();
    // The control that held the keyboard is gone or off: the panel's next
    // step (acknowledging, else checking) takes it. False when it has none.
    bool takeKeyboard();

Q_SIGNALS:
    // Its lines and buttons were made anew.
    void rebuilt();

private:
    using Action = std::function<QCoro::Task<void>()>;
    void run(Action action);
    void finish();
    void render();
    void placeKeyboard();
    std::exception_ptr failure() const;

    Params params_;
    // The name of the button to give the keyboard after a rebuild ("" for
    // none, "*" for the next step).
    QString keyboardOn_;
    QPushButton* nextStep() const;
    bool loading_ = true;
    bool busy_ = false;
    bool notFound_ = false;
    bool reloading_ = false;
    std::exception_ptr failure_;
    TaskScope tasks_{QStringLiteral("Number order panel")};
};

class SelectNumberScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit SelectNumberScreen(QWidget* parent = nullptr);
    ~SelectNumberScreen() override;

    bool canOrder() const;
    const QString& selectedCountry() const { return country_; }
    ExpansionPanel* digitFilters() const { return filters_; }

protected:
    void build() override;
    void retranslate() override;
    // A tap beside the digit filters takes the focus out of them.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void render();
    QWidget* heldNumbersPart(const AppLocalizations& t);
    QWidget* noticesPart(const AppLocalizations& t);
    QWidget* countryPart(const AppLocalizations& t);
    QWidget* searchPart(const AppLocalizations& t);
    void buildDigitFilters();
    QWidget* docsNotice(const AppLocalizations& t);
    QWidget* results(const AppLocalizations& t);
    void openCountryPicker();
    void selectCountry(const RentalCountry& country);
    void refreshDocsStatus(const QString& code, bool settling = false);
    void loadRequirements(const QString& code);
    void endDocsRead(const QString& code);
    int docsReadsInFlight(const QString& code) const;
    void startSearch();
    void orderNumber(const AvailableNumber& number);
    // The keyboard back on the "Get" of a number, when it stands and can take it.
    void focusGetOf(const QString& phone);
    void numberOrderFinished(const NumberOrderResult& result);
    bool requiresDocs() const;
    QString docsStatus() const;
    void setOrdering(bool ordering);

    QString country_ = QStringLiteral("US");
    AppTextController* startsWith_ = nullptr;
    AppTextController* endsWith_ = nullptr;
    AppTextController* contains_ = nullptr;
    // The digit filters' fields (starts with, ends with, contains) and which
    // of them held what cannot be searched.
    std::array<QPointer<AppTextField>, 3> filterFields_;
    std::array<bool, 3> filterRefused_{};
    bool searching_ = false;
    bool ordering_ = false;
    bool panelIdle_ = false;
    std::optional<QString> searchError_;
    std::optional<AvailableNumbersResponse> answer_;
    std::map<QString, QString> docsStatus_;
    // Requirements read per country, and documents reads in flight per country.
    std::map<QString, std::vector<NumberRequirement>> requirements_;
    std::optional<QString> requirementsLoading_;
    std::map<QString, int> docsReads_;
    std::optional<std::vector<RentalCountry>> countries_;
    std::optional<RegisteredNumbersData> numbers_;
    bool numbersAvailable_ = true;
    std::optional<QString> userId_;
    std::shared_ptr<NumberOrderSubmission> submission_;
    QVBoxLayout* top_ = nullptr;
    QVBoxLayout* countryBox_ = nullptr;
    QVBoxLayout* bottom_ = nullptr;
    // Built once (and again for a new language), so typing survives every rebuild around it.
    QVBoxLayout* filtersHost_ = nullptr;
    ExpansionPanel* filters_ = nullptr;
    NumberOrderRecoveryPanel* panel_ = nullptr;
    // The keyboard stays on its control across render()'s rebuilds.
    RebuildFocus focus_{this};
    QWidget* overlay_ = nullptr;
    QWidget* content_ = nullptr;
};

// The way back to the workspace, shown at the top of the screen; registered
// where the app is assembled.
using SelectNumberBannerFactory = std::function<QWidget*(ProviderContainer* container)>;
void setSelectNumberReturnBanner(SelectNumberBannerFactory factory);

void registerSelectNumberScreen();

} // namespace velquin
