/*
 * Shows the receptionist templates in groups and turns a tapped one into a new receptionist. The
 * watched provider stores its latest state in templates_ and render() rebuilds the page from it. A
 * tap starts cloneFlow(), which checks that a number is ready on an ordinary visit, asks for
 * number and business name in a sheet, looks for a receptionist already on that number, and then
 * clones the template or opens the existing one. The flow runs as a task with a guard, tested
 * after waits before the page is used again.
 */
#include "features/inbound_agents/inbound_agent_templates_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/models/velquin_capability.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/section_labels.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_skeletons.h"
#include "features/jobs/job_form_pieces.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("inbound_agent_templates_screen");
// Shared by the loading skeleton and the real rows, so the dividers stay in place when the list
// arrives.
constexpr int kRowDividerIndent = 60;

// Opens location in place of the current page, so back leads where this page came from.
// Deferred: the page that asks is closed by it and must not be running then.
void replaceRoute(const QString& location) {
    QTimer::singleShot(0, qApp, [location] {
        AppRouter& router = AppRouter::instance();
        // Popping first turns "list, templates" into "list, agent", so back from the agent leads
        // to the list. When nothing can be popped, or the pop is refused, go() is used instead.
        if (router.canPop() && router.pop()) {
            router.push(location);
        } else {
            router.go(location);
        }
    });
}
} // namespace

// The tag alone is not enough: a user's own template tagged "common_request" stays among the
// user's templates.
bool isCommonRequestTemplate(const InboundAgentTemplate& t) {
    return t.isSystem() && t.tags.contains(QStringLiteral("common_request"));
}

// An item "Cut" of 30 minutes with price "$25" gives the name, the localized duration and "$25",
// joined by dots. A duration of 0 and an empty price are left out, which leaves just "Cut".
QString templateServiceLine(const ServiceItem& item, const AppLocalizations& l10n) {
    QStringList parts{item.name};
    if (item.durationMinutes >= 1) {
        parts << l10n.commonDurationMinutes(item.durationMinutes);
    }
    if (!item.price.isEmpty()) {
        parts << item.price;
    }
    return parts.join(QStringLiteral(" · "));
}

// The two flags are not combined: with both set, first_run wins and preview is dropped from the
// address.
QString clonedAgentRoute(const QString& agentId, bool firstRun, bool preview) {
    QString location = agentLocation(agentId);
    if (firstRun) {
        location += QStringLiteral("?first_run=1");
    } else if (preview) {
        location += QStringLiteral("?preview=1");
    }
    return location;
}

char16_t templateIcon(const QString& key) {
    if (key == QLatin1String("message")) {
        return icon_glyphs::message;
    }
    if (key == QLatin1String("scissors")) {
        return icon_glyphs::contentCut;
    }
    if (key == QLatin1String("moon")) {
        return icon_glyphs::weatherNight;
    }
    if (key == QLatin1String("shield")) {
        return icon_glyphs::shield;
    }
    // Every other key is one of the job templates' icons.
    return jobs::iconForTemplate(key);
}

// Builds the sheet without a parent, for the caller to hand to the modal that shows it. It closes
// either with a map holding "did" and "businessName" or, on cancel, with no value.
QWidget* buildCloneSheet(const InboundAgentTemplate& t, const QStringList& offered,
                         const std::optional<QString>& initial, const AppLocalizations& l10n) {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("inboundAgentTemplates.sheet"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace12);
    const auto [title, description] = templateDisplayCopy(t, l10n);
    if (!description.isEmpty()) {
        auto* body = new ElidedLabel(description, text.bodyMedium, &AppColors::textSecondary);
        body->setMaxLines(0);
        column->addWidget(body);
    }
    if (!t.serviceCatalog.empty()) {
        auto* heading =
            new ElidedLabel(l10n.inboundAgentSectionServices(), text.titleSmall, &AppColors::textPrimary);
        heading->setHeading(true);
        column->addWidget(heading);
        for (const ServiceItem& item : t.serviceCatalog) {
            auto* line =
                new ElidedLabel(templateServiceLine(item, l10n), text.bodyMedium, &AppColors::textPrimary);
            line->setMaxLines(0);
            column->addWidget(line);
        }
    }
    // A given number comes first, then the sole offered one. With several offered and none given,
    // the selection stays empty.
    QString selected;
    if (initial && !initial->isEmpty()) {
        selected = *initial;
    } else if (offered.size() == 1) {
        selected = offered.front();
    }
    // Shared because the dropdown and the create action use the choice long after this function
    // has returned.
    auto chosen = std::make_shared<QString>(selected);
    // There is a real choice only with two or more numbers and none given. With no number offered
    // the fixed text says there is none yet; with one, that number is shown.
    const bool fixed = (initial && !initial->isEmpty()) || offered.size() < 2;
    if (fixed) {
        auto* unit = new QWidget;
        auto* v = new QVBoxLayout(unit);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(DesignTokens::kSpace4);
        v->addWidget(new ElidedLabel(l10n.profileProfilescreenPhoneNumber(), text.labelMedium,
                                     &AppColors::textSecondary));
        const QString shown = selected.isEmpty() ? l10n.inboundAgentNoNumberYet()
                                                 : PhoneNumberService::formatForDisplayLtr(selected);
        auto* number = new ElidedLabel(shown, text.bodyLarge, &AppColors::textPrimary);
        number->setObjectName(QStringLiteral("inboundAgentTemplates.number"));
        v->addWidget(number);
        // Gives label and number as one phrase to a screen reader, instead of two unrelated texts.
        unit->setAccessibleName(l10n.profileProfilescreenPhoneNumber() + QStringLiteral(", ") + shown);
        column->addWidget(unit);
    } else {
        auto* dropdown = new AppDropdownField(l10n.profileProfilescreenPhoneNumber());
        dropdown->setObjectName(QStringLiteral("inboundAgentTemplates.numberChoice"));
        // The entry with the empty key means "assign later". It starts out selected, because this
        // branch is reached only while the selection is empty.
        std::vector<AppDropdownEntry> entries{{QString(), l10n.inboundAgentTemplateCloneAssignLater()}};
        for (const QString& phone : offered) {
            entries.push_back(
                {phone, PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(phone))});
        }
        dropdown->setEntries(entries, selected);
        dropdown->setOnChanged([chosen](const QString& value) { *chosen = value; });
        column->addWidget(dropdown);
    }
    auto* name = new AppTextField({.label = l10n.inboundAgentTemplateClonePickerBusinessNameLabel(),
                                   .hint = l10n.inboundAgentTemplateClonePickerBusinessNameHint(),
                                   .capitalization = AppCapitalization::words,
                                   .autofillHints = {QStringLiteral("organizationName")}});
    name->setObjectName(QStringLiteral("inboundAgentTemplates.businessName"));
    column->addWidget(name);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n.commonCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* create = new QPushButton(l10n.inboundAgentTemplateClone());
    create->setObjectName(QStringLiteral("inboundAgentTemplates.create"));
    create->setProperty("variant", QStringLiteral("filled"));
    create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    column->addLayout(buttons);
    // Closing without a value is what cloneFlow() takes as a cancelled request.
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { closeAppModal(sheet); });
    // The field is read when the action runs, so the last typed text counts. The name is trimmed,
    // and a name of spaces alone becomes empty, which does not prevent creation.
    auto finish = [sheet, chosen, name] {
        closeAppModal(sheet, QVariantMap{{QStringLiteral("did"), *chosen},
                                         {QStringLiteral("businessName"), name->text().trimmed()}});
    };
    QObject::connect(create, &QPushButton::clicked, sheet, finish);
    // Enter in the name field creates, as the button does.
    QObject::connect(name->lineEdit(), &QLineEdit::returnPressed, sheet, finish);
    return sheet;
}

InboundAgentTemplatesScreen::InboundAgentTemplatesScreen(InboundAgentTemplatesArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("screen.inboundAgentTemplates"));
}

// Looks in the current body only, so rows of a replaced body still awaiting deletion are not
// returned. Before the first render the list is empty.
QList<AppListTile*> InboundAgentTemplatesScreen::rows() const {
    return body_ ? body_->findChildren<AppListTile*>() : QList<AppListTile*>();
}

void InboundAgentTemplatesScreen::build() {
    const ReceptionistPageParts parts = buildReceptionistPage(this, [this] { retry(); });
    page_ = parts.page;
    bodyHost_ = parts.body;
    // The state is stored before render() runs, because render() reads templates_ and takes no
    // argument.
    watch(inboundAgentTemplatesProvider(std::nullopt),
          [this](const AsyncValue<std::vector<InboundAgentTemplate>>& v) {
              templates_ = v;
              render();
          });
}

// Invalidating makes the provider load again, and the outcome comes back through the watch set up
// in build(). Nothing is drawn here.
void InboundAgentTemplatesScreen::retry() {
    if (ProviderContainer* c = container()) {
        c->invalidate(inboundAgentTemplatesProvider(std::nullopt));
    }
}

void InboundAgentTemplatesScreen::render() {
    if (!bodyHost_) {
        return;
    }
    const AppLocalizations t = l10n();
    auto* header = new AppPageHeader(
        {.titleText = t.inboundAgentTemplatesTitle(),
         .leading = new AppBackButton({.fallbackLocation = QStringLiteral("/inbound-agents")})});
    // Needs the old header in order to replace it, so header_ may change only after this call.
    replacePageHeader(page_, header_, header);
    header_ = header;

    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Loading and error views appear only while there is no value. A reload that still carries the
    // earlier list keeps showing it, even if that reload fails.
    if (templates_.isLoading() && !templates_.value) {
        ReceptionistRowsSkeletonSpec spec;
        spec.rowCount = 5;
        spec.leading = ReceptionistRowLeading::glyph;
        spec.dividerIndent = kRowDividerIndent;
        spec.lineCount = 2;
        // An empty square holds the space of the row's chevron while loading.
        spec.trailing = [] {
            auto* chevron = new QWidget;
            chevron->setFixedSize(20, 20);
            return chevron;
        };
        spec.header = new AppSectionHeader(t.inboundAgentCommonRequests());
        layout->addWidget(new ReceptionistRowsSkeleton(spec));
    } else if (templates_.hasError() && !templates_.value) {
        layout->addWidget(new RecoveryErrorView(
            templates_.error, [this] { retry(); }, &AppLocalizations::inboundAgentTemplatesLoadError));
    } else if (templates_.value && templates_.value->empty()) {
        EmptyStateParams empty;
        empty.title = t.inboundAgentTemplatesEmpty();
        empty.actionLabel = t.commonRetry();
        empty.onAction = [this] { retry(); };
        empty.outlinedAction = true;
        layout->addWidget(new EmptyState(empty));
    } else if (templates_.value) {
        // The groups point into templates_ and are used only within this call, since the next
        // provider update replaces that list.
        std::vector<const InboundAgentTemplate*> groups[3];
        for (const InboundAgentTemplate& tpl : *templates_.value) {
            // Group 0 takes system templates tagged as common requests, group 1 the user's own,
            // and group 2 the remaining system ones. Within a group the service's order is kept.
            groups[isCommonRequestTemplate(tpl) ? 0 : !tpl.isSystem() ? 1 : 2].push_back(&tpl);
        }
        const QString titles[3] = {t.inboundAgentCommonRequests(), t.jobsMyTemplates(),
                                   t.inboundAgentMoreTemplates()};
        // Tracks shown groups rather than the index, so with group 0 empty the first visible
        // heading gets no gap above it.
        bool first = true;
        for (int g = 0; g < 3; ++g) {
            if (groups[g].empty()) {
                continue;
            }
            if (!first) {
                layout->addSpacing(DesignTokens::kSpace24);
            }
            first = false;
            layout->addWidget(new AppSectionHeader(titles[g]));
            QList<QWidget*> tiles;
            for (const InboundAgentTemplate* tpl : groups[g]) {
                const auto [title, description] = templateDisplayCopy(*tpl, t);
                AppListTileParams p;
                p.icon = templateIcon(tpl->icon);
                p.title = title;
                if (!description.isEmpty()) {
                    p.subtitle = description;
                }
                p.showChevron = true;
                // The tile keeps its own copy of the template, because templates_ may be replaced
                // while the tile can still be tapped.
                p.onTap = [this, copy = *tpl] { cloneFlow(copy); };
                auto* tile = new AppListTile(p);
                tile->setObjectName(QStringLiteral("inboundAgentTemplates.row.") + tpl->templateId);
                tiles << tile;
            }
            layout->addWidget(AppCard::group(tiles, kRowDividerIndent));
        }
    }
    // Hidden at once so the old and new bodies do not show together, but deleted later, because
    // render() may be running from a button inside the old body.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = area;
    bodyHost_->insertWidget(0, area);
}

// Tells the user that setup is unfinished, opens the setup page and waits until that page gives
// its result. cloneFlow() ends after this, so the template has to be tapped again.
QCoro::Task<void> InboundAgentTemplatesScreen::openSetup() {
    AppNotificationOverlay::show(this, l10n().inboundAgentTemplateFinishSetup(), {.atBottom = true});
    auto opening = AppRouter::instance().pushForResult(QStringLiteral("/build/ai_receptionist"));
    co_await std::move(opening);
}

void InboundAgentTemplatesScreen::cloneFlow(const InboundAgentTemplate& tpl) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // First run and preview skip the readiness check and offer no number. Their sheet says there
    // is no number yet, its answer has an empty did, and the lookup for an existing receptionist
    // is skipped too.
    const bool normal = !args_.firstRun && !args_.preview;
    // Template and arguments are copied into the task: the tile that owns the template, or the
    // page itself, may be gone before the task ends.
    tasks().start([this, c, tpl, normal, args = args_,
                   api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        QStringList offered;
        if (normal) {
            try {
                // Keeps the provider listened to until the awaited reading is done. The
                // invalidation after it asks for a new reading, so numbers set up since the last
                // one are counted.
                ProviderSubscription hold = c->listen(workflowReadinessProvider, nullptr, [](const auto&) {});
                c->invalidate(workflowReadinessProvider);
                auto reading = workflowReadinessProvider.future(*c);
                const WorkflowReadiness readiness = co_await std::move(reading);
                if (!guard) {
                    co_return;
                }
                if (readiness.stage(VelquinCapability::aiReceptionist, true) != WorkflowStage::ready) {
                    co_await openSetup();
                    co_return;
                }
                for (const WorkflowNumber& n : readiness.dids()) {
                    offered << n.phone;
                }
                // The page may be opened for a certain number. If that number is not among the
                // ready ones, the user is sent to setup and is not offered a different one.
                if (args.did && !args.did->isEmpty() && !offered.contains(*args.did)) {
                    co_await openSetup();
                    co_return;
                }
            } catch (...) {
                if (guard) {
                    showApiErrorNotification(this, std::current_exception());
                }
                co_return;
            }
        }
        if (!guard) {
            co_return;
        }
        std::optional<QString> initial;
        // Narrows the offer to the number the page was opened for, which makes the sheet show it
        // as fixed text.
        if (normal && args.did && !args.did->isEmpty()) {
            offered = {*args.did};
            initial = args.did;
        }
        if (!normal) {
            offered.clear();
        }
        const AppLocalizations t = l10n();
        auto asking = showAppBottomSheet<QVariantMap>(
            this, buildCloneSheet(tpl, offered, initial, t),
            {.title = templateDisplayCopy(tpl, t).first, .maxHeightFactor = 0.8});
        const std::optional<QVariantMap> answer = co_await std::move(asking);
        // No answer means the sheet was closed without creating, so nothing is sent.
        if (!answer) {
            co_return;
        }
        const CloneSheetResult result{answer->value(QStringLiteral("did")).toString(),
                                      answer->value(QStringLiteral("businessName")).toString()};
        if (!result.did.isEmpty()) {
            std::optional<InboundAgent> existing;
            try {
                // Read fresh: a number may have gained a receptionist since it was last asked.
                c->invalidate(inboundAgentByDIDProvider(result.did));
                ProviderSubscription hold =
                    c->listen(inboundAgentByDIDProvider(result.did), nullptr, [](const auto&) {});
                auto lookup = inboundAgentByDIDProvider(result.did).future(*c);
                existing = co_await std::move(lookup);
            } catch (...) {
                co_return;
            }
            // A number that already has a receptionist leads to that one, and no second one is
            // created. The typed business name is then unused.
            if (existing) {
                if (guard) {
                    replaceRoute(clonedAgentRoute(existing->agentId, args.firstRun, args.preview));
                }
                co_return;
            }
        }
        try {
            const Json answerJson =
                co_await api->cloneInboundAgentTemplate(tpl.templateId, result.businessName, result.did);
            const InboundAgent created = InboundAgent::fromJson(answerJson);
            // Runs even when the page is gone, because other pages read these providers. The whole
            // by-number family is dropped, including the "no agent" answer fetched a moment ago
            // for this number.
            c->invalidate(inboundAgentsProvider);
            c->invalidateFamily(inboundAgentByDIDProvider);
            if (guard) {
                replaceRoute(clonedAgentRoute(created.agentId, args.firstRun, args.preview));
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // The failure is logged in any case, while the message needs the page to still be
            // there.
            devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
            if (guard) {
                showApiErrorNotification(this, failure,
                                         {.prefix = l10n().inboundAgentTemplateCreateFailed()});
            }
        }
    });
}

} // namespace velquin
