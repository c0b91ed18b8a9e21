#pragma once

// The dial pad's rules, apart from its widgets: what a key, a paste or a
// backspace makes of the entered number, when a call may be placed and what
// pressing call does, which caller-id card shows, what the price area asks
// for, and how big the keys are for the room there is.

#include "core/models/call_quote.h"
#include "core/models/registered_numbers.h"
#include "features/phone/keypad_suggestions.h"

#include <QChar>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

// ---- the entered number ----
// "+" goes once and in front; any other character is appended.
QString keypadAfterKey(const QString& raw, QChar key);
QString keypadAfterBackspace(const QString& raw);
// The characters a paste keeps, in order: digits, "+", "*", "#", "," and ";".
QString keypadPasteCharacters(const QString& pasted);
// The number after every kept character of a paste went in as a key.
QString keypadAfterPaste(const QString& raw, const QString& pasted);
// The long-press character of a key, if it has one.
std::optional<QChar> keypadLongPressCharacter(QChar key);
// Digits before any "," or ";".
QString keypadRateDigits(const QString& raw);

// ---- placing a call ----
// numbers: the registered numbers once loaded (none while loading or failed).
bool keypadHasEligibleCallerId(const std::optional<std::vector<ProfileRegisteredNumber>>& numbers);
// Six digits before any extension and a selectable caller id.
bool keypadCanCall(const QString& raw, const std::optional<std::vector<ProfileRegisteredNumber>>& numbers);

enum class KeypadCallStep { nothing, openCallerIdSheet, noCallerIdNotice, placeCall };
KeypadCallStep keypadCallStep(const QString& raw,
                              const std::optional<std::vector<ProfileRegisteredNumber>>& numbers,
                              const std::optional<QString>& selectedCallerId);

// ---- keyboard ----
enum class KeypadKeyAction { ignore, backspace, call, paste, character };
struct KeypadKeyOutcome {
    KeypadKeyAction action = KeypadKeyAction::ignore;
    QChar character;
    bool operator==(const KeypadKeyOutcome&) const = default;
};
// Enter calls only while a call may be placed; "," and ";" cannot be typed.
KeypadKeyOutcome keypadKeyOutcome(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                  bool canCall);

// ---- number display ----
// The suggestion line shows from three digits until a suggestion is taken.
bool keypadSuggestionsShown(const QString& raw, bool suggestionTaken);
// A saved contact whose number's last ten digits are the typed ones (seven
// digits at least); a call to nobody saved never names anyone.
std::optional<QString> keypadContactName(const QString& rateDigits,
                                         const std::vector<KeypadSuggestion>& suggestions);

// ---- caller-id selector ----
struct CallerIdSelectorView {
    enum class Kind { skeleton, loadFailed, noneSelectable, chosen, refused };
    Kind kind = Kind::skeleton;
    // chosen: the selected row.
    std::optional<ProfileRegisteredNumber> row;
    // refused: the number the card names.
    QString refusedNumber;
};
// numbers: the latest loaded value, kept across a reload or a failure.
CallerIdSelectorView callerIdSelectorView(bool failed,
                                          const std::optional<std::vector<ProfileRegisteredNumber>>& numbers,
                                          const std::optional<QString>& selected,
                                          const std::optional<QString>& savedRefused);

// What the one-time read of the saved caller id decides.
struct CallerIdPreferenceOutcome {
    std::optional<QString> select;
    std::optional<QString> savedRefused;
    bool operator==(const CallerIdPreferenceOutcome&) const = default;
};
CallerIdPreferenceOutcome callerIdFromPreference(const std::vector<ProfileRegisteredNumber>& numbers,
                                                 const std::optional<QString>& stored);

// ---- price ----
// The credits-per-minute figure: halves away from zero.
qint64 keypadRoundedRate(double rate);
// The target of the prepaid price preview: the AI or recording line for
// one of the user's AI numbers (from seven digits), else the dialled number
// and the caller id in E.164 form; none when either is not.
std::optional<CallQuoteTarget> keypadQuoteTarget(const QString& raw, const std::optional<QString>& callerId,
                                                 const std::optional<QString>& aiNumberType);

// ---- layout ----
struct KeypadMetrics {
    qreal textScale = 1;
    // bodyMedium: size and line-height factor.
    qreal bodySize = 14;
    qreal bodyHeight = 1.2;
    // The measured caller-id block, once known.
    std::optional<qreal> callerIdHeight;
    // CallQuotePreview::reservedHeight of the compact form.
    qreal quoteReserve = 32;
    qreal bottomReserve = 0;
};
int keypadKeyDiameterForWidth(qreal width);
qreal keypadNumberBlockHeight(qreal textScale);
qreal keypadSecondaryReserve(const KeypadMetrics& metrics);
// None for an unbounded height or when the keys would be smaller than 48.
std::optional<int> keypadFittedKeyDiameter(qreal width, std::optional<qreal> height,
                                           const KeypadMetrics& metrics);

enum class KeypadArrangement { fittedColumn, scrollingColumn, centredColumn };
struct KeypadLayout {
    KeypadArrangement arrangement = KeypadArrangement::scrollingColumn;
    int keyDiameter = 48;
    bool operator==(const KeypadLayout&) const = default;
};
KeypadLayout keypadLayoutFor(bool compact, qreal width, std::optional<qreal> height,
                             const KeypadMetrics& metrics);
// The grid of 3 by 5 keys with 12 between them.
QSize keypadGridSize(int diameter);

} // namespace velquin
