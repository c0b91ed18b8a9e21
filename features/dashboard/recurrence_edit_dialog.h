#pragma once

// Asks which occurrences of a recurring event an edit or a delete applies to.

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace velquin {

class AppLocalizations;

enum class RecurrenceEditScope { thisEvent, thisAndFuture, all };

// "this", "this_and_future", "all".
QString recurrenceEditScopeWire(RecurrenceEditScope scope);

struct RecurrenceDeleteContext {
    // The request comes from a series header: the whole series.
    bool isFromHeader = false;
    QString title;
    std::optional<QDateTime> occurrenceStart;

    // The occurrence's start with its weekday, or empty without one.
    QString formattedDateTime(const QWidget* context) const;
};

struct RecurrenceScopeOption {
    RecurrenceEditScope scope;
    QString label;
    std::optional<QString> description;
    bool operator==(const RecurrenceScopeOption& other) const = default;
};

struct RecurrenceScopeDialogBody {
    QString title;
    QString message;
    std::vector<RecurrenceScopeOption> options;
    bool destructive = false;
};

RecurrenceScopeDialogBody recurrenceEditBody(const AppLocalizations& t);
RecurrenceScopeDialogBody recurrenceDeleteBody(const AppLocalizations& t);
RecurrenceScopeDialogBody recurrenceDeleteContextualBody(const AppLocalizations& t,
                                                         const RecurrenceDeleteContext& context,
                                                         const QString& formattedDate);

// The dialog's content: title, message, one full-width button per option and
// Cancel; a button closes the dialog with its scope (an int).
QWidget* buildRecurrenceScopeDialog(QWidget* context, const RecurrenceScopeDialogBody& body);

namespace RecurrenceEditDialog {
// Each completes with the chosen scope, or none when cancelled or dismissed.
QCoro::Task<std::optional<RecurrenceEditScope>> showEdit(QWidget* context);
QCoro::Task<std::optional<RecurrenceEditScope>> showDelete(QWidget* context);
QCoro::Task<std::optional<RecurrenceEditScope>> showDeleteContextual(QWidget* context,
                                                                     RecurrenceDeleteContext deleteContext);
} // namespace RecurrenceEditDialog

} // namespace velquin
