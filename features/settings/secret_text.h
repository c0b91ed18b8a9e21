#pragma once

// Secrets the service hands out at run time (a setup key, backup codes):
// shown in a selectable block and copied only by the user's own action.

#include "core/widgets/role_label.h"

#include <QString>
#include <QValidator>

class QClipboard;
class QWidget;

namespace velquin {

// The clipboard entry that asks clipboard managers to keep a copy out of
// their history.
inline constexpr char kPasswordManagerHintFormat[] = "x-kde-passwordManagerHint";

// Puts text on the clipboard marked as a secret.
void copySecretToClipboard(const QString& text, QClipboard* clipboard = nullptr);

// The text in the monospace body-large style, selectable without a cursor,
// in a filled box with padding 16 and radius 12.
QWidget* secretBlock(const QString& text, QWidget* parent = nullptr);

// A line in monospace of the style and colour role, kept so across text-scale
// changes. It reads left to right and starts where the layout's texts start.
QLabel* monospaceLabel(const QString& text, RoleLabel::StyleOf style, AppColorRole role);

// Digits only, at most maxDigits: typed signs are refused and a pasted text
// keeps its first digits.
class DigitCodeValidator : public QValidator {
public:
    explicit DigitCodeValidator(int maxDigits, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;

private:
    int maxDigits_;
    // What the field held after the last edit, to tell typing from a paste.
    mutable QString last_;
};

} // namespace velquin
