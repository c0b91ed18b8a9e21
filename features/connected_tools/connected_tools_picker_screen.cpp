/*
 * Lets a user choose, per connected account, whether its tools are off, all allowed or picked one
 * by one, and saves that choice. load() fetches the catalogue and, if asked, the saved choice;
 * render() then draws a page of cards from catalog_ and state_. User edits replace state_ with the
 * value its own methods return, and then refresh as little as they can: a row model, one card or
 * nothing. done() cleans and measures the choice before handing it to onSave. Coroutines test
 * their guard after waiting, before they touch the screen. The assistant's page is the same screen
 * with its own load and save callbacks.
 */
#include "features/connected_tools/connected_tools_picker_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "features/connected_tools/tool_rows_view.h"
#include "features/inbound_agents/mcp_server_tile.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_skeletons.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("connected_tools_picker_screen");

// The button has no parent yet, so the caller must place it in a layout or header that takes
// ownership.
QPushButton* textButton(const QString& label, const QString& name) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setProperty("variant", QStringLiteral("text"));
    return b;
}

// The account's state when it is not plainly usable; empty otherwise.
QString accountStatus(const AppLocalizations& t, const ConnectedToolsAccount& account) {
    if (account.status == QLatin1String("reconnect")) {
        return t.integrationToolsStatusReconnect();
    }
    if (account.status == QLatin1String("unreachable")) {
        return t.integrationToolsStatusUnreachable();
    }
    if (account.status == QLatin1String("off")) {
        return t.integrationToolsStatusOff();
    }
    // cardSummary() and accountCard() test for this empty string to leave the status out, so a
    // status unknown here shows nothing.
    return {};
}

// The stretch after the button takes the spare width, which keeps the button at its own size on
// the leading side instead of filling the card.
QWidget* leadingRow(QWidget* button) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button);
    row->addStretch(1);
    return w;
}
} // namespace

ConnectedToolsPickerScreen::ConnectedToolsPickerScreen(ConnectedToolsPickerParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    // From here on params_ must be read, not params, which has been moved from. The initial choice
    // stays in use unless loadChoice later delivers another.
    setObjectName(QStringLiteral("screen.connectedToolsPicker"));
    state_ = ToolPickerState::start(params_.initialChoice);
}

void ConnectedToolsPickerScreen::build() {
    const ReceptionistPageParts parts = buildReceptionistPage(this, [this] { load(); });
    page_ = parts.page;
    // render() returns at once without bodyHost_, so this must be set before it is called.
    // Rendering ahead of load() gives the page its header and body even when load() finds no
    // container and stops.
    bodyHost_ = parts.body;
    render();
    load();
}

// Until a catalogue has been read the default of 300 applies; afterwards the server's own limit
// does.
int ConnectedToolsPickerScreen::instructionLimit() const {
    return catalog_ ? catalog_->limits.instructionChars : ConnectedToolsLimits{}.instructionChars;
}

void ConnectedToolsPickerScreen::load() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // Both fields change before render(), so that one call swaps an earlier error or list for the
    // skeleton and disables the Done button.
    loading_ = true;
    error_ = nullptr;
    render();
    tasks().start([this, api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Both requests run at once; the catalogue is awaited first, and both
        // are always awaited so neither outlives this coroutine.
        std::optional<QCoro::Task<std::vector<MCPServerSelection>>> choiceTask;
        // An empty loadChoice leaves choiceTask unset, and the choice already in state_ is the one
        // being edited.
        if (params_.loadChoice) {
            choiceTask.emplace(params_.loadChoice());
        }
        QCoro::Task<Json> catalogueTask = api->getMcpTools(guard.token());
        std::exception_ptr failure;
        Json answer;
        std::optional<std::vector<MCPServerSelection>> loaded;
        try {
            answer = co_await std::move(catalogueTask);
        } catch (...) {
            // The exception is kept rather than rethrown, because the second task still has to be
            // awaited below.
            failure = std::current_exception();
        }
        if (choiceTask) {
            try {
                loaded = co_await std::move(*choiceTask);
            } catch (...) {
                // The first failure is the one reported. If both requests fail, the catalogue's
                // error is shown and the choice's error is dropped.
                if (!failure) {
                    failure = std::current_exception();
                }
            }
        }
        // The screen may have gone while the requests ran, so no member is touched before this
        // test.
        if (!guard) {
            co_return;
        }
        if (!failure) {
            try {
                // Parsing into a local first means that a JsonTypeError leaves catalog_ and named_
                // as they were; the catch below turns it into the page's load error.
                ConnectedToolsCatalog catalog = ConnectedToolsCatalog::fromJson(answer);
                // The names found in descriptions are worked out once per catalogue, since every
                // row refresh reads them. named_ and catalog_ must be replaced together, or rows
                // would show links from another catalogue.
                named_.clear();
                for (const ConnectedToolsAccount& account : catalog.accounts) {
                    named_.insert(account.serverId, account.toolsNamedByEach());
                }
                catalog_ = std::move(catalog);
                // When no choice was loaded, state_ keeps the edits made so far, even across a
                // reload.
                if (loaded) {
                    state_ = ToolPickerState::start(std::move(*loaded));
                }
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure) {
            devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
            error_ = failure;
        }
        loading_ = false;
        render();
    });
}

// Each call builds a new widget, because the loading skeleton and the finished page both show this
// text and each owns its copy. An audience other than assistant or callTask gets the receptionist
// text.
QWidget* ConnectedToolsPickerScreen::intro() const {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace12);
    column->setSpacing(DesignTokens::kSpace8);
    const QString introText =
        params_.audience == ConnectedToolsAudience::assistant  ? t.integrationToolsIntroAssistant()
        : params_.audience == ConnectedToolsAudience::callTask ? t.integrationToolsIntroCallTask()
                                                               : t.integrationToolsIntroReceptionist();
    auto* first = new ElidedLabel(introText, text.bodyMedium, &AppColors::textPrimary);
    first->setMaxLines(0);
    auto* note = new ElidedLabel(t.integrationToolsRoomNote(), text.bodySmall, &AppColors::textSecondary);
    note->setMaxLines(0);
    note->setObjectName(QStringLiteral("integration-tools-room-note"));
    column->addWidget(first);
    column->addWidget(note);
    return w;
}

// Uses the same three conditions as done(), so the button looks disabled exactly when a press
// would be ignored. Call it after changing loading_, error_ or saving_ unless render() follows,
// which calls it too.
void ConnectedToolsPickerScreen::refreshDone() {
    if (done_) {
        done_->setEnabled(!loading_ && !error_ && !saving_);
    }
}

// Rebuilds the header and the whole body from the current fields. Loading takes precedence over an
// error, and an error over a catalogue kept from an earlier load.
void ConnectedToolsPickerScreen::render() {
    if (!bodyHost_) {
        return;
    }
    const AppLocalizations t = l10n();
    auto* doneButton = textButton(t.glassDatePickerDone(), QStringLiteral("connectedTools.done"));
    connect(doneButton, &QPushButton::clicked, this, [this] { done(); });
    // Each render makes a new button, so done_ must point to it before refreshDone() runs below.
    done_ = doneButton;
    const QString back = params_.backRoute;
    auto* header = new AppPageHeader({.titleText = t.inboundAgentMcpToolsTitle(),
                                      .leading = new AppBackButton({.fallbackLocation = back}),
                                      .actions = {doneButton}});
    // header_ still names the old header here, which is the one to be replaced; it is updated only
    // afterwards.
    replacePageHeader(page_, header_, header);
    header_ = header;
    refreshDone();

    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(DesignTokens::kSpace12);
    // These refer to widgets of the body about to be replaced. With cards_ null, a queued
    // renderCard() that arrives during loading or an error does nothing; accountCard() fills the
    // maps again.
    cards_ = nullptr;
    cardWidgets_.clear();
    toolViews_.clear();
    cardHeads_.clear();
    if (loading_) {
        layout->addWidget(new ReceptionistExpansionCardsSkeleton(intro()));
    } else if (error_) {
        layout->addWidget(new RecoveryErrorView(
            error_, [this] { load(); }, &AppLocalizations::inboundAgentMcpToolsLoadError));
    } else if (catalog_) {
        // Servers that are in the choice but no longer in the catalogue, each listed once. With
        // accounts A and B and a choice naming A, C and C, this holds just C, which gets a card so
        // that the user can delete it.
        QStringList removed;
        for (const MCPServerSelection& sel : state_.choice) {
            if (!catalog_->account(sel.serverId) && !removed.contains(sel.serverId)) {
                removed << sel.serverId;
            }
        }
        // The empty page needs both lists empty: with no accounts left but C still in the choice,
        // C's card must stay reachable.
        if (catalog_->accounts.empty() && removed.isEmpty()) {
            EmptyStateParams empty;
            empty.title = t.inboundAgentMcpToolsEmpty();
            empty.message = t.inboundAgentMcpToolsEmptyBody();
            empty.actionLabel = t.integrationsAddIntegration();
            empty.onAction = [] { AppRouter::instance().push(QStringLiteral("/mcp-marketplace")); };
            layout->addWidget(new EmptyState(empty));
        } else {
            layout->addWidget(intro());
            auto* host = new QWidget;
            cards_ = new QVBoxLayout(host);
            cards_->setContentsMargins(0, 0, 0, 0);
            cards_->setSpacing(DesignTokens::kSpace12);
            for (const ConnectedToolsAccount& account : catalog_->accounts) {
                QWidget* card = accountCard(account);
                cardWidgets_.insert(account.serverId, card);
                cards_->addWidget(card);
            }
            for (const QString& id : removed) {
                QWidget* card = removedCard(id);
                cardWidgets_.insert(id, card);
                cards_->addWidget(card);
            }
            layout->addWidget(host);
        }
    }
    if (body_) {
        // Deletion is deferred because render() can be reached from a callback of a widget inside
        // the old body, such as the retry in the error view. Hiding it at once keeps the two
        // bodies from showing together.
        body_->hide();
        body_->deleteLater();
    }
    body_ = area;
    // Index 0 puts the new body ahead of the old one and of anything else the host's layout holds.
    bodyHost_->insertWidget(0, area);
}

// Rebuilds one card in place and leaves the others, with their widgets, untouched. A server
// without an account in the catalogue gets the removed card.
void ConnectedToolsPickerScreen::renderCard(const QString& serverId) {
    if (!cards_ || !catalog_) {
        return;
    }
    const ConnectedToolsAccount* account = catalog_->account(serverId);
    QPointer<QWidget> old = cardWidgets_.value(serverId);
    QWidget* next = account ? accountCard(*account) : removedCard(serverId);
    if (old) {
        // The new card takes the old one's index, so the order holds. For cards A, B, C, redrawing
        // B inserts the new card at 1 and pushes the old B to 2, where it stays hidden until it is
        // deleted.
        const int at = cards_->indexOf(old);
        cards_->insertWidget(at, next);
        old->hide();
        old->deleteLater();
    } else {
        cards_->addWidget(next);
    }
    // Stored last, since the old card had to be looked up under the same key above.
    cardWidgets_.insert(serverId, next);
}

QWidget* ConnectedToolsPickerScreen::removedCard(const QString& serverId) {
    const AppLocalizations t = l10n();
    AppListTileParams p;
    p.title = t.integrationToolsRemovedIntegration();
    p.subtitle = serverId;
    auto* remove = textButton(t.mcpServerActionDelete(), QStringLiteral("connectedTools.removeServer"));
    connect(remove, &QPushButton::clicked, this, [this, serverId] {
        // The edit is only local until done() saves it; leaving the screen before that drops
        // nothing on the server.
        state_ = state_.drop(serverId);
        // Taking the entry out of the map means a later renderCard() won't look for this card. The
        // clicked button sits inside the card, hence deleteLater() and not a direct delete.
        QPointer<QWidget> card = cardWidgets_.take(serverId);
        if (card) {
            card->hide();
            card->deleteLater();
        }
    });
    p.trailing = remove;
    auto* card = new AppCard(new AppListTile(p));
    card->setObjectName(QStringLiteral("integration-tools-removed-") + serverId);
    return card;
}

// Builds the header's second line from the mode, plus the status while the card is closed. In
// choose mode it gives a count out of the tools offered, such as 2 of 5; with no selection for the
// server the first number is 0.
QString ConnectedToolsPickerScreen::cardSummary(const ConnectedToolsAccount& account) const {
    const AppLocalizations t = l10n();
    const ToolPickerMode mode = state_.mode(account.serverId);
    const MCPServerSelection* sel = state_.selection(account.serverId);
    const QString summary =
        mode == ToolPickerMode::off ? t.integrationToolsNotUsed()
        : mode == ToolPickerMode::all
            ? t.inboundAgentMcpToolsAllAllowed()
            : t.inboundAgentMcpToolsAllowedCount(sel ? offeredChosenCount(*sel, account) : 0,
                                                 static_cast<qint64>(account.tools.size()));
    // An open card says its status in its body: the header names it only while closed.
    const QString status = expanded_.contains(account.serverId) ? QString() : accountStatus(t, account);
    return status.isEmpty() ? summary : t.profileNumbersStatusPair(summary, status);
}

// A tick changes the model data of the ticked tool's row and of the rows of
// the tools that name it, and the header recounts. False when the card has
// to be built again whole.
bool ConnectedToolsPickerScreen::refreshToolRows(const QString& serverId, const QString& tool) {
    // Runs after state_ has changed. It gives up when the card is closed and so has no tool view,
    // when the header is gone, when the mode is not choose, or when the tool is no longer offered:
    // rows or tabs outside the model may then need to change.
    const ConnectedToolsAccount* account = catalog_ ? catalog_->account(serverId) : nullptr;
    const QPointer<AppListTile> head = cardHeads_.value(serverId);
    if (!account || !toolViews_.value(serverId) || !head || !head->subtitleLabel() ||
        state_.mode(serverId) != ToolPickerMode::choose || !account->offers(tool)) {
        return false;
    }
    refreshToolModel(serverId);
    head->subtitleLabel()->setText(cardSummary(*account));
    return true;
}

// Feeds new rows to the existing model, so the view stays in place, which matters while the user
// is typing a note in it. Does nothing for a closed card, which has no view.
void ConnectedToolsPickerScreen::refreshToolModel(const QString& serverId) {
    const QPointer<ToolRowsView> view = toolViews_.value(serverId);
    const ConnectedToolsAccount* account = catalog_ ? catalog_->account(serverId) : nullptr;
    if (view && account) {
        view->toolRows()->setRows(
            toolRowsOf(*account, state_.selection(serverId), state_.mode(serverId), named_[serverId]));
    }
}

ToolRowsView* ConnectedToolsPickerScreen::toolList(const ConnectedToolsAccount& account) {
    // The lambdas below need their own copy of the id: account refers into catalog_, which load()
    // and reconnect() replace while the view may still exist.
    const QString id = account.serverId;
    auto* model = new ToolRowsModel(id, instructionLimit(), l10n());
    model->setRows(toolRowsOf(account, state_.selection(id), state_.mode(id), named_[id]));
    auto* view = new ToolRowsView(model);
    // The view stays through a tick; a card built again replaces it later.
    connect(view, &ToolRowsView::tickRequested, this,
            [this, id](const QString& tool, bool on) { toggleTool(id, tool, on); });
    // Turning a tool on from here takes the same path as a tick, so the header's count and the
    // other rows follow.
    connect(view, &ToolRowsView::turnOnRequested, this,
            [this, id](const QString& tool) { toggleTool(id, tool, true); });
    connect(view, &ToolRowsView::noteChanged, this,
            [this, id](const QString& tool, const QString& text) { setInstruction(id, tool, text); });
    // refreshToolRows() and refreshToolModel() find the view through this entry; without it each
    // tick would rebuild the whole card.
    toolViews_.insert(id, view);
    return view;
}

// Builds a complete card from the catalogue entry and state_, and records its header and any tool
// view in the maps. Open state lives in expanded_ and advancedOpen_ rather than in the widgets, so
// it survives a rebuild.
QWidget* ConnectedToolsPickerScreen::accountCard(const ConnectedToolsAccount& account) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = AppTheme::lightTheme().text;
    const QString id = account.serverId;
    const ToolPickerMode mode = state_.mode(id);
    const MCPServerSelection* sel = state_.selection(id);

    const QString summary = cardSummary(account);
    const QString status = accountStatus(t, account);

    // The tool list reaches nearer the card's edges than the rest: its rows
    // keep room for the focus ring.
    auto* body = new QWidget;
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    sections->setSpacing(DesignTokens::kSpace8);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
    column->setSpacing(DesignTokens::kSpace8);
    sections->addLayout(column);
    const bool open = expanded_.contains(id);
    // Drops the entry for the previous card's view, which can live on until its deferred deletion.
    // A card that is now closed thus has no entry, and toolList() adds a new one for an open card
    // with rows.
    toolViews_.remove(id);
    if (!status.isEmpty()) {
        auto* line = new ElidedLabel(status, text.bodySmall, &AppColors::warning);
        line->setMaxLines(0);
        column->addWidget(line);
        if (account.status == QLatin1String("reconnect")) {
            auto* reconnect =
                textButton(t.integrationToolsReconnect(), QStringLiteral("connectedTools.reconnect"));
            // One flag covers every account, so a card built while any sign-in is running shows
            // its button disabled.
            reconnect->setEnabled(!reconnecting_);
            connect(reconnect, &QPushButton::clicked, this, [this, id] { this->reconnect(id); });
            column->addWidget(leadingRow(reconnect));
        }
    }
    // A closed card builds no rows: an account may offer hundreds of tools.
    if (open) {
        // The mode is cast to a tab index here and the tapped index is cast back to a mode, so the
        // tabs must stay in the order of the values in ToolPickerMode.
        const int modeIndex = static_cast<int>(mode);
        auto* tabs = new AppCapsuleTabs(
            {{t.integrationToolsModeOff(), QStringLiteral("connectedTools.mode.off")},
             {t.integrationToolsModeAll(), QStringLiteral("connectedTools.mode.all")},
             {t.integrationToolsModeChoose(), QStringLiteral("connectedTools.mode.choose")}},
            modeIndex, [this, id](int index) {
                // After the tap has been handled: the card is built again.
                QMetaObject::invokeMethod(
                    this, [this, id, index] { setMode(id, static_cast<ToolPickerMode>(index)); },
                    Qt::QueuedConnection);
            });
        tabs->setObjectName(QStringLiteral("connectedTools.modes"));
        column->addWidget(tabs);
        if (mode == ToolPickerMode::all) {
            auto* note =
                new ElidedLabel(t.integrationToolsAllNote(), text.bodySmall, &AppColors::textSecondary);
            note->setMaxLines(0);
            column->addWidget(note);
        }
        if (account.refreshing) {
            column->addWidget(
                new ElidedLabel(t.integrationToolsRefreshing(), text.bodySmall, &AppColors::textSecondary));
        }
        // The parts below read sel, which is null when the choice holds nothing for this server.
        if (mode != ToolPickerMode::off && sel) {
            if (account.tools.empty()) {
                column->addWidget(
                    new ElidedLabel(t.mcpServerToolCount(0), text.bodySmall, &AppColors::textSecondary));
            }
            if (!account.tools.empty()) {
                auto* list = new QVBoxLayout;
                list->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8, 0);
                list->addWidget(toolList(account));
                sections->addLayout(list);
                // column now points to a new layout beneath the tool list, so the missing tools
                // and the prefix come after the list and get the wider side margins again.
                column = new QVBoxLayout;
                column->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
                column->setSpacing(DesignTokens::kSpace8);
                sections->addLayout(column);
            }
            if (mode == ToolPickerMode::choose) {
                // Tools that are ticked in the choice but not offered by the account. With send
                // and archive ticked and only send offered, archive gets a row of its own, because
                // the tool list has rows for offered tools only.
                QStringList missing;
                for (const QString& name : sel->enabledToolNames) {
                    if (!account.offers(name) && !missing.contains(name)) {
                        missing << name;
                    }
                }
                for (const QString& name : missing) {
                    auto* row = new QWidget;
                    row->setObjectName(QStringLiteral("integration-tool-missing-") + id + QLatin1Char('-') +
                                       name);
                    auto* line = new QHBoxLayout(row);
                    line->setContentsMargins(0, 0, 0, 0);
                    auto* texts = new QVBoxLayout;
                    texts->addWidget(new ElidedLabel(name, text.bodyLarge, &AppColors::textPrimary));
                    texts->addWidget(new ElidedLabel(t.integrationToolsNoLongerOffered(), text.bodySmall,
                                                     &AppColors::warning));
                    line->addLayout(texts, 1);
                    auto* remove =
                        textButton(t.mcpServerActionDelete(), QStringLiteral("connectedTools.removeTool"));
                    // removeTool() rebuilds the card that holds this button, so the call is queued
                    // until the click has been handled.
                    connect(remove, &QPushButton::clicked, this, [this, id, name] {
                        QMetaObject::invokeMethod(
                            this, [this, id, name] { removeTool(id, name); }, Qt::QueuedConnection);
                    });
                    line->addWidget(remove);
                    column->addWidget(row);
                }
            }
            // The prefix section.
            auto* prefixBody = new QWidget;
            auto* prefixColumn = new QVBoxLayout(prefixBody);
            prefixColumn->setContentsMargins(0, 0, 0, 0);
            AppTextFieldOptions o;
            o.label = t.inboundAgentMcpToolsAlias();
            o.supportingText = t.integrationToolsAliasHelp();
            o.autocorrect = false;
            o.maxLength = 32;
            // Only state_ changes. Rebuilding the card here would replace the field under the
            // user's cursor at each key press.
            o.onChanged = [this, id](const QString& prefix) { state_ = state_.setPrefix(id, prefix); };
            auto* prefix = new AppTextField(o);
            prefix->setObjectName(QStringLiteral("integration-tools-alias-") + id);
            prefix->controller()->setText(sel->aliasPrefix);
            prefixColumn->addWidget(prefix);
            // The panel starts open when a prefix is set, so it isn't overlooked, or when the user
            // opened it before. With an empty prefix and the panel opened by hand, switching from
            // all to choose rebuilds the card with the panel still open.
            auto* advanced = new ExpansionPanel(
                prefixBody, {.title = t.integrationToolsAdvanced(),
                             .headerPadding = {0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8},
                             .initiallyExpanded = !sel->aliasPrefix.isEmpty() || advancedOpen_.contains(id)});
            connect(advanced, &ExpansionPanel::expandedChanged, this, [this, id](bool open) {
                if (open) {
                    advancedOpen_.insert(id);
                } else {
                    advancedOpen_.remove(id);
                }
            });
            column->addWidget(advanced);
        }
    }

    auto* cardColumn = new QWidget;
    auto* cardLayout = new QVBoxLayout(cardColumn);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    AppListTileParams hp;
    hp.title = account.label();
    hp.subtitle = summary;
    hp.trailing = new KitGlyph(open ? icon_glyphs::chevronDown : icon_glyphs::chevronRight, 20,
                               [](const AppColors& c) { return c.textSecondary; });
    hp.onTap = [this, id] {
        // remove() returns true if the card was open, which closes it; otherwise the id is added
        // and the card opens. The rebuild is queued because the tapped header belongs to the card
        // being replaced.
        if (!expanded_.remove(id)) {
            expanded_.insert(id);
        }
        QMetaObject::invokeMethod(
            this, [this, id] { renderCard(id); }, Qt::QueuedConnection);
    };
    auto* head = new AppListTile(hp);
    // Replaces the previous header's entry, so that refreshToolRows() writes its new count to the
    // header on display.
    cardHeads_.insert(id, head);
    head->setObjectName(QStringLiteral("connectedTools.cardHeader"));
    // The tile's own semantics are read first and only the expanded state is changed, which keeps
    // the rest of what it announces.
    SurfaceSemantics semantics = head->semantics();
    semantics.expanded = open;
    head->setSemantics(semantics);
    cardLayout->addWidget(head);
    cardLayout->addWidget(body);
    // Placed first: a shown widget without a parent is a window of its own.
    body->setVisible(open);
    auto* card = new AppCard(cardColumn);
    card->setObjectName(QStringLiteral("integration-tools-") + id);
    return card;
}

// Runs the sign-in and then reads the catalogue again. Only one runs at a time: a press on another
// account's button meanwhile is ignored.
void ConnectedToolsPickerScreen::reconnect(const QString& serverId) {
    ProviderContainer* c = container();
    if (!c || reconnecting_) {
        return;
    }
    reconnecting_ = true;
    // Redraws the card after the flag is set, so its button turns disabled.
    renderCard(serverId);
    tasks().start([this, c, serverId](TaskScope::Guard guard) -> QCoro::Task<void> {
        // The server's own sign-in, as its row on the servers page starts it;
        // it reports its own failures here.
        co_await linkMcpOAuth(this, c, serverId);
        if (!guard) {
            co_return;
        }
        // The account's status is the catalogue's: read it again, keeping
        // the choice being made.
        std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
        // Stays empty if the request or the parsing fails. The old catalogue then remains in use
        // and the user sees the card as before, with its button enabled again.
        std::optional<ConnectedToolsCatalog> fresh;
        try {
            const Json answer = co_await api->getMcpTools(guard.token());
            fresh = ConnectedToolsCatalog::fromJson(answer);
        } catch (...) {
            devError(QStringLiteral("Reading the tools after a sign-in failed"), kTag,
                     LogError::of(std::current_exception()));
        }
        // Tested a second time because the screen may also have gone during the catalogue request.
        if (!guard) {
            co_return;
        }
        reconnecting_ = false;
        // state_ is left alone here, unlike in load(), so unsaved ticks and notes survive a
        // sign-in. The whole page is rendered because accounts other than this one may also have
        // changed or disappeared.
        if (fresh) {
            named_.clear();
            for (const ConnectedToolsAccount& account : fresh->accounts) {
                named_.insert(account.serverId, account.toolsNamedByEach());
            }
            catalog_ = std::move(fresh);
            render();
        } else {
            renderCard(serverId);
        }
    });
}

void ConnectedToolsPickerScreen::setMode(const QString& serverId, ToolPickerMode mode) {
    if (!catalog_) {
        return;
    }
    // Changing the mode needs the account itself, so a server that has left the catalogue since
    // the tap was queued is ignored.
    if (const ConnectedToolsAccount* account = catalog_->account(serverId)) {
        state_ = state_.setMode(*account, mode);
        expanded_.insert(serverId);
        renderCard(serverId);
    }
}

void ConnectedToolsPickerScreen::toggleTool(const QString& serverId, const QString& tool, bool on) {
    // state_ must change first, since the rows and the header's count are read from it. A full
    // rebuild is the fallback when the rows can't be refreshed in place.
    state_ = state_.toggleTool(serverId, tool, on);
    if (!refreshToolRows(serverId, tool)) {
        renderCard(serverId);
    }
}

void ConnectedToolsPickerScreen::removeTool(const QString& serverId, const QString& tool) {
    state_ = state_.removeTool(serverId, tool);
    // Rebuilds the card every time: the row of a tool no longer offered is built by accountCard()
    // and isn't part of the tool model.
    renderCard(serverId);
}

void ConnectedToolsPickerScreen::setInstruction(const QString& serverId, const QString& tool,
                                                const QString& text) {
    // The header doesn't depend on notes, so refreshing the model is enough. The total length
    // isn't checked here but in done().
    state_ = state_.setInstruction(serverId, tool, text);
    refreshToolModel(serverId);
}

void ConnectedToolsPickerScreen::done() {
    if (loading_ || error_ || saving_) {
        return;
    }
    // Cleaning comes before measuring, so notes on tools that aren't enabled don't count. With a
    // limit of 4000, 3900 characters on enabled tools and 300 on a disabled one pass; exactly 4000
    // passes too.
    const std::vector<MCPServerSelection> cleaned = cleanToolChoice(state_.choice);
    const int limit =
        catalog_ ? catalog_->limits.instructionsTotalChars : ConnectedToolsLimits{}.instructionsTotalChars;
    if (toolInstructionChars(cleaned) > limit) {
        AppNotificationOverlay::showValidationError(this, l10n().integrationToolsInstructionsTooLong(limit));
        return;
    }
    // Set before the task starts, so a second press can't begin another save. The task holds its
    // own copy of the cleaned choice, and edits made while it runs don't alter what is sent.
    saving_ = true;
    refreshDone();
    tasks().start([this, cleaned](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            // Without an onSave callback the choice goes nowhere and the screen simply closes.
            if (params_.onSave) {
                co_await params_.onSave(cleaned);
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            devError(QStringLiteral("Saving the tool choice failed"), kTag, LogError::of(failure));
            // The failure is logged even when the screen has gone, but the flag, button and
            // notification need it alive. The page stays open with the choice intact, so Done can
            // be pressed again.
            if (guard) {
                saving_ = false;
                refreshDone();
                AppNotificationOverlay::show(this, l10n().integrationToolsSaveFailed(), {.isError = true});
            }
            co_return;
        }
        if (!guard) {
            co_return;
        }
        saving_ = false;
        refreshDone();
        BackNavigation::popOrGo(this, params_.backRoute);
    });
}

// ---- the assistant's page ---------------------------------------------------

AssistantConnectedToolsScreen::AssistantConnectedToolsScreen(QWidget* parent)
    : ConnectedToolsPickerScreen(
          [this] {
              // These callbacks capture this before the base class is constructed. That works
              // because the base constructor only stores them; load() and done() call them later.
              ConnectedToolsPickerParams p;
              p.audience = ConnectedToolsAudience::assistant;
              p.backRoute = QStringLiteral("/settings");
              p.loadChoice = [this]() -> QCoro::Task<std::vector<MCPServerSelection>> {
                  ProviderContainer* c = container();
                  if (!c) {
                      co_return {};
                  }
                  // Holding the shared pointer keeps the client alive through the request,
                  // whatever happens to the container meanwhile.
                  std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
                  co_return co_await api->getAssistantMcpTools();
              };
              p.onSave = [this](std::vector<MCPServerSelection> choice) -> QCoro::Task<void> {
                  QPointer<AssistantConnectedToolsScreen> self(this);
                  ProviderContainer* c = container();
                  if (!c) {
                      co_return;
                  }
                  std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
                  co_await api->putAssistantMcpTools(std::move(choice));
                  // The page, and the container it stood in, may be gone by the answer.
                  if (!self || !self->container()) {
                      co_return;
                  }
                  // Reached only after the server has accepted the choice: if the request throws,
                  // the exception goes to done() and the provider keeps its value.
                  self->container()->invalidate(assistantToolChoiceProvider);
              };
              return p;
          }(),
          parent) {
    // Replaces the object name that the base constructor has just set.
    setObjectName(QStringLiteral("screen.assistantConnectedTools"));
}

// The parameters, callbacks included, travel as the route's extra value; the route builder for the
// same path below unpacks them by type.
void pushConnectedToolsPicker(ConnectedToolsPickerParams params) {
    AppRouter::instance().push(QStringLiteral("/connected-tools"), QVariant::fromValue(std::move(params)));
}

void registerConnectedToolsScreens() {
    bindRouteBuilder(QStringLiteral("/settings/assistant-tools"),
                     [](const RouteState&) { return new AssistantConnectedToolsScreen; });
    // Without parameters (a typed location) the picker starts empty and saves nothing.
    bindRouteBuilder(QStringLiteral("/connected-tools"), [](const RouteState& state) {
        return new ConnectedToolsPickerScreen(
            routeExtraOf<ConnectedToolsPickerParams>(state.extra).value_or(ConnectedToolsPickerParams{}));
    });
}

} // namespace velquin
