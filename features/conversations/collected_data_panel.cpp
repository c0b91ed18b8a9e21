/*
 * Turns collected key and value pairs into labelled, ordered rows and shows them in a card, with a
 * badge for the call's outcome. collectedDataRows drops blank values, sorts the rest and passes
 * each through labelFor and formatValue; rebuild lays the result out as a grid or as stacked
 * pairs, depending on the panel's width. The constructor, a language or locale change, and a
 * resize that crosses the width limit lead to rebuild, which discards the old contents and starts
 * again from the stored raw data, so labels and dates follow the current language. With neither an
 * outcome nor a row the panel hides itself.
 */
#include "features/conversations/collected_data_panel.h"

#include "core/i18n/formats.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/iso_date_time.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "features/conversations/conversation_rows.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

// The position in this list is the sort rank in collectedDataRows, so moving an entry moves its
// row. Keys that share a label in labelFor stand next to each other; if the data holds both, both
// rows appear under the same label.
const QStringList& preferredOrder() {
    static const QStringList order = {QStringLiteral("caller_name"),     QStringLiteral("callback_phone"),
                                      QStringLiteral("callback_number"), QStringLiteral("service_name"),
                                      QStringLiteral("service"),         QStringLiteral("appointment_time"),
                                      QStringLiteral("start_iso"),       QStringLiteral("reason"),
                                      QStringLiteral("message"),         QStringLiteral("urgency")};
    return order;
}

// Keys must match exactly, case included. A key without a translation of its own gets a label made
// from the key itself, which stays the same in every language.
QString labelFor(const QString& key, const AppLocalizations& t) {
    if (key == QLatin1String("caller_name"))
        return t.inboundCollectedCallerName();
    if (key == QLatin1String("callback_phone") || key == QLatin1String("callback_number"))
        return t.inboundCollectedCallbackNumber();
    if (key == QLatin1String("service_name") || key == QLatin1String("service"))
        return t.inboundCollectedService();
    if (key == QLatin1String("appointment_time") || key == QLatin1String("start_iso"))
        return t.inboundCollectedAppointmentTime();
    if (key == QLatin1String("reason") || key == QLatin1String("message"))
        return t.inboundCollectedMessage();
    if (key == QLatin1String("urgency"))
        return t.inboundCollectedUrgency();
    return humanizeCollectedKey(key);
}

QString formatValue(const QString& key, const QString& value, const QWidget* context) {
    if (key == QLatin1String("appointment_time") || key == QLatin1String("start_iso")) {
        // A parsed time is shown in this machine's local zone, whatever offset the value was
        // written with. Text that does not parse, such as "next Tuesday", is shown as it came
        // rather than dropped.
        if (const std::optional<IsoDateTime> at = parseIsoDateTime(value))
            return formatDateTime(context, at->instant.toDateTime().toLocalTime(), true);
        return value;
    }
    if (key == QLatin1String("callback_phone") || key == QLatin1String("callback_number"))
        return PhoneNumberService::formatForDisplayLtr(value);
    return value;
}

// Returns a picker that takes the colour from the AppColors it is handed, so no fixed colour is
// stored here. Neutral gives an empty picker; rebuild tells the badge about that case with a
// separate flag.
ThemedColor toneColor(RichRowTone tone) {
    switch (tone) {
    case RichRowTone::success:
        return [](const AppColors& c) { return c.success; };
    case RichRowTone::warning:
        return [](const AppColors& c) { return c.warning; };
    case RichRowTone::error:
        return [](const AppColors& c) { return c.error; };
    case RichRowTone::tint:
        return [](const AppColors& c) { return c.tint; };
    case RichRowTone::neutral:
        break;
    }
    return {};
}

} // namespace

// Raises only the first character and leaves the case of the rest, so "VIP_level" becomes "VIP
// level". A key made only of underscores would trim to nothing and is returned unchanged, which
// keeps its label from being blank.
QString humanizeCollectedKey(const QString& key) {
    QString text = key;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text = text.trimmed();
    if (text.isEmpty())
        return key;
    return text.left(1).toUpper() + text.mid(1);
}

std::vector<std::pair<QString, QString>>
collectedDataRows(const std::vector<std::pair<QString, QString>>& data, const AppLocalizations& catalogue,
                  const QWidget* context) {
    std::vector<std::pair<QString, QString>> kept;
    // Trimming serves only the blank test; a kept value goes on with its own spaces.
    for (const auto& entry : data)
        if (!entry.second.trimmed().isEmpty())
            kept.push_back(entry);
    // Unknown keys all rank one past the last known key. With ten known keys, "caller_name" is 0,
    // "urgency" is 9 and "zip_code" is 10.
    const auto rank = [](const QString& key) {
        const qsizetype i = preferredOrder().indexOf(key);
        return i < 0 ? preferredOrder().size() : i;
    };
    // The sort must be stable: unknown keys share one rank, and only stability keeps them in the
    // data's order.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& [key, value] : kept)
        rows.emplace_back(labelFor(key, catalogue), formatValue(key, value, context));
    return rows;
}

InboundCollectedDataPanel::InboundCollectedDataPanel(QString outcome,
                                                     std::vector<std::pair<QString, QString>> collectedData,
                                                     QWidget* parent)
    : QWidget(parent), outcome_(std::move(outcome)), data_(std::move(collectedData)) {
    setObjectName(QStringLiteral("collected-data"));
    // The layout must be set before rebuild runs, because rebuild fetches it from the widget and
    // fills it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

bool InboundCollectedDataPanel::wantsTable() const {
    // The desktop has no text scale of its own: the width decides.
    return width() >= 360;
}

// The form is chosen in rebuild from the width at that moment, so a later width can call for the
// other one. Rebuilding only when the choice flips, for example from 359 to 360, spares the
// widgets during an ordinary resize. An empty panel has no form to switch.
void InboundCollectedDataPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (built_ && !empty_ && wantsTable() != table_)
        rebuild();
}

void InboundCollectedDataPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        rebuild();
}

void InboundCollectedDataPanel::rebuild() {
    const AppLocalizations t = localizationsOrEnglish(this);
    const auto rows = collectedDataRows(data_, t, this);
    QLayout* layout = this->layout();
    // takeAt hands the layout item to the caller, so it is deleted here. The widget goes through
    // deleteLater because rebuild also runs inside event handlers.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    built_ = true;
    // An outcome without rows still shows the card, with the title and badge alone.
    empty_ = outcome_.isEmpty() && rows.empty();
    if (empty_) {
        hide();
        return;
    }
    show();
    const AppTextTheme& type = settingsTextTheme(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* titleRow = new QWidget;
    auto* flow = new FlowLayout(titleRow, 8, 8);
    auto* title = new ElidedLabel(t.inboundCollectedDataTitle(), type.titleSmall, &AppColors::textPrimary);
    setAccessibleRole(title, QAccessible::Heading);
    flow->addWidget(title);
    if (!outcome_.isEmpty()) {
        const OutcomeStyle style = outcomeStyle(outcome_, t);
        AppStatusBadgeParams badge{style.label, toneColor(style.tone), style.glyph,
                                   style.tone == RichRowTone::neutral};
        auto* b = new AppStatusBadge(badge);
        b->setObjectName(QStringLiteral("outcome-badge"));
        flow->addWidget(b);
    }
    column->addWidget(titleRow);
    // Remembers the form being built, which resizeEvent compares with the new width.
    table_ = wantsTable();
    if (!rows.empty()) {
        if (table_) {
            auto* grid = new QGridLayout;
            grid->setHorizontalSpacing(16);
            grid->setVerticalSpacing(8);
            int r = 0;
            for (const auto& [label, value] : rows) {
                auto* l = new ElidedLabel(label, type.bodySmall, &AppColors::textSecondary);
                // The label column gets at least a quarter of the panel: 100 pixels at a width of
                // 400. The stretch below gives the spare width to the values.
                l->setMinimumWidth(width() / 4);
                auto* v = new ElidedLabel(value, type.bodyMedium, &AppColors::textPrimary);
                v->setMaxLines(0);
                grid->addWidget(l, r, 0, Qt::AlignTop);
                grid->addWidget(v, r, 1, Qt::AlignTop);
                ++r;
            }
            grid->setColumnStretch(1, 1);
            column->addLayout(grid);
        } else {
            for (const auto& [label, value] : rows) {
                auto* item = new QWidget;
                auto* l = new QVBoxLayout(item);
                l->setContentsMargins(0, 0, 0, 0);
                l->setSpacing(2);
                l->addWidget(new ElidedLabel(label, type.bodySmall, &AppColors::textSecondary));
                auto* v = new ElidedLabel(value, type.bodyMedium, &AppColors::textPrimary);
                v->setMaxLines(0);
                l->addWidget(v);
                // Gives the pair one accessible name, such as "Urgency: high", so label and value
                // are tied together without a grid.
                item->setAccessibleName(label + QStringLiteral(": ") + value);
                column->addWidget(item);
            }
        }
    }
    layout->addWidget(new AppCard(content));
}

} // namespace velquin
