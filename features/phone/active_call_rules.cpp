/*
 * Turns call state and available space into what the call view shows, without touching widgets or
 * keeping state. The text rules take the catalogue or the caller's strings and return finished
 * labels, with numbers wrapped so that they read left to right. The speaker label builds on the
 * rule for showing the number, so the two stay in step. The size rules are plain arithmetic with
 * upper and lower bounds, and the key diameter expects the keypad width computed before it.
 */
#include "features/phone/active_call_rules.h"

#include "core/constants/icon_glyphs.h"
#include "core/models/call_experience.h"
#include "core/services/phone_number_service.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// A missing text and one without digits both give an empty string, so callers can compare the
// results without checking for a value.
QString digitsOf(const std::optional<QString>& text) {
    return text ? PhoneNumberService::digitsOf(*text) : QString();
}

// The first grapheme of the word whose first code point is a letter.
std::optional<QString> firstLetter(const QString& word) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    while (start < word.size()) {
        graphemes.setPosition(start);
        qsizetype end = graphemes.toNextBoundary();
        // The finder answers -1 when no boundary is left; taking the end of the word instead lets
        // the loop finish.
        if (end < 0) {
            end = word.size();
        }
        // A letter outside the basic plane takes two UTF-16 units, which must be joined before the
        // letter test. The size check keeps a lone high surrogate at the end from reading past the
        // word.
        const char32_t code = word.at(start).isHighSurrogate() && start + 1 < word.size()
                                  ? QChar::surrogateToUcs4(word.at(start), word.at(start + 1))
                                  : char32_t(word.at(start).unicode());
        if (QChar::isLetter(code)) {
            return word.mid(start, end - start);
        }
        // Moves on by a whole grapheme, so "(Ann" passes over the bracket and gives "A".
        start = end;
    }
    return std::nullopt;
}

} // namespace

QString activeCallStatusText(const AppLocalizations& l10n, VoIPCallStatus status, bool isOutgoing,
                             bool hasStartTime, const QString& clock) {
    switch (status) {
    case VoIPCallStatus::disconnected:
        return l10n.phoneActiveCallStatusEnded();
    case VoIPCallStatus::connecting:
        // An answered call connects; a placed one is still calling.
        return isOutgoing ? l10n.phoneActiveCallStatusCalling() : l10n.phoneActiveCallStatusConnecting();
    case VoIPCallStatus::ringing:
        return isOutgoing ? l10n.phoneActiveCallStatusRinging() : l10n.phoneActiveCallStatusIncoming();
    case VoIPCallStatus::connected:
        break;
    }
    // Only a connected call gets here. Until its start time is known, the word for connected
    // stands in for the clock.
    return hasStartTime ? clock : l10n.phoneActiveCallStatusConnected();
}

bool activeCallShowsNumber(bool isPhoneCall, const std::optional<QString>& displayName,
                           const std::optional<QString>& remoteNumber) {
    if (!isPhoneCall || !displayName || displayName->isEmpty() || !remoteNumber || remoteNumber->isEmpty()) {
        return false;
    }
    const QString nameDigits = digitsOf(displayName);
    const QString numberDigits = digitsOf(remoteNumber);
    // "+1 (555) 010-0123" and "+15550100123" share the digits 15550100123, so the number is not
    // repeated. "Desk 12" has two digits and lets the number show. If neither text has digits, the
    // two empty strings are equal and the number stays hidden.
    return nameDigits != numberDigits && (nameDigits.size() < 10 || nameDigits.size() > 11);
}

std::optional<QString> activeCallOtherSpeakerLabel(bool isPhoneCall,
                                                   const std::optional<QString>& displayName,
                                                   const std::optional<QString>& remoteNumber) {
    if (!isPhoneCall) {
        return std::nullopt;
    }
    // The name is used only when it says more than the number; otherwise the formatted number
    // below names the speaker.
    if (activeCallShowsNumber(isPhoneCall, displayName, remoteNumber)) {
        return displayName;
    }
    // Internal calls carry a marker such as "ai" in place of a number, which must not appear as a
    // speaker.
    if (remoteNumber && !remoteNumber->isEmpty() && !isInternalCallSentinel(*remoteNumber)) {
        return PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(*remoteNumber));
    }
    return std::nullopt;
}

QString callInitials(const QString& name) {
    QStringList letters;
    for (const QString& word :
         name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (auto letter = firstLetter(word)) {
            letters.append(*letter);
        }
    }
    if (letters.isEmpty()) {
        return QString();
    }
    // With a single letter, first and last are the same entry, and joining them would turn "Ann"
    // into "AA".
    if (letters.size() == 1) {
        return letters.front().toUpper();
    }
    return (letters.front() + letters.back()).toUpper();
}

QString sendTonesLabel(const AppLocalizations& l10n, const std::optional<QString>& pendingExtension) {
    // For ",,1234;5678" this keeps ",,1234", and the loop then drops the commas to leave "1234". A
    // missing extension becomes an empty string and ends in the label without digits.
    const QString before = pendingExtension.value_or(QString()).section(QLatin1Char(';'), 0, 0);
    QString digits;
    for (const QChar c : before) {
        // Compares with ASCII digits on purpose of the result: digits of other scripts are
        // dropped, as are pauses and spaces.
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') ||
            c == QLatin1Char('#')) {
            digits.append(c);
        }
    }
    return digits.isEmpty() ? l10n.phoneActivecallviewSendTones()
                            : l10n.phoneActivecallviewSendDigits(PhoneNumberService::ltrIsolate(digits));
}

RecordControl recordControlFor(const AppLocalizations& l10n, bool isRecording, bool isPaused, bool isAuto,
                               bool pending, const QString& clock) {
    RecordControl c;
    // Returns early with the defaults for the rest: not filled, no spoken value, no tabular label.
    if (!isRecording) {
        c.glyph = icon_glyphs::record;
        c.label = pending ? l10n.phoneActiveCallRecordStarting() : l10n.phoneActiveCallRecord();
        c.spokenLabel = c.label;
        c.tap = pending ? RecordControl::Tap::none : RecordControl::Tap::start;
        return c;
    }
    // Follows the paused state alone, so a pending change keeps the present fill until the state
    // itself changes.
    c.filled = !isPaused;
    if (!isAuto) {
        c.glyph = icon_glyphs::stop;
        c.label = pending ? l10n.commonStopping() : clock;
        c.spokenLabel = pending ? c.label : l10n.phoneActiveCallStopRecording();
    } else if (!isPaused) {
        c.glyph = icon_glyphs::pause;
        c.label = pending ? l10n.phoneAiConversationPausing() : clock;
        c.spokenLabel = pending ? c.label : l10n.phoneActiveCallPauseRecording();
    } else {
        c.glyph = icon_glyphs::play;
        c.label = pending ? l10n.phoneAiConversationResuming() : l10n.phoneAiConversationResume();
        c.spokenLabel = pending ? c.label : l10n.phoneActiveCallResumeRecording();
    }
    // A pending change takes no tap, so a second one cannot be sent before the first is settled.
    c.tap = pending ? RecordControl::Tap::none : RecordControl::Tap::toggle;
    // Exactly the cases whose label is the clock. A pending button and a paused automatic
    // recording show a word instead, so there is no time to read out.
    if (!pending && !(isAuto && isPaused)) {
        c.spokenValue = clock;
        c.tabularLabel = true;
    }
    return c;
}

ControlGridLayout activeCallControlGrid(int availableWidth, int items, bool hasAddAi) {
    // Four controls without add-AI count as five cells and need 5 * 104 = 520 for a single row.
    const int n = items + (hasAddAi ? 0 : 1);
    if (availableWidth >= n * 104) {
        return {true, 104, n * 104, n};
    }
    // A width of 519 is capped at 420 and gives cells of 140. Integer division can leave a rest:
    // 358 gives 119, one unit short of the full width.
    const int width = std::min(availableWidth, 420);
    return {false, width / 3, width, 3};
}

int inCallKeypadWidth(int contentWidth) {
    return std::min(contentWidth, 320);
}

int inCallKeyDiameter(int keypadWidth) {
    // A keypad of 200 gives (200 - 40) / 3 = 53; one of 320 would give 93 and is held at 76.
    return std::min((keypadWidth - 40) / 3, 76);
}

bool inCallKeyShowsLetters(int diameter, qreal textScale) {
    // At scale 1 the sum is 32.2 + 15.6 + 8 = 55.8. At 1.5 it is 79.7, more than the largest key
    // of 76, so the letters go.
    return diameter >= 28 * textScale * 1.15 + 12 * textScale * 1.3 + 8;
}

int activeCallSideMargin(int width) {
    return std::max((width - 600) / 2, 16);
}

int activeCallTranscriptHeight(int availableHeight, qreal textScale) {
    // Scales below 1 count as 1 and those above 3 as 3. A height of 700 gives 236 at scale 1; at
    // scale 2 it gives 116, which is raised to 180.
    const qreal extra = std::clamp(textScale - 1, 0.0, 2.0);
    return std::clamp(static_cast<int>(availableHeight - (extra * 120 + 464)), 180, 360);
}

int activeCallPickerMaxHeight(int bodyHeight) {
    return std::clamp(bodyHeight - 128, 160, 440);
}

} // namespace velquin
