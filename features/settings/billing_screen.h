/*
 * Keeps two lists, cards and invoices, as separate async values, so one can fail while the other
 * still shows. Both pass through one loader template, told by member pointers which value and
 * which counter it works on. A change of language only calls render().
 */
#pragma once

#include "core/models/stripe_billing.h"
#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"

#include <QSet>

#include <qcoro/qcorotask.h>

#include <vector>

class QPushButton;

namespace velquin {

class AppListTile;
class SettingsPage;

// "/settings/billing": the saved cards with their actions and the invoices,
// both read again each time the window becomes active (a card added in the
// browser shows on return).
class BillingScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit BillingScreen(QWidget* parent = nullptr);

    AppListTile* cardRow(const QString& id) const;
    QList<AppListTile*> invoiceRows() const;
    QPushButton* addButton() const;
    bool cardBusy(const QString& id) const { return busyCards_.contains(id); }
    bool addBusy() const { return addBusy_; }

    QCoro::Task<void> loadPaymentMethods();
    QCoro::Task<void> loadInvoices();
    void setDefault(const StripePaymentMethod& card);
    void remove(const StripePaymentMethod& card);
    void addCard();
    void openInvoice(const StripeInvoice& invoice);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* paymentMethodsSection();
    QWidget* invoicesSection();
    QWidget* cardRowFor(const StripePaymentMethod& card);
    QWidget* invoiceRowFor(const StripeInvoice& invoice);
    // The pointers must be a matching pair, methods_ with methodsGeneration_ or invoices_ with
    // invoicesGeneration_: both counters are int, so the compiler accepts a mix-up.
    template <typename T, typename Fetch>
    QCoro::Task<void> loadList(AsyncValue<T> BillingScreen::*slot, int BillingScreen::*counter, Fetch fetch);
    void reloadPaymentMethods();
    void reloadInvoices();

    SettingsPage* page_ = nullptr;
    AsyncValue<std::vector<StripePaymentMethod>> methods_;
    AsyncValue<std::vector<StripeInvoice>> invoices_;
    int methodsGeneration_ = 0;
    int invoicesGeneration_ = 0;
    // Held by card id, so one card can be busy while the others are not.
    QSet<QString> busyCards_;
    bool addBusy_ = false;
};

} // namespace velquin
