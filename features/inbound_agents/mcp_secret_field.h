#pragma once

#include <QString>

class QPushButton;
class QVBoxLayout;
class QWidget;

#include <functional>
#include <optional>

namespace velquin {

class AppLocalizations;
class AppTextField;

// A masked field for a token or client secret, with an eye button named by
// its tool tip ("Show secret" / "Hide secret"). No autocorrection and no
// suggestions; the platform is told the text is sensitive.
AppTextField* secretField(const QString& label, std::optional<QString> help, const AppLocalizations& l10n,
                          std::function<void(const QString&)> onChanged = {},
                          std::function<void(const QString&)> onSubmitted = {});

// The sheet's end row: Cancel closes it without a result; the confirm button
// (returned, named namePrefix + ".confirm") is the default for Enter.
QPushButton* addSheetActions(QVBoxLayout* column, QWidget* sheet, const QString& cancelText,
                             const QString& confirmText, const QString& namePrefix);

} // namespace velquin
