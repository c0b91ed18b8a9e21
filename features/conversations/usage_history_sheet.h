#pragma once

// One record of the account's usage history as a sheet: what it was, when,
// what it cost, and per line what was consumed and from which allowance.

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;
struct HistoryEntry;

struct CostItem {
    QString type;
    QString amount = QStringLiteral("0");
    QString currency = QStringLiteral("USD");
    std::optional<QString> rate;
    static CostItem fromJson(const Json& json);
};

struct ConsumptionItem {
    QString category;
    qint64 amountSeconds = 0;
    qint64 amountCount = 0;
    qint64 creditsCharged = 0;
    qint64 bundleSeconds = 0;
    qint64 monthlyCredits = 0;
    qint64 freeCredits = 0;
    qint64 topupCredits = 0;
    std::optional<QString> provider;
    std::optional<QString> model;
    QString providerName;
    QString modelName;

    static ConsumptionItem fromJson(const Json& json);
    QString getCategoryLabel(const AppLocalizations& catalogue) const;
    std::optional<QString> getAiModelLabel(const AppLocalizations& catalogue) const;
    QString getAmountLabel(const AppLocalizations& catalogue) const;
    // The plan-minutes label of this line's category.
    QString bundleLabel(const AppLocalizations& catalogue) const;
    static QString formatSeconds(const AppLocalizations& catalogue, qint64 seconds);
};

struct ConsumptionBreakdown {
    std::vector<ConsumptionItem> items;
    static ConsumptionBreakdown fromJson(const Json& json);
};

struct UsageHistoryItem {
    QString pk;
    QString sk;
    QString eventType;
    QString conversationType;
    QString planId;
    QString description;
    QDateTime createdAt;
    qint64 creditsCharged = 0;
    std::optional<QString> callSessionId;
    std::optional<std::vector<CostItem>> costs;
    std::optional<ConsumptionBreakdown> breakdown;
    std::optional<QString> fromPhone;
    std::optional<QString> toPhone;

    // Throws JsonTypeError on a value of the wrong kind or a bad "CreatedAt".
    static UsageHistoryItem fromJson(const Json& json, const QDateTime& now = QDateTime::currentDateTime());
    QString getConversationTypeName(const AppLocalizations& catalogue) const;
};

class HistoryDetailSheetContent : public QWidget {
    Q_OBJECT
public:
    explicit HistoryDetailSheetContent(UsageHistoryItem item, bool compact, QWidget* parent = nullptr);
    const UsageHistoryItem& item() const { return item_; }

private:
    UsageHistoryItem item_;
};

// Opens the sheet for a row of the history list, always: a record the sheet
// cannot read whole is logged and shown with the values its row shows.
void showUsageHistoryDetailSheet(QWidget* context, const HistoryEntry& entry);
// The profile's history list opens its entries here.
void registerUsageHistorySheet();

} // namespace velquin
