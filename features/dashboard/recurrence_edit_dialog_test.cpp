/*
 * Checks the wire strings, the content of the edit and delete bodies for recurring events, and the
 * widget built from a delete body. The first test works on plain RecurrenceScopeDialogBody values,
 * while the second builds widgets with a context that has the English localizations installed.
 * Several expected texts come from AppLocalizations getters, so rewording those catalogue entries
 * leaves the checks valid.
 */
#include "features/dashboard/recurrence_edit_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using S = RecurrenceEditScope;

// Reduces a body to its scopes in option order, so one comparison checks both which choices exist
// and how they are arranged.
std::vector<S> scopesOf(const RecurrenceScopeDialogBody& body) {
    std::vector<S> scopes;
    for (const auto& o : body.options) {
        scopes.push_back(o.scope);
    }
    return scopes;
}

TEST(RecurrenceEditDialogTest, BodiesOfTheThreeDialogs) {
    const AppLocalizations t(l10n::CatalogueLocale::En);
    EXPECT_EQ(recurrenceEditScopeWire(S::thisEvent), QStringLiteral("this"));
    EXPECT_EQ(recurrenceEditScopeWire(S::thisAndFuture), QStringLiteral("this_and_future"));
    EXPECT_EQ(recurrenceEditScopeWire(S::all), QStringLiteral("all"));

    const auto edit = recurrenceEditBody(t);
    EXPECT_FALSE(edit.destructive);
    EXPECT_EQ(scopesOf(edit), (std::vector<S>{S::thisEvent, S::thisAndFuture, S::all}));
    // Index 2 is the choice for the whole series: it has no description when editing, while the
    // delete body below explains it.
    EXPECT_FALSE(edit.options[2].description);

    const auto del = recurrenceDeleteBody(t);
    EXPECT_TRUE(del.destructive);
    EXPECT_EQ(del.options[2].description, t.recurrenceEditDeleteAllDescription());

    // From a series header: only this one and all of them.
    const auto header = recurrenceDeleteContextualBody(
        t, {.isFromHeader = true, .title = QStringLiteral("Standup")}, QString());
    EXPECT_EQ(scopesOf(header), (std::vector<S>{S::thisEvent, S::all}));
    EXPECT_TRUE(header.message.contains(QStringLiteral("Standup")));
    EXPECT_EQ(header.title, t.dashboardRecurrenceEditDialogDeleteRecurringEvent());
    EXPECT_FALSE(header.options[0].description);

    // isFromHeader keeps its default of false here, so thisAndFuture is offered too and the date
    // text reaches the first option's description.
    const auto instance =
        recurrenceDeleteContextualBody(t, {.title = QStringLiteral("Standup")}, QStringLiteral("Tue"));
    EXPECT_EQ(scopesOf(instance), (std::vector<S>{S::thisEvent, S::thisAndFuture, S::all}));
    EXPECT_EQ(instance.title, t.dashboardRecurrenceEditDialogDeleteEvent());
    EXPECT_EQ(instance.options[0].description, t.recurrenceEditOnlyRemoveEvent(QStringLiteral("Tue")));
}

TEST(RecurrenceEditDialogTest, TheOccurrenceDateAndTheBuiltDialog) {
    QWidget english;
    installLocalizationScope(&english, AppLocalizations(l10n::CatalogueLocale::En));
    EXPECT_TRUE(RecurrenceDeleteContext{}.formattedDateTime(&english).isEmpty());
    const RecurrenceDeleteContext dated{.occurrenceStart =
                                            QDateTime(QDate(2026, 3, 10), QTime(15, 0), Qt::UTC)};
    EXPECT_FALSE(dated.formattedDateTime(&english).isEmpty());

    // Declared after english, so the dialog is destroyed before the widget it was built with.
    std::unique_ptr<QWidget> dialog(buildRecurrenceScopeDialog(
        &english, recurrenceDeleteBody(AppLocalizations(l10n::CatalogueLocale::En))));
    const auto options = dialog->findChildren<QWidget*>(QStringLiteral("recurrenceScopeOption"));
    // Ends the test on a wrong count, because options[2] is read next.
    ASSERT_EQ(options.size(), 3);
    EXPECT_TRUE(options[2]->accessibleName().contains(QStringLiteral("Includes past events")));
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("appDialogCancel")));
}

} // namespace
} // namespace velquin
