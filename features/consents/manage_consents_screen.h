#pragma once

#include "core/i18n/countries.h"
#include "core/widgets/screen_base.h"
#include "core/widgets/text_action.h"
#include "features/consents/consent_records.h"

#include <QPointer>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace velquin {

// One row the screen knows, in its fixed place.
struct ConsentRowSpec {
    QString consentId;
    QString (AppLocalizations::*label)() const;
    std::optional<LegalDocument> document;
    QString fragment;
    QString (AppLocalizations::*documentName)() const = nullptr;
    bool withdrawable = false;
};
const std::vector<ConsentRowSpec>& manageConsentRows();

// The rows of the profile: those with a recorded version, withdrawn ones included.
std::vector<ConsentRowSpec> recordedConsentRows(const BasicProfile& profile);
// A short local date with year; empty without a time.
QString formatConsentDate(const std::optional<QDateTime>& time, const QString& localeTag);
// A version of exactly the form yyyy-mm-dd that is a real date reads as
// that date; any other version stands as it is.
QString formatConsentVersion(const QString& version, const QString& localeTag);
// "Accepted <date> · Version <v>", "Withdrawn <date> · Version <v>", or for
// the age consent "Accepted <date>".
QString consentDetailText(const AppLocalizations& t, const QString& consentId, const ConsentEntry& entry,
                          const QString& localeTag);

// "/legal/manage-consents": what the account agreed to, with the documents
// behind it, and the withdrawal of the voice-biometric consent.
class ManageConsentsScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit ManageConsentsScreen(QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    QWidget* content() const { return content_; }
    TextAction* withdrawButton() const { return withdraw_; }

protected:
    void build() override;
    void retranslate() override { render(); }
    void retheme() override { render(); }

private:
    void render();
    QWidget* buildBody(const BasicProfile& profile, QWidget* parent);
    void setBusy(bool busy);
    void withdrawBiometric();

    AsyncValue<BasicProfile> profile_;
    bool busy_ = false;
    QVBoxLayout* column_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<TextAction> withdraw_;
};

} // namespace velquin
