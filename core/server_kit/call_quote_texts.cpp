/*
 * Turns a parsed quote into translated lines and credit rows, and works out the height to reserve
 * for them. The functions change no shared state: they read the quote, take their wording from the
 * catalogue passed in and return plain values, so they work without a widget. Services, components
 * and recording reasons that are not recognised get a general text.
 */
#include "core/server_kit/call_quote_texts.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <algorithm>

namespace velquin {

QString callQuoteTimeText(qint64 seconds) {
    // Negative input is raised to 0; otherwise -5 would print as 0:-5.
    const qint64 s = std::max<qint64>(seconds, 0);
    return QString::number(s / 60) + u':' + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString callQuoteTitle(const AppLocalizations& l10n, const CallQuote& quote) {
    const QString& service = quote.service;
    if (service == QLatin1String("job_call")) {
        return l10n.prepaidQuoteJob();
    }
    if (service == QLatin1String("receptionist_preview")) {
        return l10n.prepaidQuoteReceptionist();
    }
    if (service == QLatin1String("ai_live")) {
        return l10n.prepaidQuoteAI();
    }
    if (service == QLatin1String("recording")) {
        return l10n.prepaidQuoteRecording();
    }
    return l10n.prepaidQuoteTitle();
}

QString callQuoteAmountText(const AppLocalizations& l10n, const CallQuote& quote) {
    // Comes before the time, as an unfunded quote can carry 0 seconds and would read as a call of
    // 0:00.
    if (quote.insufficientCredits) {
        return l10n.prepaidQuoteUnfunded();
    }
    const QString time = callQuoteTimeText(quote.displaySeconds());
    return quote.isFreeParticipant() ? l10n.prepaidQuoteFree(time) : l10n.prepaidQuotePaid(time);
}

std::vector<CallQuoteBreakdownRow> callQuoteBreakdown(const AppLocalizations& l10n, const CallQuote& quote) {
    // Matches gpt4_live:z, but not a name with a further underscore before _live, which is
    // labelled as processing.
    static const QRegularExpression live(QStringLiteral("^[a-z0-9]+_live:"));
    std::vector<CallQuoteBreakdownRow> rows;
    qint64 sum = 0;
    for (const CallQuoteComponent& part : quote.components) {
        QString label;
        if (part.component.startsWith(QLatin1String("carrier:"))) {
            label = l10n.prepaidQuoteCarrier();
        } else if (part.component.startsWith(QLatin1String("soniox:"))) {
            label = l10n.prepaidQuoteTranscription();
        } else if (live.match(part.component).hasMatch()) {
            label = l10n.prepaidQuoteAiVoice();
        } else {
            label = l10n.prepaidQuoteProcessing();
        }
        rows.push_back({label, part.credits});
        sum += part.credits;
    }
    if (quote.finalizationCredits > 0) {
        rows.push_back({l10n.prepaidQuoteFinalization(), quote.finalizationCredits});
        sum += quote.finalizationCredits;
    }
    // With an estimate of 0 the minimum is the amount to split up: parts of 50 + 10 against a
    // minimum of 60 leave nothing over.
    const qint64 total = quote.estimatedCredits < 1 ? quote.minimumRequiredCredits : quote.estimatedCredits;
    // Parts that reach or exceed the total add no row, so the setup figure is never 0 or negative.
    if (sum < total) {
        rows.push_back({l10n.prepaidQuoteSetup(), total - sum});
    }
    return rows;
}

QString recordingUnavailableMessage(const AppLocalizations& l10n, const QString& reason) {
    if (reason == QLatin1String("subscription_required")) {
        return l10n.prepaidRecordingOffSubscription();
    }
    if (reason == QLatin1String("insufficient_credits")) {
        return l10n.prepaidRecordingOffCredits();
    }
    return l10n.prepaidRecordingOffUnavailable();
}

qreal callQuoteReservedHeight(qreal textScale, bool compact) {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    const auto line = [textScale](const AppTextStyle& style) {
        // A style without a size or height still gets a line: 14 * 1.2 = 16.8 at scale 1.
        const qreal size = style.size > 0 ? style.size : 14;
        const qreal height = style.height > 0 ? style.height : 1.2;
        return size * textScale * height;
    };
    // Only the text grows with the scale; the floors and the padding of 8 stay fixed. In the
    // compact form a tallest line of 20 gives 28, which is raised to 32.
    const qreal label = line(text.labelSmall);
    const qreal body = line(text.bodySmall);
    if (compact) {
        return std::max(std::max(std::max(label, 16.0), body) + 8, 32.0);
    }
    return std::max(std::max(label, 16.0) + body + label, 64.0);
}

} // namespace velquin
