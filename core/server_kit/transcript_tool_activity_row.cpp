/*
 * Draws one tool activity of a transcript, either as a full row that can open what the tool
 * touched or as a compact line without taps. Both widgets are built once, in their constructors,
 * from the activity they are given, so a changed activity needs a new widget. In the row, a tap on
 * the main line runs openToolActivity and a tap on a web source goes through openSource. Both run
 * as tasks in the row's own scope, so they are tied to its lifetime.
 */
#include "core/server_kit/transcript_tool_activity_row.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/providers/app_providers.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/server_kit/tool_activity_presenter.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_glyph.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kRowGlyph = DesignTokens::kIconSmall;
constexpr int kLineGlyph = ServerKitTokens::kLineGlyph;
constexpr int kRingSize = ServerKitTokens::kLineRing;
constexpr qreal kRingStroke = ServerKitTokens::kLineRingStroke;
constexpr int kMinTap = DesignTokens::kMinTapTarget;
constexpr qreal kRadius = ServerKitTokens::kBlockRadius;
constexpr int kSourceIndent = DesignTokens::kSpace24;

// Keeps which colour is meant, not its value: the member is read from the AppColors passed at each
// call, so the same glyph can be drawn with another set of colours.
ThemedColor role(AppColorRole r) {
    return [r](const AppColors& c) { return c.*r; };
}

bool reduceMotion(const QWidget* w) {
    return MediaData::of(w).disableAnimations;
}

} // namespace

// Language and motion settings are looked up through the parent. The container may be null, in
// which case the app's own is used when something is opened.
TranscriptToolActivityRow::TranscriptToolActivityRow(TranscriptToolActivity activity,
                                                     ProviderContainer* container, QWidget* parent)
    : QWidget(parent), activity_(std::move(activity)), container_(container) {
    setObjectName(QStringLiteral("toolActivity.row"));
    const AppLocalizations l10n = localizationsOrEnglish(parent);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    const bool canOpen = openable();
    std::optional<QString> detail;
    // A web search with sources gets no detail line. One without sources keeps it, as do the other
    // kinds of activity.
    if (!(activity_.isWebSearch() && !activity_.sources.empty())) {
        detail = toolActivityDetail(l10n, activity_);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(0);

    // The parent for the glyphs and labels below: the tappable surface when there is something to
    // open, else the row itself. It has to be the widget that ends up holding the layout.
    QWidget* lineHost = this;
    if (canOpen) {
        open_ = new InteractiveSurface(this);
        open_->setObjectName(QStringLiteral("toolActivity.open"));
        open_->setShapeRadius(kRadius);
        open_->setMinimumHeight(kMinTap);
        open_->setSemantics({.role = QAccessible::Button});
        open_->setOnTap([this] {
            QPointer<QWidget> self(this);
            // The activity and container are copied into the task, and the row is held by a
            // QPointer, so the coroutine does not read the row's members after a wait.
            tasks_.start([self, activity = activity_,
                          container = container_](TaskScope::Guard guard) -> QCoro::Task<void> {
                // The row may be gone by the time the task body runs, and then there is no widget
                // left to open from.
                if (!self) {
                    co_return;
                }
                // The row's token: a row that goes ends the load it started.
                auto task = openToolActivity(self, container, activity, guard.token());
                co_await task;
            });
        });
        lineHost = open_;
    }
    auto* line = new QHBoxLayout();
    // The same place for glyph and text whether or not the row opens anything.
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace8);
    auto* glyph =
        new KitGlyph(toolActivityGlyph(activity_), kRowGlyph, role(&AppColors::textSecondary), lineHost);
    glyph->setObjectName(QStringLiteral("toolActivity.glyph"));
    line->addWidget(glyph, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    const QString titleText = toolActivityTitle(l10n, activity_);
    // A system activity keeps the smaller, fainter style even when it can be opened. For the
    // others, the tint colour marks a title that opens something.
    auto* title =
        activity_.system
            ? new ElidedLabel(titleText, text.labelSmall, &AppColors::textTertiary, lineHost)
            : new ElidedLabel(titleText, text.labelMedium,
                              canOpen ? &AppColors::tintForeground : &AppColors::textSecondary, lineHost);
    title->setObjectName(QStringLiteral("toolActivity.title"));
    title->setMaxLines(0);
    texts->addWidget(title);
    if (detail) {
        auto* second = new ElidedLabel(*detail, text.labelSmall, &AppColors::textTertiary, lineHost);
        second->setObjectName(QStringLiteral("toolActivity.detail"));
        texts->addWidget(second);
    }
    line->addLayout(texts, 1);
    // With animations turned off no ring is made, so ring_ is set only for a running activity that
    // may show motion.
    if (activity_.running() && !reduceMotion(parent ? parent : this)) {
        ring_ = new KitRing(kRingSize, kRingStroke, lineHost);
        ring_->setObjectName(QStringLiteral("toolActivity.ring"));
        line->addWidget(ring_, 0, Qt::AlignVCenter);
    }
    if (canOpen) {
        auto* openGlyph =
            new KitGlyph(server_kit_glyphs::openInApp, kRowGlyph, role(&AppColors::textTertiary), lineHost);
        line->addWidget(openGlyph, 0, Qt::AlignVCenter);
        open_->setLayout(line);
        // The surface is a single button to a screen reader, so its name joins both lines, with a
        // comma between title and detail.
        open_->setAccessibleName(detail ? titleText + QStringLiteral(", ") + *detail : titleText);
        // The whole width taps, so the open glyph sits at the row's end.
        column->addWidget(open_);
    } else {
        // Without a surface the line is nested in the column directly, and no tap handler or
        // button role exists.
        column->addLayout(line);
    }

    // The sources are listed only once the activity has stopped running, one tappable link for
    // each.
    if (activity_.opens == ToolActivityOpens::links && !activity_.running()) {
        for (const ToolActivitySource& source : activity_.sources) {
            auto* link = new InteractiveSurface(this);
            link->setObjectName(QStringLiteral("toolActivity.source"));
            link->setShapeRadius(kRadius);
            link->setMinimumHeight(kMinTap);
            link->setSemantics({.role = QAccessible::Link});
            const QString host = source.host();
            // A title of only spaces counts as missing, and the host then serves as heading and as
            // the link's accessible name.
            const QString heading = source.title.trimmed().isEmpty() ? host : source.title;
            QString second = host;
            if (source.date) {
                // The source has a date but no time, while the formatter takes a QDateTime. Noon
                // exists on that day in local time even where a clock change skips midnight, so
                // the date stays the same.
                second += QStringLiteral(" · ") +
                          formatShortDateWithYear(QDateTime(*source.date, QTime(12, 0)), localeTagOf(parent));
            }
            auto* row = new QHBoxLayout(link);
            row->setContentsMargins(kSourceIndent, DesignTokens::kSpace4, DesignTokens::kSpace8,
                                    DesignTokens::kSpace4);
            row->setSpacing(DesignTokens::kSpace8);
            auto* lines = new QVBoxLayout();
            lines->setSpacing(0);
            auto* first = new ElidedLabel(heading, text.bodyMedium, &AppColors::tintForeground, link);
            first->setObjectName(QStringLiteral("toolActivity.sourceTitle"));
            first->setMaxLines(2);
            lines->addWidget(first);
            auto* under = new ElidedLabel(second, text.labelSmall, &AppColors::textTertiary, link);
            under->setObjectName(QStringLiteral("toolActivity.sourceHost"));
            lines->addWidget(under);
            row->addLayout(lines, 1);
            row->addWidget(
                new KitGlyph(icon_glyphs::openInNew, kRowGlyph, role(&AppColors::textTertiary), link), 0,
                Qt::AlignVCenter);
            link->setAccessibleName(heading);
            // A copy for the tap handler, which runs long after the loop variable is gone.
            const QUrl address = source.address;
            link->setOnTap([this, address] { openSource(address); });
            links_ << link;
            column->addWidget(link);
        }
    }
}

// Tries to open the page through the launcher and shows one error message for all the ways this
// can fail: a refused address, no container, an exception, or a launcher that returns false.
void TranscriptToolActivityRow::openSource(const QUrl& address) {
    // This can still be null when there is no app container either, hence the check before the
    // read.
    ProviderContainer* container = container_ ? container_ : appContainer();
    tasks_.start([this, address, container](TaskScope::Guard guard) -> QCoro::Task<void> {
        bool opened = false;
        // Only https pages (http on this machine) reach the launcher.
        if (isAllowedBrowserUrl(address) && container) {
            try {
                // The launcher is kept in a local, so it stays alive while its task is awaited.
                const WebSourceLauncher launch = container->read(webSearchSourceLauncherProvider);
                auto task = launch(address);
                opened = co_await task;
            } catch (...) {
                // The exception ends here, so a launcher that throws leads to the same message as
                // one that returns false.
                opened = false;
            }
        }
        // The row can go while the launcher runs. The guard is tested before this is used again,
        // so a row that has gone shows no message.
        if (!opened && guard) {
            AppNotificationOverlay::show(this, localizationsOrEnglish(this).transcriptWebSearchOpenFailed(),
                                         {.isError = true});
        }
    });
}

// The activity is read only during construction and no reference to it is kept, so it need not
// outlive the widget.
TranscriptToolActivityLine::TranscriptToolActivityLine(const TranscriptToolActivity& activity,
                                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("toolActivity.line"));
    const AppLocalizations l10n = localizationsOrEnglish(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace6);
    auto* glyph =
        new KitGlyph(toolActivityGlyph(activity), kLineGlyph, role(&AppColors::textSecondary), this);
    // Lowers the glyph by one pixel against the first text line. Both are aligned to the top, so
    // the glyph stays there when the label wraps to its second line.
    glyph->setContentsMargins(0, 1, 0, 0);
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* label = new ElidedLabel(toolActivityLine(l10n, activity), AppTheme::lightTheme().text.labelMedium,
                                  &AppColors::textSecondary, this);
    label->setObjectName(QStringLiteral("toolActivity.lineText"));
    label->setMaxLines(2);
    row->addWidget(label, 1, Qt::AlignTop);
}

} // namespace velquin
