/*
 * Shows the catalogue as a searchable list and takes a tapped entry through to a connected server.
 * A watch on mcpCatalogProvider stores each state in catalog_ and calls render(), which rebuilds
 * the body under a lasting search field; typing and category chips call only renderList(). Tapping
 * an available row starts a coroutine that opens McpConnectSheet when the entry needs input, sends
 * the request, runs the authorization step if the answer calls for it, and then leaves the page.
 * The sheet hands its values back as an McpConnectPayload, and after a wait the coroutine tests
 * its guard before it touches the page again.
 */
#include "features/inbound_agents/mcp_marketplace_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/server_kit/integration_authorization.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/services/profile_avatar_image_provider.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/mcp_scope_selector.h"
#include "features/inbound_agents/mcp_secret_field.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_skeletons.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// Stands at global scope because the macro specialises a Qt template, and ahead of
// connectPressed(), which puts the payload into a QVariant.
Q_DECLARE_METATYPE(velquin::McpConnectPayload)

namespace velquin {

namespace {
const QString kTag = QStringLiteral("mcp_marketplace_screen");
const QString kFallback = QStringLiteral("/settings/integrations");

void showBottom(QWidget* context, const QString& text, bool error = false) {
    AppNotificationOverlay::show(context, text, {.isError = error, .atBottom = true});
}
} // namespace

// ---- avatar -----------------------------------------------------------------

McpProviderAvatar::McpProviderAvatar(const QString& name, const QString& iconUrl, QWidget* parent)
    : QWidget(parent), letter_(mcpProviderLetter(name)) {
    setFixedSize(40, 40);
    // The avatar adds no name of its own, since providerRow() sets the provider's name as the
    // row's title.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    // An address without a scheme, such as "example.com/icon.png", parses as a relative path with
    // an empty host, so it keeps the letter.
    const QUrl url(iconUrl.trimmed());
    const QString scheme = url.scheme().toLower();
    // Only plain web addresses load, through the loader that carries no session.
    if (iconUrl.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return;
    }
    const ProfileAvatarSource source{ProfileAvatarSource::Kind::network, url.toString(QUrl::FullyEncoded)};
    // renderList() makes new avatars at every keystroke. Taking a cached image right here lets the
    // first paint show the picture instead of flashing the letter. The lookup uses the same
    // encoded address that load() gets through source.
    if (const std::optional<QImage> cached = ProfileAvatarLoader::instance().cached(source.location)) {
        image_ = *cached;
        return;
    }
    tasks_.start([this, source](TaskScope::Guard guard) -> QCoro::Task<void> {
        QImage image = co_await ProfileAvatarLoader::instance().load(source, guard.token());
        // The guard comes first because the avatar may have been deleted during the load, for
        // instance by a further keystroke; only then may image_ be written.
        if (guard && !image.isNull()) {
            image_ = std::move(image);
            update();
        }
    });
}

// Draws the tinted box, then either the image or the letter, not both. Without a theme around the
// widget it falls back to the light one, so theme is not null below.
void McpProviderAvatar::paintEvent(QPaintEvent*) {
    const AppThemeData* theme = AppTheme::of(this) ? AppTheme::of(this) : &AppTheme::lightTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(box, theme->colors->tintSoft);
    if (!image_.isNull()) {
        // Centres a 24-pixel square: in the 40-pixel widget the offset is (40 - 24) / 2 = 8 on
        // both axes. The image is scaled to fill that square, so one that is not square gets
        // stretched.
        const QRect target((width() - 24) / 2, (height() - 24) / 2, 24, 24);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_);
        return;
    }
    QFont font = theme->text.titleMedium.font();
    p.setFont(font);
    p.setPen(theme->colors->accentText()); // on the soft tint
    p.drawText(rect(), Qt::AlignCenter, letter_);
}

// ---- connect sheet ------------------------------------------------------------

McpConnectSheet::McpConnectSheet(McpCatalogProvider provider, const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent), provider_(std::move(provider)), required_(l10n.jobsTemplateFieldRequired()) {
    setObjectName(QStringLiteral("mcpConnectSheet"));
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace12);
    if (!provider_.description.isEmpty()) {
        auto* description = new ElidedLabel(provider_.description, text.bodySmall, &AppColors::textSecondary);
        description->setMaxLines(0);
        column->addWidget(description);
    }
    if (!provider_.docsUrl.isEmpty()) {
        auto* learn = new QPushButton(l10n.mcpMarketplaceLearnMore());
        learn->setObjectName(QStringLiteral("mcpConnect.learnMore"));
        learn->setProperty("variant", QStringLiteral("text"));
        learn->setIcon(appIcon(icon_glyphs::openInNew, &AppColors::tint));
        learn->setAccessibleDescription(l10n.commonOpensOutsideApp());
        const QString docs = provider_.docsUrl;
        connect(learn, &QPushButton::clicked, this, [this, docs] {
            // https only (http to loopback), through the one browser opener.
            if (!openKitUrl(QUrl(docs))) {
                showLinkFailureNotification(this);
            }
        });
        auto* row = new QHBoxLayout;
        row->addWidget(learn);
        row->addStretch(1);
        column->addLayout(row);
    }
    for (const McpCatalogInput& input : provider_.inputs) {
        AppTextFieldOptions o;
        o.label = input.label;
        if (!input.placeholder.isEmpty()) {
            o.hint = input.placeholder;
        }
        if (!input.help.isEmpty()) {
            o.supportingText = input.help;
        }
        if (input.isUrl()) {
            o.keyboardType = AppKeyboardType::url;
        }
        // True only for the first input, because inputs_ is filled at the end of each pass; two
        // fields asking for focus would compete.
        o.autofocus = inputs_.isEmpty();
        o.autocorrect = false;
        const QString key = input.key;
        // The error goes away as soon as the user edits the field. remove() is true only if the
        // key was marked missing, so ordinary typing does not touch the fields' errors.
        o.onChanged = [this, key](const QString&) {
            if (missing_.remove(key)) {
                showErrors();
            }
        };
        o.onSubmitted = [this](const QString&) { connectPressed(); };
        auto* field = new AppTextField(o);
        field->setObjectName(QStringLiteral("mcpConnect.input.") + key);
        // The suffix is a label beside the field and not part of its text. With a suffix of
        // ".example.com" and "acme" typed, payload() sends "acme".
        if (!input.suffix.isEmpty()) {
            auto* row = new QHBoxLayout;
            row->addWidget(field, 1);
            row->addWidget(new ElidedLabel(input.suffix, text.bodyLarge, &AppColors::textSecondary));
            column->addLayout(row);
        } else {
            column->addWidget(field);
        }
        // Appended in the order of provider_.inputs; validate() relies on this to pair field and
        // input by index.
        inputs_ << qMakePair(key, field);
    }
    // A bearer token and a custom header's key share this one field and differ only in the label;
    // payload() returns either as bearerToken.
    if (provider_.needsToken()) {
        const QString label =
            provider_.isCustomHeader() ? l10n.mcpMarketplaceApiKey() : l10n.mcpServerAuthStaticBearer();
        token_ = secretField(
            label,
            provider_.bearerHelp.isEmpty() ? std::nullopt : std::optional<QString>(provider_.bearerHelp),
            l10n,
            [this](const QString&) {
                if (tokenMissing_) {
                    tokenMissing_ = false;
                    showErrors();
                }
            },
            [this](const QString&) { connectPressed(); });
        token_->setObjectName(QStringLiteral("mcpConnect.token"));
        column->addWidget(token_);
    }
    if (!provider_.availableScopes.empty()) {
        // scopes_ holds the selection that payload() sends. The selector reports a change through
        // the callback, which stores it and passes it back, so what is shown and what is sent stay
        // equal.
        scopes_ = defaultScopeSelection(provider_.availableScopes);
        selector_ = new McpScopeSelector(
            provider_.availableScopes, scopes_,
            [this](QStringList next) {
                scopes_ = next;
                selector_->setSelected(scopes_);
            },
            l10n);
        column->addWidget(selector_);
    }
    QPushButton* confirm = addSheetActions(column, this, l10n.commonCancel(), l10n.mcpMarketplaceConnect(),
                                           QStringLiteral("mcpConnect"));
    connect(confirm, &QPushButton::clicked, this, [this] { connectPressed(); });
}

// Returns the first field with this key, or null when the provider has no such input.
AppTextField* McpConnectSheet::inputField(const QString& key) const {
    for (const auto& [k, field] : inputs_) {
        if (k == key) {
            return field;
        }
    }
    return nullptr;
}

// Recomputes every error from scratch and shows them all at once, so the user sees each gap in one
// go. Text of only spaces counts as missing, in line with the trimming in payload(). A token is
// required whenever its field exists, while an input is required only if the catalogue says so.
bool McpConnectSheet::validate() {
    missing_.clear();
    for (size_t i = 0; i < provider_.inputs.size() && i < static_cast<size_t>(inputs_.size()); ++i) {
        const McpCatalogInput& input = provider_.inputs[i];
        if (input.required && inputs_[static_cast<int>(i)].second->text().trimmed().isEmpty()) {
            missing_.insert(input.key);
        }
    }
    tokenMissing_ = provider_.needsToken() && token_ && token_->text().trimmed().isEmpty();
    showErrors();
    return missing_.isEmpty() && !tokenMissing_;
}

// Sets or clears the error on every field from missing_ and tokenMissing_, so those two must be up
// to date before the call.
void McpConnectSheet::showErrors() {
    for (const auto& [key, field] : inputs_) {
        field->setError(missing_.contains(key) ? std::optional<QString>(required_) : std::nullopt);
    }
    if (token_) {
        token_->setError(tokenMissing_ ? std::optional<QString>(required_) : std::nullopt);
    }
}

// Optional inputs left blank are dropped rather than sent as empty strings. The values are read
// from the fields at the moment of the call, so connectPressed() validates first.
McpConnectPayload McpConnectSheet::payload() const {
    McpConnectPayload p;
    for (const auto& [key, field] : inputs_) {
        const QString value = field->text().trimmed();
        if (!value.isEmpty()) {
            p.inputs << qMakePair(key, value);
        }
    }
    if (provider_.needsToken() && token_) {
        p.bearerToken = token_->text().trimmed();
    }
    if (!provider_.availableScopes.empty()) {
        p.scopes = scopes_;
    }
    return p;
}

// Reached from the confirm button and from submitting a field. The sheet closes with the payload
// only when validation passes; otherwise it stays open with its errors, and nothing has been sent
// yet.
void McpConnectSheet::connectPressed() {
    if (validate()) {
        closeAppModal(this, QVariant::fromValue(payload()));
    }
}

// ---- screen -------------------------------------------------------------------

MCPMarketplaceScreen::MCPMarketplaceScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.mcpMarketplace"));
}

// Finds the rows by object name under the current list. The result is empty while there is no list
// and also when the list is the "no match" view. The next renderList() schedules these widgets for
// deletion, so callers should not hold on to them.
QList<AppListTile*> MCPMarketplaceScreen::rows() const {
    return list_ ? list_->findChildren<AppListTile*>(QStringLiteral("mcpMarketplace.row"))
                 : QList<AppListTile*>();
}

QList<AppChip*> MCPMarketplaceScreen::chips() const {
    return chipsRow_ ? chipsRow_->findChildren<AppChip*>() : QList<AppChip*>();
}

// Creates what lives as long as the page, namely the search field and its clear button, and then
// subscribes to the catalogue. The rest of the body comes from render().
void MCPMarketplaceScreen::build() {
    const ReceptionistPageParts parts = buildReceptionistPage(this, [this] { retry(); });
    page_ = parts.page;
    bodyHost_ = parts.body;
    auto* clear = new QToolButton;
    clear->setObjectName(QStringLiteral("mcpMarketplace.clearSearch"));
    clear->setAutoRaise(true);
    clear->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
    clear->setFixedSize(40, 40);
    clear->setVisible(false);
    AppTextFieldOptions o;
    o.hint = l10n().mcpMarketplaceSearchHint();
    o.autofocus = true;
    o.autocorrect = false;
    o.suffix = clear;
    auto* glyph = new KitGlyph(icon_glyphs::magnify, DesignTokens::kIconMedium, &AppColors::textSecondary);
    glyph->setObjectName(QStringLiteral("mcpMarketplace.searchGlyph"));
    o.prefix = glyph;
    // Each edit filters the catalogue already held in catalog_; no request is sent while typing.
    o.onChanged = [this](const QString& text) {
        query_ = text;
        showClearButton();
        renderList();
    };
    search_ = new AppTextField(o);
    search_->setObjectName(QStringLiteral("mcpMarketplace.search"));
    search_->setAccessibleName(l10n().mcpMarketplaceSearchHint());
    connect(clear, &QToolButton::clicked, this, [this] {
        // Keeps the category: only the text goes.
        search_->controller()->clear();
        // Set here directly, so that the redraw below sees an empty query whether or not clearing
        // the controller reports a change.
        query_.clear();
        showClearButton();
        if (QWidget* e = search_->editor()) {
            e->setFocus(Qt::OtherFocusReason);
        }
        renderList();
    });
    clear_ = clear;
    showClearButton();
    // The field stays for the page's life, so typing keeps its focus and text.
    bodyHost_->insertWidget(0, search_);
    // Comes last because the callback runs render(), which uses search_ without a null check.
    watch(mcpCatalogProvider, [this](const AsyncValue<McpCatalog>& v) {
        catalog_ = v;
        // The page has no refresh of its own: a reload is a retry or another
        // account's catalogue, so the last one is never shown meanwhile.
        if (catalog_.isLoading()) {
            catalog_.value.reset();
        }
        render();
    });
}

// Follows the raw query, not the trimmed one: a query of two spaces still shows the button,
// although the filter treats it as empty.
void MCPMarketplaceScreen::showClearButton() {
    if (!search_ || !clear_) {
        return;
    }
    // The field's decoration holds the button only while there is a query to clear.
    AppInputDecoration d = search_->decorator()->decoration();
    // The decoration is a copy, so the change takes effect only through setDecoration() on the
    // next line.
    d.suffix = query_.isEmpty() ? nullptr : clear_.data();
    search_->decorator()->setDecoration(std::move(d));
    clear_->setVisible(!query_.isEmpty());
}

// The search field outlives render(), so its texts are renewed here; everything else is rebuilt
// with the new language by render().
void MCPMarketplaceScreen::retranslate() {
    if (search_) {
        search_->setHint(l10n().mcpMarketplaceSearchHint());
        search_->setAccessibleName(l10n().mcpMarketplaceSearchHint());
    }
    render();
}

// Invalidating makes the watched provider load again. The watch set up in build() then drops the
// old value and shows the skeleton, so nothing needs redrawing here.
void MCPMarketplaceScreen::retry() {
    if (ProviderContainer* c = container()) {
        c->invalidate(mcpCatalogProvider);
    }
}

// Unlike the field's clear button, this also resets the category, because either filter can be
// what left the list empty. With "acme" typed and "Docs" chosen, dropping only the text might
// still show nothing.
void MCPMarketplaceScreen::clearSearch() {
    category_.clear();
    query_.clear();
    if (search_) {
        search_->controller()->clear();
    }
    showClearButton();
    renderList();
}

// Rebuilds the header and the area below the search field for one of four states: loading, failed,
// empty catalogue or list. query_ and category_ are members and outlast the rebuild, so a new
// language or a reload keeps the user's filter.
void MCPMarketplaceScreen::render() {
    if (!bodyHost_) {
        return;
    }
    const AppLocalizations t = l10n();
    auto* header = new AppPageHeader({.titleText = t.integrationsAddIntegration(),
                                      .leading = new AppBackButton({.fallbackLocation = kFallback})});
    replacePageHeader(page_, header_, header);
    header_ = header;
    // build() gives the button no text, so its tooltip and accessible name are set here, on each
    // render in the current language.
    if (auto* clear = findChild<QToolButton*>(QStringLiteral("mcpMarketplace.clearSearch"))) {
        clear->setToolTip(t.searchBarWidgetClear());
        clear->setAccessibleName(t.searchBarWidgetClear());
    }

    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, DesignTokens::kSpace12, 0, 0);
    layout->setSpacing(DesignTokens::kSpace12);
    // These three point into the old area that is about to go. Only the list branch sets listHost_
    // again, and renderList() returns at once while it is null.
    listHost_ = nullptr;
    list_ = nullptr;
    chipsRow_ = nullptr;
    const bool loading = catalog_.isLoading() && !catalog_.value;
    if (loading) {
        auto* pills = new QWidget;
        auto* row = new QHBoxLayout(pills);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(DesignTokens::kSpace8);
        for (const int width : {48, 72, 96, 64}) {
            row->addWidget(new SkeletonLine(width, 32, 16));
        }
        row->addStretch(1);
        ReceptionistRowsSkeletonSpec spec;
        spec.rowCount = 5;
        spec.leading = ReceptionistRowLeading::avatar;
        // The same indent as the loaded card in renderList(), so the dividers keep their place
        // when the rows arrive.
        spec.dividerIndent = 72;
        spec.lineCount = 1;
        spec.trailing = [] {
            return new KitGlyph(icon_glyphs::chevronRight, 20,
                                [](const AppColors& c) { return c.textTertiary; });
        };
        spec.header = pills;
        layout->addWidget(new ReceptionistRowsSkeleton(spec));
    } else if (catalog_.hasError() && !catalog_.value) {
        layout->addWidget(new RecoveryErrorView(
            catalog_.error, [this] { retry(); }, &AppLocalizations::mcpMarketplaceLoadError));
    } else if (catalog_.value && catalog_.value->providers.empty()) {
        EmptyStateParams empty;
        empty.title = t.mcpMarketplaceCatalogEmpty();
        empty.actionLabel = t.commonRetry();
        empty.onAction = [this] { retry(); };
        layout->addWidget(new EmptyState(empty));
    } else if (catalog_.value) {
        auto* host = new QWidget;
        listHost_ = new QVBoxLayout(host);
        listHost_->setContentsMargins(0, 0, 0, 0);
        listHost_->setSpacing(DesignTokens::kSpace12);
        layout->addWidget(host);
    }
    // The field stays up while loading, so text typed early already applies when the entries
    // arrive. On an error or an empty catalogue there is nothing to search and it is hidden.
    search_->setVisible(loading || (catalog_.value && !catalog_.value->providers.empty()));
    if (body_) {
        // Hidden at once so that old and new content do not show together, and deleted later
        // because the call may come from a button inside this very area, such as a retry.
        body_->hide();
        body_->deleteLater();
    }
    body_ = area;
    // Index 1 places the area right below the search field, which build() inserted at index 0.
    bodyHost_->insertWidget(1, area);
    renderList();
}

// Replaces the chips and the rows inside listHost_ and leaves the header and search field alone,
// so typing is not disturbed. It does nothing unless render() has built the list state.
void MCPMarketplaceScreen::renderList() {
    if (!listHost_ || !catalog_.value) {
        return;
    }
    const AppLocalizations t = l10n();
    if (chipsRow_) {
        chipsRow_->hide();
        // A chip's tap handler calls this method, so the chip is still running its own code here;
        // deleting it directly would pull it away under that call.
        chipsRow_->deleteLater();
        chipsRow_ = nullptr;
    }
    if (list_) {
        list_->hide();
        list_->deleteLater();
        list_ = nullptr;
    }
    const McpCatalog& catalog = *catalog_.value;
    // The strip appears from two categories on; with none or one, there is nothing to choose
    // between.
    if (catalog.categories.size() >= 2) {
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(DesignTokens::kSpace8);
        // Tapping stores the value and redraws, and the new chips take their selected state from
        // category_. The value is captured by copy, since the handler runs long after this loop.
        auto chip = [&](const QString& label, const QString& value) {
            auto* c = new AppChip({.label = label, .selected = category_ == value, .onTap = [this, value] {
                                       category_ = value;
                                       renderList();
                                   }});
            c->setObjectName(QStringLiteral("mcpMarketplace.chip"));
            row->addWidget(c);
        };
        // The empty value stands for no category: it matches a cleared category_, so this chip
        // starts selected, and filterMcpCatalog() reads it as all entries.
        chip(t.mcpMarketplaceCategoryAll(), QString());
        for (const QString& category : catalog.categories) {
            chip(category, category);
        }
        row->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setWidget(strip);
        // The fixed height comes from the chips' own size hint plus 4 pixels, so the scroll area
        // does not take vertical room from the list.
        scroll->setFixedHeight(strip->sizeHint().height() + 4);
        scroll->viewport()->setAutoFillBackground(false);
        strip->setAutoFillBackground(false);
        chipsRow_ = scroll;
        listHost_->addWidget(scroll);
    }
    const std::vector<McpCatalogProvider> shown = filterMcpCatalog(catalog.providers, query_, category_);
    if (shown.empty()) {
        EmptyStateParams empty;
        empty.title = t.mcpMarketplaceEmpty();
        empty.actionLabel = t.mcpMarketplaceClearSearch();
        empty.onAction = [this] { clearSearch(); };
        list_ = new EmptyState(empty);
    } else {
        QList<QWidget*> tiles;
        for (const McpCatalogProvider& provider : shown) {
            tiles << providerRow(provider);
        }
        list_ = AppCard::group(tiles, 72);
    }
    listHost_->addWidget(list_);
}

// Builds one row. An unavailable entry stays in the list and can still be tapped, but the tap only
// explains that setup is needed and does not start a connection.
QWidget* MCPMarketplaceScreen::providerRow(const McpCatalogProvider& provider) {
    const AppLocalizations t = l10n();
    AppListTileParams p;
    p.leading = new McpProviderAvatar(provider.name, provider.iconUrl);
    p.title = provider.name;
    if (!provider.tagline.isEmpty()) {
        p.subtitle = provider.tagline;
    }
    if (provider.available) {
        p.showChevron = true;
        // Captures a copy, because the reference points into the local result vector of
        // renderList(), which is gone by the time the row is tapped.
        p.onTap = [this, provider] { connectEntry(provider); };
    } else {
        const AppTextTheme& text = AppTheme::lightTheme().text;
        p.trailing =
            new ElidedLabel(t.mcpMarketplaceRequiresSetup(), text.labelMedium, &AppColors::textTertiary);
        p.onTap = [this] { showBottom(this, l10n().mcpMarketplaceRequiresSetupBody()); };
    }
    auto* tile = new AppListTile(p);
    tile->setObjectName(QStringLiteral("mcpMarketplace.row"));
    tile->setProperty("entryId", provider.id);
    return tile;
}

// Runs the whole connection as one coroutine in the screen's task scope. The API client is read at
// the tap, before the first wait, so every request of this run uses the same one.
void MCPMarketplaceScreen::connectEntry(const McpCatalogProvider& provider) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    tasks().start(
        [this, c, provider, api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
            McpConnectPayload payload;
            // An entry that needs nothing skips the sheet and goes straight to the request with an
            // empty payload.
            if (provider.needsInput()) {
                auto asking = showAppBottomSheet<McpConnectPayload>(
                    this, new McpConnectSheet(provider, l10n()),
                    {.title = l10n().mcpMarketplaceConnectTitle(provider.name), .maxHeightFactor = 0.85});
                std::optional<McpConnectPayload> answer = co_await std::move(asking);
                // No answer means the sheet was closed without connecting; the run ends quietly,
                // with no request and no message.
                if (!guard || !answer) {
                    co_return;
                }
                payload = std::move(*answer);
            }
            try {
                // Stays unset when no input was filled in, so the call can tell "no inputs" from
                // an object with values.
                std::optional<Json> inputs;
                if (!payload.inputs.isEmpty()) {
                    inputs = Json::object();
                    for (const auto& [key, value] : payload.inputs) {
                        (*inputs)[sstr(key)] = sstr(value);
                    }
                }
                const Json answer = co_await api->connectMcpCatalog(provider.id, payload.bearerToken, inputs,
                                                                    payload.scopes, guard.token());
                // The typed token goes with the sheet's payload; nothing keeps it.
                payload = {};
                // The page, and the container it read, may have gone meanwhile.
                if (!guard) {
                    co_return;
                }
                const McpCatalogConnectResult result = McpCatalogConnectResult::fromJson(answer);
                // Done before the authorization step, so the server list is refreshed even if the
                // page goes away while that step is still open.
                c->invalidate(mcpServersProvider);
                if (result.requiresOauth && !result.authorizeUrl.isEmpty()) {
                    if (!guard) {
                        co_return;
                    }
                    const bool granted =
                        co_await authorizeIntegration(this, api, result.authorizeUrl, result.state);
                    if (!guard) {
                        co_return;
                    }
                    // Repeated because the authorization may have changed the server's state since
                    // the first refresh.
                    c->invalidate(mcpServersProvider);
                    // Without a grant the page is left with no success message; the refreshed
                    // server list shows where things stand.
                    if (!granted) {
                        BackNavigation::popOrGo(this, kFallback);
                        co_return;
                    }
                    // A finished authorization is not taken as proof of a connection. The server
                    // is read again, and its own state decides between the "connected" and the
                    // "not yet" message.
                    const Json read = co_await api->getMCPServer(result.serverId, guard.token());
                    const MCPServer server = MCPServer::fromJson(read);
                    if (!guard) {
                        co_return;
                    }
                    showBottom(this, server.oauthConnected() ? l10n().mcpMarketplaceConnected(provider.name)
                                                             : l10n().mcpServerOAuthNotYet());
                } else {
                    if (!guard) {
                        co_return;
                    }
                    showBottom(this, l10n().mcpMarketplaceConnected(provider.name));
                }
                // Both successful paths end here and leave the page. A failure does not pass this
                // line, so the user stays on the catalogue and can try again.
                BackNavigation::popOrGo(this, kFallback);
            } catch (...) {
                // Takes in failed requests as well as answers the strict readers reject. The error
                // is logged in either case, but the notification needs a living page, hence the
                // guard.
                const std::exception_ptr failure = std::current_exception();
                devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
                if (guard) {
                    showApiErrorNotification(this, failure,
                                             {.prefix = l10n().mcpMarketplaceConnectFailed(provider.name)});
                }
            }
        });
}

} // namespace velquin
