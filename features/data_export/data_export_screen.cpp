/*
 * Draws the data export page and turns its buttons into notifier calls. build() creates the
 * notifier, the fixed header and the intro, then starts the first status read. From then on a
 * state change leads to render(), which replaces the whole status area with widgets for the
 * current error, loading or status case. Requests and downloads run as tasks of the screen, and
 * what they report is shown only if the screen's guard still holds after the wait.
 */
#include "features/data_export/data_export_screen.h"

#include "core/auth/auth_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/providers/app_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/shimmer.h"
#include "features/consents/consent_page.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

namespace {

// An icon (or none) beside a text, read out when it appears.
QWidget* statusLine(std::optional<char16_t> icon, ThemedColor color, QWidget* text) {
    // Has no parent yet; the caller takes it over by adding it to a layout.
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace12);
    if (icon) {
        // Aligned to the top so that the icon stays beside the first line when the text wraps.
        row->addWidget(new KitGlyph(*icon, DesignTokens::kIconLarge, std::move(color)), 0, Qt::AlignTop);
    }
    row->addWidget(text, 1);
    setAccessibleRole(line, QAccessible::StaticText);
    return line;
}

} // namespace

DataExportScreen::DataExportScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.dataExport"));
}

DataExportScreen::~DataExportScreen() {
    // A running task may still hold a share of the notifier, whose listener captures this screen,
    // so dropping the pointer alone would not end it. It is null when build() has not run or found
    // no container.
    if (notifier_) {
        notifier_->dispose();
    }
}

const DataExportState& DataExportScreen::state() const {
    // Static so that the returned reference stays valid. Its default has loading set, so a screen
    // without a notifier draws the skeleton.
    static const DataExportState none;
    return notifier_ ? notifier_->state() : none;
}

void DataExportScreen::build() {
    if (ProviderContainer* c = container()) {
        notifier_ = std::make_shared<DataExportNotifier>(c->read(authServiceProvider),
                                                         c->read(dataExportBrowserOpenerProvider),
                                                         c->read(apiUrlSettingProvider));
        // Added before the first read starts, so that no state change of that read is missed.
        notifier_->addListener([this](const DataExportState&) { render(); });
    }
    AppPageHeaderParams header;
    header.titleText = l10n().dataExportTitle();
    header.primary = false;
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppPageHeader(header));

    auto* column = new QWidget;
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                                DesignTokens::kSpace24);
    content->setSpacing(DesignTokens::kSpace24);
    // Created empty because render() fills in the text, which lets a language change take the same
    // path.
    intro_ = new ElidedLabel(QString(), textThemeOf(this).bodyLarge, &AppColors::textSecondary);
    intro_->setMaxLines(0);
    content->addWidget(intro_);
    statusHost_ = new QVBoxLayout;
    content->addLayout(statusHost_);
    content->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* canvas = new ConstrainedContent(column, 600);
    canvas->setAutoFillBackground(false);
    scroll->setWidget(canvas);
    page->addWidget(scroll, 1);

    // Draws the loading skeleton before the first read is under way.
    render();
    if (notifier_) {
        // The task holds its own share of the notifier, so the read does not depend on this
        // screen's pointer.
        tasks().start([n = notifier_](TaskScope::Guard) { return n->loadStatus(); });
    }
}

void DataExportScreen::render() {
    // retranslate() leads here too, so this covers a call that comes before build() has made the
    // intro.
    if (!intro_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    const DataExportState& s = state();
    intro_->setText(t.dataExportIntro());

    // The area is built in full for the current state and swapped in at the end, so nothing of the
    // previous state can linger.
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(DesignTokens::kSpace16);
    BusyButton* button = nullptr;
    QWidget* line = nullptr;
    // Going busy is itself a state change that replaces the clicked button, so the new one must
    // take its busy look from the state.
    auto makeButton = [&](const QString& label, void (DataExportScreen::*action)()) {
        button = new BusyButton(label);
        button->setLabel(label);
        button->setBusy(s.busy);
        button->setEnabled(!s.busy);
        connect(button, &QPushButton::clicked, this, action);
    };
    auto paragraph = [&](const QString& shown, AppColorRole role = &AppColors::textPrimary) {
        auto* label = new ElidedLabel(shown, text.bodyMedium, role);
        label->setMaxLines(0);
        return label;
    };
    // The error comes first because a failed read keeps the last status: after "processing" and
    // then a failure, the retry panel shows and not the old line.
    if (s.error) {
        layout->addWidget(new RecoveryErrorView(
            s.error,
            [this] {
                if (notifier_) {
                    tasks().start([n = notifier_](TaskScope::Guard) { return n->loadStatus(); });
                }
            },
            &AppLocalizations::dataExportStatusLoadFailed, &AppLocalizations::commonConnectionErrorRetry));
    } else if (s.loading) {
        // The size of the "Request export" button, shimmering.
        auto* ghost = new SkeletonLine(std::nullopt, 48, 24);
        layout->addWidget(new ShimmerLoading(ghost));
    } else if (s.status == export_status::processing) {
        line = statusLine(
            icon_glyphs::timerSand, [](const AppColors& c) { return c.textSecondary; },
            paragraph(t.dataExportProcessing(), &AppColors::textSecondary));
    } else if (s.status == export_status::ready) {
        auto* texts = new QWidget;
        auto* v = new QVBoxLayout(texts);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(DesignTokens::kSpace4);
        auto* heading = new ElidedLabel(t.dataExportReadyTitle(), text.titleMedium, &AppColors::textPrimary);
        heading->setMaxLines(0);
        heading->setHeading(true);
        v->addWidget(heading);
        v->addWidget(paragraph(t.dataExportReadyBody(), &AppColors::textSecondary));
        line = statusLine(
            icon_glyphs::checkCircle, [](const AppColors& c) { return c.success; }, texts);
        makeButton(t.dataExportDownloadButton(), &DataExportScreen::runDownload);
    } else if (s.status == export_status::failed) {
        // "Retry" here asks for a new export, while the retry of the error panel above only reads
        // the status again.
        line = statusLine(
            icon_glyphs::alert, [](const AppColors& c) { return c.error; }, paragraph(t.dataExportFailed()));
        makeButton(t.commonRetry(), &DataExportScreen::runRequest);
    } else if (s.status == export_status::expired) {
        line = statusLine(std::nullopt, {}, paragraph(t.dataExportExpired()));
        makeButton(t.dataExportRequestButton(), &DataExportScreen::runRequest);
    } else if (s.status == export_status::none) {
        // There is no line for this case, only the button, so nothing is announced either.
        makeButton(t.dataExportRequestButton(), &DataExportScreen::runRequest);
    }
    if (line) {
        layout->addWidget(line);
    }
    if (button) {
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        layout->addLayout(row);
    }
    // The old area may contain the very button whose click led here, so it is hidden at once but
    // deleted only when control is back in the event loop.
    if (status_) {
        status_->hide();
        status_->deleteLater();
    }
    status_ = area;
    button_ = button;
    statusHost_->addWidget(area);
    // The line is announced only when the status differs from the one last shown. Going busy or a
    // poll that answers "processing" again redraws the area without repeating it.
    if (line && s.status != shownStatus_) {
        announceAlert(line);
    }
    // An error clears the memory, so a status that returns after a successful retry is announced
    // again even if it is the same as before.
    shownStatus_ = s.error ? QString() : s.status;
}

void DataExportScreen::runRequest() {
    // A click that arrives while a request or download is running is dropped.
    if (!notifier_ || state().busy) {
        return;
    }
    tasks().start([this, n = notifier_](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto requesting = n->request();
        const DataExportOutcome outcome = co_await std::move(requesting);
        // The screen may be gone after the wait, so nothing of it may be touched before this
        // check.
        if (!guard) {
            co_return;
        }
        // request() hands a failure back in its outcome instead of throwing, so no catch is needed
        // here.
        if (outcome.kind == DataExportOutcome::Kind::failed) {
            showApiErrorNotification(this, outcome.error);
        } else {
            AppNotificationOverlay::show(this, l10n().dataExportRequested(), {.isSuccess = true});
        }
    });
}

void DataExportScreen::runDownload() {
    if (!notifier_ || state().busy) {
        return;
    }
    tasks().start([this, n = notifier_](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto downloading = n->download();
        const DataExportOutcome outcome = co_await std::move(downloading);
        if (!guard) {
            co_return;
        }
        switch (outcome.kind) {
        case DataExportOutcome::Kind::failed:
            showApiErrorNotification(this, outcome.error);
            break;
        // Both cases show the same message; for a missing link, download() has already read the
        // status again by now.
        case DataExportOutcome::Kind::noLink:
        case DataExportOutcome::Kind::notOpened:
            showLinkFailureNotification(this);
            break;
        // The browser coming up is the answer to the click, so success shows no notice.
        case DataExportOutcome::Kind::done:
            break;
        }
    });
}

} // namespace velquin
