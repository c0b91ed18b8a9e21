/*
 * Turns the entered number, the caller-id data and the room on screen into decisions for the dial
 * pad, without keeping state between calls. The entered number stays raw text, pauses and symbols
 * included, and keypadRateDigits() reduces it to the digits that the length limits count.
 * Caller-id decisions go through selectableCallerIds() and selectableCallerIdRow(), so the call
 * step, the card and the saved preference agree on what may be chosen. The layout functions build
 * on one another, from key width and reserved heights up to keypadLayoutFor().
 */
#include "features/phone/keypad_rules.h"

#include "core/calling/outbound_caller_id.h"
#include "core/services/phone_number_service.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// Compares against ASCII digits on purpose: QChar::isDigit() would also let digits of other
// scripts into the number.
bool isKeptCharacter(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('*') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char(';');
}

bool isTypedCharacter(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('*') || c == QLatin1Char('#');
}

// Lets a number with a country code match one without: 15550100123 and 5550100123 both give
// 5550100123. Shorter input comes back whole.
QString lastTen(const QString& digits) {
    return digits.size() > 10 ? digits.right(10) : digits;
}

} // namespace

QString keypadAfterKey(const QString& raw, QChar key) {
    if (key == QLatin1Char('+')) {
        if (raw.startsWith(QLatin1Char('+'))) {
            return raw;
        }
        return QLatin1Char('+') + raw;
    }
    return raw + key;
}

QString keypadAfterBackspace(const QString& raw) {
    return raw.isEmpty() ? raw : raw.left(raw.size() - 1);
}

QString keypadPasteCharacters(const QString& pasted) {
    QString kept;
    // Only a starting size. A huge paste with few usable characters does not reserve its full
    // length, and a longer result still grows as needed.
    kept.reserve(std::min<qsizetype>(pasted.size(), 64));
    for (const QChar c : pasted) {
        if (isKeptCharacter(c)) {
            kept.append(c);
        }
    }
    return kept;
}

QString keypadAfterPaste(const QString& raw, const QString& pasted) {
    // One pass: a "+" anywhere goes to the front once, everything else is appended.
    QString next = raw;
    bool plus = raw.startsWith(QLatin1Char('+'));
    for (const QChar c : keypadPasteCharacters(pasted)) {
        if (c == QLatin1Char('+')) {
            plus = true;
        } else {
            next.append(c);
        }
    }
    // The plus is put in front once, after the loop, so the digits are not shifted for each plus
    // found. With "12" and a paste of "3+4+", next is "1234" here and becomes "+1234".
    if (plus && !next.startsWith(QLatin1Char('+'))) {
        next.prepend(QLatin1Char('+'));
    }
    return next;
}

std::optional<QChar> keypadLongPressCharacter(QChar key) {
    if (key == QLatin1Char('*')) {
        return QLatin1Char(',');
    }
    if (key == QLatin1Char('0')) {
        return QLatin1Char('+');
    }
    if (key == QLatin1Char('#')) {
        return QLatin1Char(';');
    }
    return std::nullopt;
}

QString keypadRateDigits(const QString& raw) {
    return PhoneNumberService::extractDigitsForRate(raw);
}

bool keypadHasEligibleCallerId(const std::optional<std::vector<ProfileRegisteredNumber>>& numbers) {
    return numbers && std::any_of(numbers->begin(), numbers->end(),
                                  [](const auto& n) { return n.isOutboundEligible(); });
}

// Counts the digits before a pause or wait, so "12345,678" has five and is refused. Numbers that
// are not loaded also refuse the call.
bool keypadCanCall(const QString& raw, const std::optional<std::vector<ProfileRegisteredNumber>>& numbers) {
    return keypadHasEligibleCallerId(numbers) && keypadRateDigits(raw).size() > 5;
}

// Does not check the length of the number; only keypadCanCall() does that.
KeypadCallStep keypadCallStep(const QString& raw,
                              const std::optional<std::vector<ProfileRegisteredNumber>>& numbers,
                              const std::optional<QString>& selectedCallerId) {
    if (raw.isEmpty()) {
        return KeypadCallStep::nothing;
    }
    if (numbers) {
        const auto selectable = selectableCallerIds(*numbers);
        // Covers both no choice yet and a choice that has left the selectable rows. With no list,
        // or no selectable row, the sheet would have nothing to offer, so the selected id alone
        // decides below.
        if (!selectable.empty() && !selectableCallerIdRow(selectable, selectedCallerId)) {
            return KeypadCallStep::openCallerIdSheet;
        }
    }
    if (!selectedCallerId) {
        return KeypadCallStep::noCallerIdNotice;
    }
    return KeypadCallStep::placeCall;
}

KeypadKeyOutcome keypadKeyOutcome(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                  bool canCall) {
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        return {KeypadKeyAction::backspace, QChar()};
    }
    // When no call may be placed, Enter falls through to the text test, where its "\r" is no dial
    // character, and ends as ignore.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && canCall) {
        return {KeypadKeyAction::call, QChar()};
    }
    // Control on every desktop, and Command, which Qt reports as Control on
    // macOS and as Meta elsewhere.
    if (key == Qt::Key_V && (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        return {KeypadKeyAction::paste, QChar()};
    }
    // Reads the produced text instead of the key code, so "#" and "+" work wherever the keyboard
    // layout puts them.
    if (text.size() == 1 && isTypedCharacter(text.at(0))) {
        return {KeypadKeyAction::character, text.at(0)};
    }
    return {};
}

bool keypadSuggestionsShown(const QString& raw, bool suggestionTaken) {
    return !suggestionTaken && keypadRateDigits(raw).size() >= 3;
}

std::optional<QString> keypadContactName(const QString& rateDigits,
                                         const std::vector<KeypadSuggestion>& suggestions) {
    if (rateDigits.size() < 7) {
        return std::nullopt;
    }
    const QString key = lastTen(rateDigits);
    if (key.size() <= 6) {
        return std::nullopt;
    }
    for (const KeypadSuggestion& s : suggestions) {
        const QString name = s.name.trimmed();
        // Suggestions without a contact id are not saved contacts, and a blank name would leave
        // the line empty.
        if (!s.contactId || name.isEmpty()) {
            continue;
        }
        // Compares whole keys, not endings: seven typed digits match only a contact whose number
        // has just those seven. The first match in list order wins.
        if (lastTen(PhoneNumberService::digitsOf(s.dialNumber)) == key) {
            return name;
        }
    }
    return std::nullopt;
}

CallerIdSelectorView callerIdSelectorView(bool failed,
                                          const std::optional<std::vector<ProfileRegisteredNumber>>& numbers,
                                          const std::optional<QString>& selected,
                                          const std::optional<QString>& savedRefused) {
    CallerIdSelectorView view;
    // A failure shows only while no numbers were ever loaded; with kept numbers the card goes on
    // showing the choice.
    if (!numbers) {
        view.kind = failed ? CallerIdSelectorView::Kind::loadFailed : CallerIdSelectorView::Kind::skeleton;
        return view;
    }
    const auto selectable = selectableCallerIds(*numbers);
    if (selectable.empty()) {
        view.kind = CallerIdSelectorView::Kind::noneSelectable;
        return view;
    }
    if (auto row = selectableCallerIdRow(selectable, selected)) {
        view.kind = CallerIdSelectorView::Kind::chosen;
        view.row = std::move(row);
        return view;
    }
    // Rows exist but neither a choice nor a refusal is known yet, so the card still waits. Passing
    // this point means at least one of the two is set, which the dereference of selected below
    // relies on.
    if (!selected && !savedRefused) {
        view.kind = CallerIdSelectorView::Kind::skeleton;
        return view;
    }
    view.kind = CallerIdSelectorView::Kind::refused;
    view.refusedNumber = savedRefused ? *savedRefused : *selected;
    return view;
}

CallerIdPreferenceOutcome callerIdFromPreference(const std::vector<ProfileRegisteredNumber>& numbers,
                                                 const std::optional<QString>& stored) {
    const auto selectable = selectableCallerIds(numbers);
    // Returns the row's own number, not the stored text, so a stored "15550100999" is selected as
    // "+15550100999".
    if (const auto row = selectableCallerIdRow(selectable, stored)) {
        return {row->number, std::nullopt};
    }
    // A usable saved number that is not selectable is reported as refused. This must come before
    // the fallback, or another caller id would silently replace the user's choice.
    if (isUsableCallerIdCandidate(stored)) {
        return {std::nullopt, stored};
    }
    if (!selectable.empty()) {
        return {selectable.front().number, std::nullopt};
    }
    return {};
}

qint64 keypadRoundedRate(double rate) {
    return static_cast<qint64>(std::llround(rate));
}

std::optional<CallQuoteTarget> keypadQuoteTarget(const QString& raw, const std::optional<QString>& callerId,
                                                 const std::optional<QString>& aiNumberType) {
    // The AI and recording lines need no caller id, so a missing one does not prevent a quote
    // here.
    if (aiNumberType) {
        if (keypadRateDigits(raw).size() < 7) {
            return std::nullopt;
        }
        return *aiNumberType == QLatin1String("recording") ? CallQuoteTarget::recordingLine()
                                                           : CallQuoteTarget::aiLine();
    }
    const QString number = PhoneNumberService::splitDtmfExtension(raw).first;
    // webRTCDialIdentity() throws for a number or caller id it cannot put in E.164 form, so the
    // exception doubles as the validity check for both.
    try {
        return CallQuoteTarget(PhoneNumberService::webRTCDialIdentity(number),
                               PhoneNumberService::webRTCDialIdentity(callerId));
    } catch (const std::exception&) {
        // Not E.164 yet: nothing to quote.
        return std::nullopt;
    }
}

int keypadKeyDiameterForWidth(qreal width) {
    // The grid itself needs 24 for its gaps, which leaves 48 of the 72 beside it. Width 250 gives
    // 59.3, cut to 59; the result stays within 48 and 76.
    return static_cast<int>(std::clamp((width - 72) / 3, 48.0, 76.0));
}

qreal keypadNumberBlockHeight(qreal textScale) {
    // The two lines grow with the text scale but the gap of 4 does not: 72 at scale 1, 140 at
    // scale 2.
    return textScale * 40 + 4 + textScale * 28;
}

qreal keypadSecondaryReserve(const KeypadMetrics& m) {
    const qreal line = m.bodySize * m.textScale * m.bodyHeight;
    qreal reserve = std::max(std::max(line, 20.0) + 24, 48.0) + 8;
    if (m.callerIdHeight) {
        // A measured caller-id block only raises the reserve; one shorter than the text-based
        // estimate changes nothing.
        reserve = std::max(reserve, *m.callerIdHeight);
    }
    return reserve + m.quoteReserve;
}

std::optional<int> keypadFittedKeyDiameter(qreal width, std::optional<qreal> height, const KeypadMetrics& m) {
    if (!height || !std::isfinite(*height)) {
        return std::nullopt;
    }
    // Five rows share what is left after the reserves, the 8 and the four gaps of 12. With height
    // 600, bottom reserve 100 and secondary reserve 88, that is 284 / 5 = 56.8.
    const qreal byHeight = (*height - m.bottomReserve - keypadNumberBlockHeight(m.textScale) - 8 -
                            keypadSecondaryReserve(m) - 48) /
                           5;
    const qreal fitted = std::min<qreal>(keypadKeyDiameterForWidth(width), byHeight);
    // Tested before the cut to a whole number, so 47.8 is refused and 56.8 becomes 56.
    if (fitted < 48) {
        return std::nullopt;
    }
    return static_cast<int>(fitted);
}

KeypadLayout keypadLayoutFor(bool compact, qreal width, std::optional<qreal> height, const KeypadMetrics& m) {
    const int byWidth = keypadKeyDiameterForWidth(width);
    const std::optional<int> fitted = keypadFittedKeyDiameter(width, height, m);
    if (compact) {
        if (fitted) {
            return {KeypadArrangement::fittedColumn, *fitted};
        }
        return {KeypadArrangement::scrollingColumn, byWidth};
    }
    // Outside the compact form, the fitted column is used only when height makes the keys smaller
    // than the width allows. With equal sizes, or no fit at all, the column is centred at the
    // width's size.
    if (fitted && *fitted < byWidth) {
        return {KeypadArrangement::fittedColumn, *fitted};
    }
    return {KeypadArrangement::centredColumn, byWidth};
}

QSize keypadGridSize(int diameter) {
    return {3 * diameter + 24, 5 * diameter + 48};
}

} // namespace velquin
