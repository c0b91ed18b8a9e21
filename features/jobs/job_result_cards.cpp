/*
 * Builds the cards that present a job's results: the overview, the outcome shares, one card per
 * collected field and the analysis of a call. The builders return widgets without a parent for the
 * caller to place, and some return null when there is nothing to show. Small helpers for rounding,
 * sorting, shortening and text direction feed them. An analysis is first turned into a tree of
 * nodes, which is then either laid out as widgets or flattened into lines; the card uses both, the
 * lines being what a screen reader hears.
 */
#include "features/jobs/job_result_cards.h"
#include "features/jobs/job_view_parts.h"

#include "core/adaptive/media_data.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/section_labels.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velquin::jobs {

namespace {

// Counted in UTF-16 units, as QString::size() does, not in visible characters.
constexpr int kStackAfter = 32;
// Joins the two ends of a time span, and stands in for a missing number in the statistics.
constexpr QChar kEnDash(0x2013);

// A bar of coloured segments on the muted fill, each as wide as its share.
class SegmentBar : public QWidget {
public:
    // The colours are functions of the palette rather than fixed values, so they are looked up at
    // each paint and follow a change of theme.
    SegmentBar(std::vector<std::pair<qint64, ThemedColor>> segments, QWidget* parent = nullptr)
        : QWidget(parent), segments_(std::move(segments)) {
        setFixedHeight(8);
        // The bar has no spoken name of its own; the figures it draws are given as text by the
        // labels next to it.
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The segments are plain rectangles, so the clip is what rounds the two ends of the bar,
        // whichever segment lies there.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setClipPath(clip);
        p.fillRect(rect(), c.surfaceSunken);
        qint64 total = 0;
        for (const auto& s : segments_)
            total += s.first;
        // With no counts the muted fill is left as it is, and the division by total below is never
        // reached.
        if (total <= 0)
            return;
        qreal x = 0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (const auto& s : segments_) {
            // In a bar 200 px wide, counts of 3 and 1 give widths of 150 and 50. Widths stay
            // fractional, so rounding errors do not add up to a gap at the end.
            const qreal w = width() * qreal(s.first) / qreal(total);
            // x runs from the start edge in both directions and is mirrored here. In the example
            // above the first segment begins at 50 when the layout is right to left, and so ends
            // at the right edge.
            const QRectF box(rtl ? width() - x - w : x, 0, w, height());
            p.fillRect(box, s.second(c));
            x += w;
        }
    }

private:
    std::vector<std::pair<qint64, ThemedColor>> segments_;
};

// An 8 px round dot in a colour.
class Dot : public QWidget {
public:
    explicit Dot(ThemedColor color) : color_(std::move(color)) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_(AppColors::of(this)));
        p.drawEllipse(rect());
    }

private:
    ThemedColor color_;
};

// One line of the outcome legend: dot, label, count and share. The label takes the spare width and
// may wrap, so the count and share are aligned to the top and stay beside its first line.
QWidget* dotRow(const QWidget* context, ThemedColor dot, const QString& label, const QString& count,
                const QString& share) {
    const AppTextTheme& text = textTheme(context);
    const AppTextStyle figures = AppTextStyles::tabular(text.bodyMedium);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace8);
    // The dot sits 7 px down from the row's top, by the first line of the label.
    auto* mark = new QWidget;
    auto* markColumn = new QVBoxLayout(mark);
    markColumn->setContentsMargins(0, 7, 0, 0);
    markColumn->addWidget(new Dot(std::move(dot)));
    markColumn->addStretch(1);
    line->addWidget(mark);
    line->addWidget(wrapped(label, text.bodyMedium, &AppColors::textPrimary), 1);
    line->addWidget(new ElidedLabel(count, figures, &AppColors::textSecondary), 0, Qt::AlignTop);
    auto* pct = new ElidedLabel(share, figures, &AppColors::textSecondary);
    // A common minimum width with trailing alignment keeps the percentages of different rows in
    // one column, for example 7% under 45%.
    pct->setMinimumWidth(40);
    pct->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    line->addWidget(pct, 0, Qt::AlignTop);
    setAccessibleRole(row, QAccessible::ListItem);
    // The row is announced as one list item, with label, count and share in the order they are
    // seen.
    row->setAccessibleName(QStringList{label, count, share}.join(QStringLiteral(", ")));
    return row;
}

// Unicode has two strong right-to-left classes, one for Arabic letters and one for the others such
// as Hebrew. Both have to be tested.
bool isRtlLetter(QChar::Direction d) {
    return d == QChar::DirR || d == QChar::DirAL;
}

} // namespace

// Decides whether label and value go above each other instead of side by side. A text scale of
// 1.25 gives 17.5 and keeps one line, 1.3 gives 18.2 and stacks; a value of 33 units stacks at any
// scale.
bool factRowStacks(const QString& value, qreal textScale) {
    return 14 * textScale > 18 || value.size() > kStackAfter;
}

// Formats when the calls took place, from the first to the last. The first time must be valid,
// which the overview card checks before calling.
QString jobCallSpan(const QWidget* context, const QDateTime& first, const std::optional<QDateTime>& last) {
    const QString start = formatDateTime(context, first);
    // A span under a minute reads as a single time. The difference is signed, so a last call that
    // lies before the first one also ends up here.
    if (!last || !last->isValid() || first.secsTo(*last) < 60)
        return start;
    // The days are compared in local time, because two moments on one UTC date can fall on
    // different days for the user. On the same day the date is not repeated after the dash.
    const QDate a = first.toLocalTime().date();
    const QDate b = last->toLocalTime().date();
    if (a == b)
        return start + kEnDash + formatClockTime(context, *last);
    return start + kEnDash + formatDateTime(context, *last);
}

// Shortens a sample to at most 200 UTF-16 units, the ellipsis included: a text of 200 is returned
// whole, one of 201 keeps 199 and gains the ellipsis.
QString truncateSample(const QString& text) {
    constexpr int kMax = 200;
    if (text.size() <= kMax)
        return text;
    // keep is a length, so the last unit kept is at keep - 1. If that is the first half of a
    // surrogate pair, one unit less is kept and the whole character goes.
    int keep = kMax - 1;
    // The ellipsis never stands between the halves of a pair.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

// Wraps a text in Unicode isolate marks so that its direction does not disturb the text around it.
// The direction comes from a count of words by their first strong letter. The marks become part of
// the string, so callers pass the unwrapped text as the accessible name.
QString isolateText(const QString& text) {
    int rtl = 0, counted = 0;
    bool weakLtr = false;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Whole code points are examined, since half of a surrogate pair has no useful direction
        // of its own.
        const QList<uint> points = word.toUcs4();
        std::optional<QChar::Direction> firstStrong;
        bool anyLtr = false, anyDigit = false, anyLetter = false;
        for (uint cp : points) {
            const QChar::Direction d = QChar::direction(cp);
            // Digits and punctuation have no strong direction and are passed over, so a word in
            // quotation marks is still judged by its first letter.
            if (!firstStrong && (d == QChar::DirL || isRtlLetter(d)))
                firstStrong = d;
            anyLtr = anyLtr || d == QChar::DirL;
            anyDigit = anyDigit || QChar::isDigit(cp);
            anyLetter = anyLetter || QChar::isLetter(cp);
        }
        // The first strong letter settles the word: one that starts with a Hebrew letter and ends
        // in Latin ones counts as right to left.
        if (firstStrong && isRtlLetter(*firstStrong)) {
            ++rtl;
            ++counted;
        } else if (word.startsWith(QLatin1String("http://")) || word.startsWith(QLatin1String("https://"))) {
            // A link is left out of the vote, so one address in an Arabic sentence does not weigh
            // as a left-to-right word. It matters just when no ordinary word was counted.
            weakLtr = true;
        } else if (anyLtr) {
            ++counted;
        } else if (anyDigit && !anyLetter) {
            // Numbers such as a date or a phone number do not vote either, but on their own they
            // are kept left to right so that their groups stay in order.
            weakLtr = true;
        }
    }
    if (counted > 0) {
        // More than 40% of the counted words must be right to left. One of two passes, as 10 > 8;
        // two of five do not, as 20 > 20 is false.
        if (rtl * 10 > counted * 4)
            return QChar(0x2067) + text + QChar(0x2069);
        return QChar(0x2066) + text + QChar(0x2069);
    }
    if (weakLtr)
        return QChar(0x2066) + text + QChar(0x2069);
    // Reached for empty text or for symbols alone, which have no direction to protect and get no
    // marks.
    return text;
}

// Percentage rounded half up in whole numbers, without floating point. For 1 of 8 it is (200 + 8)
// / 16 = 13, where the exact share is 12.5. Each share is rounded by itself, so three equal thirds
// give 33 each and 99 together.
int sharePercent(qint64 count, qint64 total) {
    // Also protects the division for callers whose counts are all zero.
    if (total < 1)
        return 0;
    return int((count * 200 + total) / (2 * total));
}

// Largest count first. The sort is stable, so equal counts keep the order they came in and rows do
// not swap places between rebuilds of the same data. The list is taken by value and the caller's
// stays as it was.
std::vector<std::pair<QString, qint64>> sortedCounts(std::vector<std::pair<QString, qint64>> counts) {
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return counts;
}

// A label with its value and an optional badge, laid out in one of two ways. The choice is made
// once, here, from the value and the text scale; a later change of either needs a new row.
FactRow::FactRow(const QString& label, const QString& value, QWidget* badge, QWidget* parent)
    : QWidget(parent) {
    const AppTextTheme& text = textTheme(parent);
    stacked_ = factRowStacks(value, MediaData::of(parent).textScale);
    setMinimumHeight(48);
    auto* name = wrapped(label, text.bodyMedium, &AppColors::textSecondary);
    value_ = wrapped(value, text.titleSmall, &AppColors::textPrimary);
    if (stacked_) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(DesignTokens::kSpace4);
        column->addWidget(name);
        column->addWidget(value_);
        if (badge)
            column->addWidget(badge, 0, Qt::AlignLeading);
    } else {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(DesignTokens::kSpace16);
        line->addWidget(name, 1, Qt::AlignVCenter);
        // The value is pushed to the far edge only in the one-line form; when stacked it stays at
        // the start, under its label.
        value_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        line->addWidget(value_, 1, Qt::AlignVCenter);
        if (badge)
            line->addWidget(badge, 0, Qt::AlignVCenter);
    }
    setAccessibleRole(this, QAccessible::ListItem);
    setAccessibleName(label + QStringLiteral(", ") + value);
}

// Collects the rows that have something to say and wraps them in a titled card. Returns null if
// there is no row, no pending cost and no note, so the caller must check before adding it to a
// layout.
QWidget* newJobOverviewCard(const QWidget* context, const JobOverviewValues& v) {
    const AppLocalizations t = AppLocalizations::of(context);
    QList<QWidget*> rows;
    auto* host = new QWidget;
    // The count rows depend on the total: without it the finished row could not be written, and
    // all five are left out together. Zero counts are shown here, unlike the credits and the
    // duration below.
    if (v.totalTargets) {
        rows << new FactRow(t.jobsOverviewFinished(),
                            t.jobsOverviewFinishedValue(v.finishedTargets, *v.totalTargets));
        auto* ok = new FactRow(t.jobsFilterSuccessful(), formatCount(context, v.successful));
        // The colour marks that there is something to notice, so a zero keeps the ordinary text
        // colour. The failed row follows the same rule.
        if (v.successful >= 1)
            ok->valueLabel()->setColorRole(&AppColors::successForeground);
        rows << ok;
        auto* bad = new FactRow(t.jobsFilterFailed(), formatCount(context, v.failed));
        if (v.failed >= 1)
            bad->valueLabel()->setColorRole(&AppColors::errorForeground);
        rows << bad;
        rows << new FactRow(t.targetStatusInProgress(), formatCount(context, v.inProgress));
        rows << new FactRow(t.jobsFilterPending(), formatCount(context, v.pending));
    }
    // A missing value and a zero are treated alike, and neither gets a row.
    if (v.creditsUsed.value_or(0) > 0)
        rows << new FactRow(t.jobsCreditsUsed(), formatCount(context, *v.creditsUsed));
    if (v.totalDurationSeconds.value_or(0) > 0)
        rows << new FactRow(t.jobsTotalTime(), formatCompactDuration(t, *v.totalDurationSeconds));
    if (v.firstCallAt && v.firstCallAt->isValid())
        rows << new FactRow(t.jobsCallsPlaced(), jobCallSpan(context, *v.firstCallAt, v.lastCallAt));
    // A pending cost or a note is enough to keep the card: the title is then followed by the
    // footers alone. The host has no parent yet, so it has to be deleted by hand before returning.
    if (rows.isEmpty() && !v.costPending && !v.note) {
        delete host;
        return nullptr;
    }
    host->setObjectName(QStringLiteral("jobs.overview"));
    QVBoxLayout* column = plain(host);
    column->addWidget(new AppSectionHeader(t.jobsOverviewTitle()));
    // The group is made only for a non-empty list, so a footer does not end up under an empty
    // card.
    if (!rows.isEmpty())
        column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
    if (v.costPending) {
        auto* footer = new AppSectionFooter(t.prepaidJobCostPending());
        footer->setObjectName(QStringLiteral("jobs.overview.costPending"));
        column->addWidget(footer);
    }
    if (v.note) {
        auto* footer = new AppSectionFooter(*v.note);
        footer->setObjectName(QStringLiteral("jobs.overview.note"));
        column->addWidget(footer);
    }
    return host;
}

// Draws the outcomes as one bar with a legend below. The bar and the legend go through the same
// sorted list and the same colour rule, so the segments and the rows match in order and colour.
// Returns null when there are no outcomes or their counts add up to zero.
QWidget* newOutcomesBreakdown(const QWidget* context, const std::vector<std::pair<QString, qint64>>& outcomes,
                              const std::vector<JobOutcome>& possible,
                              const std::function<QString(const QString&)>& labelFor) {
    qint64 total = 0;
    for (const auto& o : outcomes)
        total += o.second;
    if (outcomes.empty() || total == 0)
        return nullptr;
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    // Picks the colour of an outcome id. It refers to possible and is used only during this call,
    // whereas the functions it returns capture nothing and can live on in the widgets.
    auto colorFor = [&possible](const QString& id) -> ThemedColor {
        // Stays unset for an id that is not in the list, and such an outcome is drawn like an
        // unsuccessful one. If an id is listed twice, the later entry decides.
        std::optional<bool> success;
        for (const JobOutcome& o : possible) {
            if (o.outcome == id)
                success = o.isSuccess;
        }
        if (success.value_or(false))
            return [](const AppColors& c) { return c.success; };
        return [](const AppColors& c) {
            QColor q = c.textTertiary;
            q.setAlphaF(q.alphaF() * 0.5);
            return q;
        };
    };
    // The total was taken over all outcomes, so sorting changes the order but not the shares.
    const auto sorted = sortedCounts(outcomes);
    auto* body = new QWidget;
    QVBoxLayout* column = plain(body);
    auto* title = new ElidedLabel(t.jobsOverviewOutcomes(), text.titleSmall, &AppColors::textPrimary);
    title->setHeading(true);
    column->addWidget(title);
    column->addSpacing(12);
    std::vector<std::pair<qint64, ThemedColor>> segments;
    for (const auto& [id, count] : sorted)
        segments.emplace_back(count, colorFor(id));
    column->addWidget(new SegmentBar(std::move(segments)));
    column->addSpacing(12);
    for (const auto& [id, count] : sorted) {
        column->addWidget(dotRow(context, colorFor(id), labelFor(id), formatCount(context, count),
                                 t.commonPercentValue(QString::number(sharePercent(count, total)))));
        column->addSpacing(DesignTokens::kSpace8);
    }
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("jobs.outcomes"));
    return card;
}

// One card for the collected answers of a field. The kinds are tested in a fixed order, boolean,
// numeric, then frequency, and whatever matches none of them is shown as quoted samples.
QWidget* newAggregatedFieldCard(const QWidget* context, const QString& fieldKey,
                                const AggregatedField& field) {
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    const QString tag = localeTagOf(context);
    auto* body = new QWidget;
    QVBoxLayout* column = plain(body);
    auto* head = new QHBoxLayout;
    head->setSpacing(DesignTokens::kSpace8);
    const QString name = humanizeJobToken(fieldKey);
    // The visible title carries the isolate marks, the accessible name is the bare text, so no
    // control characters reach a screen reader. Values and samples below are handled the same way.
    auto* title = new ElidedLabel(isolateText(name), text.titleSmall, &AppColors::textPrimary);
    title->setHeading(true);
    title->setAccessibleName(name);
    head->addWidget(title, 1);
    if (field.totalCount > 0)
        head->addWidget(new ElidedLabel(t.jobsAggregatedAnswerCount(field.totalCount), text.bodySmall,
                                        &AppColors::textTertiary));
    column->addLayout(head);
    column->addSpacing(12);
    // Rounds to two decimals before formatting: 3.14159 becomes 314 / 100 = 3.14. A missing value
    // gives a dash, so it cannot be mistaken for a zero.
    auto number = [&](const std::optional<double>& v) {
        if (!v)
            return QString(kEnDash);
        return formatCollectedValue(t, Json(std::round(*v * 100) / 100), tag).value_or(QString::number(*v));
    };
    if (field.isBoolean()) {
        auto yes = [](const AppColors& c) { return c.textSecondary; };
        auto no = [](const AppColors& c) {
            QColor q = c.textTertiary;
            q.setAlphaF(q.alphaF() * 0.5);
            return q;
        };
        // Yes comes first and the bar mirrors itself, so in both layout directions the segments
        // run in the same order as the legends under it. If both counts are zero, the empty track
        // remains.
        column->addWidget(new SegmentBar({{field.trueCount, yes}, {field.falseCount, no}}));
        column->addSpacing(DesignTokens::kSpace8);
        auto* legends = new QHBoxLayout;
        legends->setSpacing(16);
        const AppTextStyle figures = AppTextStyles::tabular(text.bodyMedium);
        legends->addWidget(
            new ElidedLabel(t.jobsAggregatedYesCount(field.trueCount), figures, &AppColors::textPrimary));
        legends->addWidget(
            new ElidedLabel(t.jobsAggregatedNoCount(field.falseCount), figures, &AppColors::textPrimary));
        legends->addStretch(1);
        column->addLayout(legends);
    } else if (field.isNumeric()) {
        auto* stats = new QHBoxLayout;
        stats->setSpacing(24);
        // The three figures are independent of each other: if one is missing, its column still
        // stands, with the dash in place of the number.
        for (const auto& [label, value] : {std::pair{t.jobsAggregatedStatMin(), field.min},
                                           std::pair{t.jobsAggregatedStatAvg(), field.avg},
                                           std::pair{t.jobsAggregatedStatMax(), field.max}}) {
            auto* stat = new QWidget;
            QVBoxLayout* s = plain(stat);
            s->addWidget(new ElidedLabel(label, text.bodySmall, &AppColors::textSecondary));
            s->addWidget(new ElidedLabel(number(value), AppTextStyles::tabular(text.titleMedium),
                                         &AppColors::textPrimary));
            setAccessibleRole(stat, QAccessible::ListItem);
            stat->setAccessibleName(label + QStringLiteral(", ") + number(value));
            stats->addWidget(stat);
        }
        stats->addStretch(1);
        column->addLayout(stats);
    } else if (field.isFrequency()) {
        const auto entries =
            sortedCounts(field.frequency.value_or(std::vector<std::pair<QString, qint64>>{}));
        // Summed over all the entries, not just the five shown, so the visible shares can add up
        // to less than 100%.
        qint64 total = 0;
        for (const auto& e : entries)
            total += e.second;
        const AppTextStyle figures = AppTextStyles::tabular(text.bodyMedium);
        // Five rows at most, taken from the sorted list. With 8 entries the line after the loop
        // reports the other 3.
        for (size_t i = 0; i < entries.size() && i < 5; ++i) {
            const auto& [value, count] = entries[i];
            // The value (2 parts), the count, a bar of its share (3 parts), the share.
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("jobs.aggregated.frequency"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(DesignTokens::kSpace8);
            auto* shown = new ElidedLabel(isolateText(value), text.bodyMedium, &AppColors::textPrimary);
            shown->setAccessibleName(value);
            line->addWidget(shown, 2);
            const QString countText = formatCountForTag(count, tag);
            line->addWidget(new ElidedLabel(countText, figures, &AppColors::textSecondary));
            // The second segment is transparent and serves to scale the first: with a count of 3
            // in 12 the coloured part fills a quarter and the track shows through the rest.
            auto* bar = new SegmentBar({{count, [](const AppColors& c) { return c.textTertiary; }},
                                        {std::max<qint64>(0, total - count),
                                         [](const AppColors&) { return QColor(Qt::transparent); }}});
            bar->setObjectName(QStringLiteral("jobs.aggregated.frequencyBar"));
            line->addWidget(bar, 3, Qt::AlignVCenter);
            const QString share = t.commonPercentValue(QString::number(sharePercent(count, total)));
            auto* pct = new ElidedLabel(share, figures, &AppColors::textSecondary);
            pct->setMinimumWidth(40);
            pct->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            line->addWidget(pct);
            setAccessibleRole(row, QAccessible::ListItem);
            row->setAccessibleName(QStringList{value, countText, share}.join(QStringLiteral(", ")));
            column->addWidget(row);
            column->addSpacing(DesignTokens::kSpace8);
        }
        if (entries.size() > 5)
            column->addWidget(new ElidedLabel(t.jobsAggregatedMoreEntries(qint64(entries.size()) - 5),
                                              text.bodySmall, &AppColors::textTertiary));
    } else {
        const QStringList samples = field.samples.value_or(QStringList{});
        if (samples.isEmpty()) {
            column->addWidget(
                wrapped(t.jobsAggregatedNoSamples(), text.bodyMedium, &AppColors::textSecondary));
        } else {
            // The samples may be just a part of the answers, so the larger number is used. With 12
            // answers and 5 samples, three are quoted and 9 are reported as more.
            const qint64 n = std::max<qint64>(field.totalCount, samples.size());
            for (int i = 0; i < samples.size() && i < 3; ++i) {
                // Shortening comes before isolating; the other way round, the cut could remove the
                // mark that closes the isolate.
                const QString shortened = truncateSample(samples[i]);
                auto* line = wrapped(t.jobsAggregatedQuotedSample(isolateText(shortened)), text.bodyMedium,
                                     &AppColors::textPrimary);
                line->setAccessibleName(t.jobsAggregatedQuotedSample(shortened));
                column->addWidget(line);
                column->addSpacing(DesignTokens::kSpace8);
            }
            if (n > 3)
                column->addWidget(new ElidedLabel(t.jobsAggregatedMoreEntries(n - 3), text.bodySmall,
                                                  &AppColors::textTertiary));
        }
    }
    auto* card = new AppCard(body);
    // The name ends in the raw field key, so the cards of different fields can be told apart.
    card->setObjectName(QStringLiteral("jobs.aggregated.") + fieldKey);
    return card;
}

namespace {

using ValueLabel = std::function<std::optional<QString>(const QString&, const QString&)>;

// Turns one value into text, trying in turn the caller's label for a keyed string, the general
// formatter and the value as it stands.
QString scalarText(const AppLocalizations& t, const QString& tag, const OrderedJson& v,
                   const std::optional<QString>& key, const ValueLabel& valueLabel) {
    if (v.is_string() && key && valueLabel) {
        // Only the lookup uses the trimmed string, so stray blanks do not hide a known value; the
        // last fallback keeps the text untouched.
        if (std::optional<QString> label =
                valueLabel(*key, QString::fromStdString(v.get<std::string>()).trimmed()))
            return *label;
    }
    // The formatter takes the other JSON type, so the value is converted by writing it out and
    // parsing it again. Key order is not preserved by this, which is why maps are walked in their
    // ordered form elsewhere.
    const Json plainValue = Json::parse(v.dump());
    if (std::optional<QString> text = formatCollectedValue(t, plainValue, tag))
        return *text;
    // A string is taken without its JSON quotes; anything else the formatter declined is shown as
    // JSON.
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// One analysis value as the card lays it out: a text, a block of labelled
// entries (a map), bullets (a list of scalars) or a column of items.
struct AnalysisNode {
    enum class Kind { text, block, bullets, items } kind = Kind::text;
    int depth = 0;
    QString text;
    std::vector<std::pair<QString, AnalysisNode>> entries;
    QStringList bullets;
    std::vector<AnalysisNode> items;
};

// Builds the tree for one value. Maps and lists are opened at depths 0 and 1; from depth 2 on they
// become text. In {"a": {"b": {"c": 1}}} the maps around a and b turn into blocks, and the value
// of b is a text.
AnalysisNode analysisNode(const AppLocalizations& t, const QString& tag, const OrderedJson& v, int depth,
                          const std::optional<QString>& key, const ValueLabel& valueLabel) {
    AnalysisNode node;
    node.depth = depth;
    if (v.is_object() && depth < 2) {
        node.kind = AnalysisNode::Kind::block;
        for (auto it = v.begin(); it != v.end(); ++it) {
            // Entries without content are dropped before their label is made, so no label is left
            // standing without a value.
            if (!CallAnalysis::hasContent(it.value()))
                continue;
            const QString k = QString::fromStdString(it.key());
            // Each entry passes its own key down, so labels are looked up under the nearest key
            // and not under that of the whole field.
            node.entries.emplace_back(humanizeJobToken(k),
                                      analysisNode(t, tag, it.value(), depth + 1, k, valueLabel));
        }
        return node;
    }
    if (v.is_array() && depth < 2) {
        std::vector<const OrderedJson*> items;
        for (const OrderedJson& item : v) {
            if (CallAnalysis::hasContent(item))
                items.push_back(&item);
        }
        // A one-item list reads as its item.
        if (items.size() == 1)
            return analysisNode(t, tag, *items.front(), depth, key, valueLabel);
        // True for an empty list as well, hence the separate test below. A list with nothing left
        // in it becomes an items node without items, which adds no lines.
        const bool scalars = std::all_of(items.begin(), items.end(), [](const OrderedJson* i) {
            return !i->is_object() && !i->is_array();
        });
        node.kind = scalars && !items.empty() ? AnalysisNode::Kind::bullets : AnalysisNode::Kind::items;
        // A list has no keys of its own, so its items keep that of the field. One map or list
        // among them is enough to turn the whole list into items, the scalars then being texts one
        // level deeper.
        for (const OrderedJson* item : items) {
            if (scalars)
                node.bullets << scalarText(t, tag, *item, key, valueLabel);
            else
                node.items.push_back(analysisNode(t, tag, *item, depth + 1, key, valueLabel));
        }
        return node;
    }
    node.text = scalarText(t, tag, v, key, valueLabel);
    return node;
}

// Walks the tree in reading order and appends to out, leaving what is already there. A line
// carries either a label or a text, and the spoken names of the analysis card rely on that.
void flatten(const AnalysisNode& node, std::vector<AnalysisLine>& out) {
    switch (node.kind) {
    case AnalysisNode::Kind::text:
        out.push_back({node.depth, {}, node.text, false});
        return;
    case AnalysisNode::Kind::block:
        for (const auto& [label, child] : node.entries) {
            // The children of a block were built one level deeper, so the label gets that same
            // level: for {"a": 1} at depth 0 both the label and the value stand at 1.
            out.push_back({node.depth + 1, label, {}, false});
            flatten(child, out);
        }
        return;
    case AnalysisNode::Kind::bullets:
        for (const QString& b : node.bullets)
            out.push_back({node.depth, {}, b, true});
        return;
    case AnalysisNode::Kind::items:
        for (const AnalysisNode& item : node.items)
            flatten(item, out);
        return;
    }
}

// A nested map: indented 12 px, 4 px below what precedes it, with a 2 px
// line in the border colour along the start edge.
class AnalysisBlock : public QWidget {
public:
    AnalysisBlock() {
        setObjectName(QStringLiteral("jobs.analysis.block"));
        auto* column = new QVBoxLayout(this);
        column->setSpacing(DesignTokens::kSpace8);
        // Has to come after the layout is created, since it sets the margins through layout().
        indent();
    }

protected:
    void changeEvent(QEvent* event) override {
        // The block is built without a parent and may take on another direction once it is placed,
        // so the indent is set again whenever that changes.
        if (event->type() == QEvent::LayoutDirectionChange)
            indent();
        QWidget::changeEvent(event);
    }
    // Layout margins do not follow the direction: the indent is set at the start side.
    void indent() {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        layout()->setContentsMargins(rtl ? 0 : 12, 4, rtl ? 12 : 0, 0);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int x = layoutDirection() == Qt::RightToLeft ? width() - 2 : 0;
        // The line starts 4 px down, level with the content below the top margin. The max keeps
        // the height from going negative while the block is less than 4 px tall.
        p.fillRect(QRect(x, 4, 2, std::max(0, height() - 4)), AppColors::of(this).border);
    }
};

// A small label over its value, the value stretched to the full width.
QWidget* labeled(const QWidget* context, const QString& label, AppColorRole color, QWidget* child) {
    auto* host = new QWidget;
    QVBoxLayout* column = plain(host, DesignTokens::kSpace2);
    column->addWidget(wrapped(label, textTheme(context).bodySmall, color));
    column->addWidget(child);
    return host;
}

// Lays the tree out as widgets, calling itself for nested nodes. It follows the same order as
// flatten, so what is seen and what is spoken agree; a new kind has to be added in both.
QWidget* analysisWidget(const QWidget* context, const AnalysisNode& node) {
    const AppTextTheme& text = textTheme(context);
    switch (node.kind) {
    case AnalysisNode::Kind::text:
        return wrapped(node.text, text.bodyMedium, &AppColors::textPrimary);
    case AnalysisNode::Kind::block: {
        auto* block = new AnalysisBlock;
        for (const auto& [label, child] : node.entries)
            block->layout()->addWidget(
                labeled(context, label, &AppColors::textTertiary, analysisWidget(context, child)));
        return block;
    }
    case AnalysisNode::Kind::bullets: {
        auto* host = new QWidget;
        QVBoxLayout* column = plain(host, DesignTokens::kSpace4);
        for (const QString& b : node.bullets) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(DesignTokens::kSpace8);
            auto* dot = new ElidedLabel(QStringLiteral("•"), text.bodyMedium, &AppColors::textSecondary);
            dot->setObjectName(QStringLiteral("jobs.analysis.bullet"));
            row->addWidget(dot, 0, Qt::AlignTop);
            row->addWidget(wrapped(b, text.bodyMedium, &AppColors::textPrimary), 1);
            column->addLayout(row);
        }
        return host;
    }
    case AnalysisNode::Kind::items: {
        auto* host = new QWidget;
        QVBoxLayout* column = plain(host, 12);
        for (const AnalysisNode& item : node.items)
            column->addWidget(analysisWidget(context, item));
        return host;
    }
    }
    // Not reached for the four kinds above; it gives the function a result on every path, so
    // callers can add what they get without a check.
    return new QWidget;
}

} // namespace

// Flattens a whole analysis to lines. Free text takes precedence: if it is set, the fields are not
// looked at. A field without a key adds its value without a label line, and its strings are not
// looked up through valueLabel.
std::vector<AnalysisLine> callAnalysisLines(const AppLocalizations& t, const QString& tag,
                                            const CallAnalysis& analysis, const ValueLabel& valueLabel) {
    std::vector<AnalysisLine> out;
    if (analysis.text) {
        out.push_back({0, {}, *analysis.text, false});
        return out;
    }
    for (const CallAnalysisField& field : analysis.fields) {
        std::optional<QString> key;
        if (!field.key.isEmpty()) {
            key = field.key;
            out.push_back({0, humanizeJobToken(field.key), {}, false});
        }
        flatten(analysisNode(t, tag, field.value, 0, key, valueLabel), out);
    }
    return out;
}

// Shows an analysis as a single text card or as a group with one row per field, under the same
// object name in both cases. Returns null for an empty analysis, so the caller has to check.
QWidget* newCallAnalysisCard(const QWidget* context, const CallAnalysis& analysis,
                             const ValueLabel& valueLabel) {
    if (analysis.isEmpty())
        return nullptr;
    const AppLocalizations t = AppLocalizations::of(context);
    const AppTextTheme& text = textTheme(context);
    const QString tag = localeTagOf(context);
    if (analysis.text) {
        auto* card = new AppCard(wrapped(*analysis.text, text.bodyMedium, &AppColors::textPrimary));
        card->setObjectName(QStringLiteral("jobs.analysis"));
        return card;
    }
    QList<QWidget*> rows;
    for (const CallAnalysisField& field : analysis.fields) {
        std::optional<QString> key;
        if (!field.key.isEmpty())
            key = field.key;
        QWidget* value = analysisWidget(context, analysisNode(t, tag, field.value, 0, key, valueLabel));
        QWidget* row =
            key ? labeled(context, humanizeJobToken(field.key), &AppColors::textSecondary, value) : value;
        auto* padded = new QWidget;
        QVBoxLayout* column = plain(padded);
        column->setContentsMargins(16, 12, 16, 12);
        column->addWidget(row);
        // An analysis of just this field goes through the line builder, so the row is announced
        // with its own labels and values and nothing of its neighbours.
        CallAnalysis one;
        one.fields = {field};
        QStringList spoken;
        // A line with a label has no text and the other way round, so taking one of the two loses
        // nothing. Bullets are spoken as plain entries, separated by commas.
        for (const AnalysisLine& line : callAnalysisLines(t, tag, one, valueLabel))
            spoken << (line.label.isEmpty() ? line.text : line.label);
        setAccessibleRole(padded, QAccessible::ListItem);
        padded->setAccessibleName(spoken.join(QStringLiteral(", ")));
        rows << padded;
    }
    auto* card = AppCard::group(rows, DesignTokens::kSpace16);
    card->setObjectName(QStringLiteral("jobs.analysis"));
    return card;
}

} // namespace velquin::jobs
