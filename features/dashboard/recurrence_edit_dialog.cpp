/*
 * Asks which part of a recurring series an edit or a deletion is meant for. The body functions
 * choose the texts and options as plain data, buildRecurrenceScopeDialog turns them into widgets,
 * and show opens the dialog and awaits the answer. A tapped option closes the dialog with its
 * scope as an int, which show checks and turns back into the enum. Cancelling gives no value, so
 * callers must treat nullopt as "do nothing".
 */
#include "features/dashboard/recurrence_edit_dialog.h"

#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/role_label.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

// One option: its label and, under it, a smaller description.
class ScopeOptionButton final : public InteractiveSurface {
public:
    // destructive recolours only the label; the description keeps the secondary text colour.
    ScopeOptionButton(const RecurrenceScopeOption& option, bool destructive, QWidget* parent)
        : InteractiveSurface(parent) {
        setObjectName(QStringLiteral("recurrenceScopeOption"));
        setShapeRadius(DesignTokens::kInkRadius);
        setMinimumHeight(DesignTokens::kMinTapTarget);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(DesignTokens::kSpace12, DesignTokens::kSpace8, DesignTokens::kSpace12,
                                   DesignTokens::kSpace8);
        column->setSpacing(DesignTokens::kSpace2);
        auto* label = new RoleLabel(option.label, &AppTextTheme::titleSmall,
                                    destructive ? &AppColors::destructive : &AppColors::textPrimary, this);
        label->setWordWrap(true);
        column->addWidget(label);
        // The whole surface is one control, so label and description are joined into a single
        // accessible name, as "label, description".
        QString name = option.label;
        if (option.description) {
            auto* description =
                new RoleLabel(*option.description, &AppTextTheme::bodySmall, &AppColors::textSecondary, this);
            description->setWordWrap(true);
            column->addWidget(description);
            name += QStringLiteral(", ") + *option.description;
        }
        setAccessibleName(name);
        // Copied out now because option is a reference and may be gone by the time of the tap.
        const int scope = static_cast<int>(option.scope);
        setOnTap([this, scope] { closeAppModal(this, scope); });
    }
};

// body is taken by value, so the coroutine owns it across the wait.
QCoro::Task<std::optional<RecurrenceEditScope>> show(QWidget* context, RecurrenceScopeDialogBody body) {
    auto asking = showAppDialog<int>(context, buildRecurrenceScopeDialog(context, body));
    const std::optional<int> chosen = co_await asking;
    // The upper bound relies on all being the largest enumerator: a scope with a higher value
    // would come back as nullopt.
    if (!chosen || *chosen < 0 || *chosen > static_cast<int>(RecurrenceEditScope::all)) {
        co_return std::nullopt;
    }
    co_return static_cast<RecurrenceEditScope>(*chosen);
}

} // namespace

QString recurrenceEditScopeWire(RecurrenceEditScope scope) {
    switch (scope) {
    case RecurrenceEditScope::thisEvent:
        return QStringLiteral("this");
    case RecurrenceEditScope::thisAndFuture:
        return QStringLiteral("this_and_future");
    case RecurrenceEditScope::all:
        return QStringLiteral("all");
    }
    // Reached only for a value outside the enumerators, such as one cast from an int; it falls
    // back to the narrowest scope.
    return QStringLiteral("this");
}

// The start is shown in local time. An empty string stands for "no start known", and
// recurrenceDeleteContextualBody then leaves the description out.
QString RecurrenceDeleteContext::formattedDateTime(const QWidget* context) const {
    if (!occurrenceStart) {
        return {};
    }
    return formatShortDateTimeWithWeekday(occurrenceStart->toLocalTime(), use24HourClock(context),
                                          localeTagOf(context));
}

// The options are listed in the order in which the dialog stacks them, narrowest first. The
// closing false keeps their labels in the normal text colour.
RecurrenceScopeDialogBody recurrenceEditBody(const AppLocalizations& t) {
    return {t.recurrenceEditDialogEditTitle(),
            t.recurrenceEditDialogEditMessage(),
            {{RecurrenceEditScope::thisEvent, t.recurrenceEditThisEventOnly(), std::nullopt},
             {RecurrenceEditScope::thisAndFuture, t.recurrenceEditThisAndFuture(), std::nullopt},
             {RecurrenceEditScope::all, t.recurrenceEditAllEventsInSeries(), std::nullopt}},
            false};
}

// The closing true paints all three labels in the destructive colour, while only the whole-series
// option explains itself further.
RecurrenceScopeDialogBody recurrenceDeleteBody(const AppLocalizations& t) {
    return {t.dashboardRecurrenceEditDialogDeleteRecurringEvent(),
            t.recurrenceEditDialogDeleteMessage(),
            {{RecurrenceEditScope::thisEvent, t.recurrenceEditThisEventOnly(), std::nullopt},
             {RecurrenceEditScope::thisAndFuture, t.recurrenceEditThisAndFuture(), std::nullopt},
             {RecurrenceEditScope::all, t.recurrenceEditAllEventsInSeries(),
              t.recurrenceEditDeleteAllDescription()}},
            true};
}

// From the header the dialog speaks of the series: its message names the title and two options are
// offered. Otherwise the message is the general one and there are three options.
RecurrenceScopeDialogBody recurrenceDeleteContextualBody(const AppLocalizations& t,
                                                         const RecurrenceDeleteContext& context,
                                                         const QString& formattedDate) {
    RecurrenceScopeDialogBody body;
    body.destructive = true;
    body.title = context.isFromHeader ? t.dashboardRecurrenceEditDialogDeleteRecurringEvent()
                                      : t.dashboardRecurrenceEditDialogDeleteEvent();
    body.message = context.isFromHeader ? t.recurrenceEditDialogDeleteSeriesMessage(context.title)
                                        : t.recurrenceEditDialogDeleteMessage();
    // An empty date becomes nullopt rather than an empty text, because the button adds a
    // description row for any value that is present.
    body.options.push_back({RecurrenceEditScope::thisEvent, t.recurrenceEditThisEventOnly(),
                            formattedDate.isEmpty()
                                ? std::nullopt
                                : std::optional(t.recurrenceEditOnlyRemoveEvent(formattedDate))});
    // Left out for the header, where the choice is between one event and the whole series.
    if (!context.isFromHeader) {
        body.options.push_back(
            {RecurrenceEditScope::thisAndFuture, t.recurrenceEditThisAndFuture(), std::nullopt});
    }
    body.options.push_back({RecurrenceEditScope::all, t.recurrenceEditAllEventsInSeries(),
                            t.recurrenceEditDeleteAllDescription()});
    return body;
}

// context serves only to find the localization. The returned widget has no parent, so the caller
// must hand it to something that owns it; everything inside belongs to it.
QWidget* buildRecurrenceScopeDialog(QWidget* context, const RecurrenceScopeDialogBody& body) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("recurrenceScopeDialog"));
    content->setAccessibleName(body.title);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogTitle(body.title, content));
    column->addSpacing(DesignTokens::kSpace12);
    auto* message = new RoleLabel(body.message, &AppTextTheme::bodyLarge, &AppColors::textSecondary, content);
    message->setWordWrap(true);
    column->addWidget(message);
    column->addSpacing(DesignTokens::kSpace16);
    // Remembers the topmost option for the focus proxy set at the end.
    QWidget* first = nullptr;
    for (const RecurrenceScopeOption& option : body.options) {
        auto* button = new ScopeOptionButton(option, body.destructive, content);
        column->addWidget(button);
        column->addSpacing(DesignTokens::kSpace4);
        if (!first) {
            first = button;
        }
    }
    // Comes on top of the small gap that the loop leaves after the last option.
    column->addSpacing(DesignTokens::kSpace12);
    auto* actions = new DialogActionRow(content);
    auto* cancel = new MutedTextButton(localizationsOrEnglish(context).commonCancel());
    cancel->setObjectName(QStringLiteral("appDialogCancel"));
    actions->addButton(cancel);
    // Closes without a value, which show reports as nullopt. Naming cancel as the receiver ends
    // the connection along with the button.
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { closeAppModal(cancel); });
    column->addWidget(actions);
    // Focus given to the dialog goes to the first option, or to Cancel when the body has no
    // options.
    content->setFocusProxy(first ? first : cancel);
    return content;
}

namespace RecurrenceEditDialog {

// The texts are looked up once, when the dialog is built; a language change while it is open does
// not go through here again.
QCoro::Task<std::optional<RecurrenceEditScope>> showEdit(QWidget* context) {
    auto asking = show(context, recurrenceEditBody(localizationsOrEnglish(context)));
    co_return co_await asking;
}

QCoro::Task<std::optional<RecurrenceEditScope>> showDelete(QWidget* context) {
    auto asking = show(context, recurrenceDeleteBody(localizationsOrEnglish(context)));
    co_return co_await asking;
}

// deleteContext is a copy owned by the coroutine. Its date is formatted before the dialog opens,
// with the clock style and locale found through context at that moment.
QCoro::Task<std::optional<RecurrenceEditScope>> showDeleteContextual(QWidget* context,
                                                                     RecurrenceDeleteContext deleteContext) {
    const QString date = deleteContext.formattedDateTime(context);
    auto asking =
        show(context, recurrenceDeleteContextualBody(localizationsOrEnglish(context), deleteContext, date));
    co_return co_await asking;
}

} // namespace RecurrenceEditDialog

} // namespace velquin
