/*
 * Builds the number search page and keeps it in step with its providers. build() lays out the
 * fixed frame once: header, optional banner, recovery panel and a few empty hosts. Provider
 * watches and the panel's callbacks then store what they learn in members and call render(), which
 * empties three of the hosts and fills them again from those members. The digit filters sit in a
 * host that render() leaves alone, so they are made again just for a new language. The layouts and
 * the panel must exist before the user id is read, because the panel loads its order with that id.
 */
#include "features/numbers/select_number_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/i18n/countries.h"
#include "core/models/number_release.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/numbers/numbers_widgets.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

namespace {

using numbers_ui::clearLayout;

constexpr int kMaxColumnWidth = 600;

// The local static is made on the first call, so the setter works however early it runs. It is
// returned by reference because setSelectNumberReturnBanner() assigns through it; an empty factory
// tests false in build().
SelectNumberBannerFactory& bannerFactory() {
    static SelectNumberBannerFactory factory;
    return factory;
}

// Covers the content while an order is placed; takes every tap.
class OrderingOverlay : public QWidget {
public:
    explicit OrderingOverlay(const QString& text, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("numbers.ordering"));
        auto* outer = new QVBoxLayout(this);
        auto* inner = new QWidget;
        QVBoxLayout* column = plainColumn(inner, DesignTokens::kSpace12);
        column->addWidget(new AuthButtonSpinner(DesignTokens::kIconLarge), 0, Qt::AlignCenter);
        auto* label = profileLabel(text, profileText().bodyMedium, &AppColors::textPrimary, 0);
        label->setAccessibleName(text);
        column->addWidget(label);
        auto* card = new AppCard(inner);
        card->setFixedWidth(280);
        outer->addWidget(card, 0, Qt::AlignCenter);
        announceAlert(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Qt paints a parent before its children, so the scrim lies behind the card and does not
        // dim it.
        p.fillRect(rect(), AppColors::of(this).scrim);
    }
    // QWidget's own handler ignores a press, and an ignored press travels on to the parent.
    // Accepting it ends it here, before it can reach the screen's mousePressEvent().
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

} // namespace

SelectNumberScreen::SelectNumberScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.selectNumber"));
    startsWith_ = new AppTextController(QString(), this);
    endsWith_ = new AppTextController(QString(), this);
    contains_ = new AppTextController(QString(), this);
}

SelectNumberScreen::~SelectNumberScreen() = default;

// Nothing here may cause a render() before top_, countryBox_, bottom_ and content_ are all set:
// render() tests top_ alone and uses the others unchecked. The watches therefore come last.
void SelectNumberScreen::build() {
    const AppLocalizations t = l10n();
    QVBoxLayout* page = plainColumn(this);
    page->addWidget(
        new AppPageHeader({.titleText = t.profileSelectnumberscreenSelectNewNumber(),
                           .leading = new AppBackButton({.fallbackLocation = QStringLiteral("/profile")})}));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                               DesignTokens::kSpace24);
    content_ = new QWidget;
    content_->setMaximumWidth(kMaxColumnWidth);
    QVBoxLayout* column = plainColumn(content_, DesignTokens::kSpace16);
    ProviderContainer* c = container();
    if (bannerFactory()) {
        // A factory may return null, which leaves the banner out. The banner is asked for once per
        // build() and is not touched by render().
        if (QWidget* banner = bannerFactory()(c)) {
            column->addWidget(banner);
        }
    }
    auto* topHost = new QWidget;
    top_ = plainColumn(topHost, DesignTokens::kSpace16);
    auto* bottomHost = new QWidget;
    QVBoxLayout* lower = plainColumn(bottomHost, DesignTokens::kSpace16);
    auto* countryHost = new QWidget;
    countryBox_ = plainColumn(countryHost, DesignTokens::kSpace12);
    lower->addWidget(countryHost);
    // This host lies between the country and the search but is none of the three that render()
    // clears, so typed digits and the cursor survive a rebuild.
    auto* filtersHost = new QWidget;
    filtersHost_ = plainColumn(filtersHost);
    lower->addWidget(filtersHost);
    auto* searchHost = new QWidget;
    bottom_ = plainColumn(searchHost, DesignTokens::kSpace12);
    lower->addWidget(searchHost);
    buildDigitFilters();
    column->addWidget(topHost);

    std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
    const QString base = ApiClient::apiBaseUrlFrom(c->read(apiUrlSettingProvider));
    // The callbacks below are kept by the submission and the panel and can run after the screen is
    // gone. The QPointer is null by then, so each of them tests it first.
    QPointer<SelectNumberScreen> self(this);
    // The user id is handed over as a function because it is still unknown here; the task further
    // down fills userId_ in later, and the submission then sees the new value.
    submission_ = std::make_shared<NumberOrderSubmission>(
        createNumberOrderStore(base),
        [self]() -> std::optional<QString> { return self ? self->userId_ : std::nullopt; });
    panel_ = new NumberOrderRecoveryPanel(
        {.submission = submission_,
         .orderSender = [client](NumberOrderRequest r) { return client->orderPhoneNumber(r); },
         .statusReader = [client](NumberOrderRequest r) { return client->getNumberOrderStatus(r); },
         .onIdleChanged =
             [self](bool idle) {
                 if (self) {
                     // canOrder() reads this flag, so a change has to be drawn at once for the
                     // result buttons to follow it.
                     self->panelIdle_ = idle;
                     self->render();
                 }
             },
         .onFinished =
             [self](const NumberOrderResult& result) {
                 if (self) {
                     self->numberOrderFinished(result);
                 }
             }});
    // Qt puts new widgets at the end of the tab chain. After the panel has made its buttons anew,
    // the chain is laid again so that Tab follows the order on the page.
    connect(panel_, &NumberOrderRecoveryPanel::rebuilt, this,
            [this] { numbers_ui::chainTabOrder(content_->layout()); });
    column->addWidget(panel_);
    column->addWidget(bottomHost);
    column->addStretch(1);
    centre->addStretch(1);
    // The stretches share the width 1 : 100 : 1 until the cap applies. Of 1000 pixels the content
    // would get about 980, is held to 600, and the two sides split the other 400.
    centre->addWidget(content_, 100);
    centre->addStretch(1);
    scroll->setWidget(outer);
    page->addWidget(scroll, 1);
    // The parent is the scroll area and not the scrolled widget, so the overlay does not move with
    // the content. Being created after setWidget(), it stacks above the viewport.
    overlay_ = new OrderingOverlay(t.profileSelectnumberscreenOrderingNumber(), scroll);
    overlay_->hide();

    std::shared_ptr<AuthTokens> tokens = c->read(authTokensProvider);
    tasks().start([self, tokens](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto reading = tokens->getUserId();
        const std::optional<QString> id = co_await reading;
        // The screen may have been closed during the wait; then neither its members nor the panel
        // may be touched.
        if (!guard || !self) {
            co_return;
        }
        // The id must be stored before load(), since the submission asks for it through the
        // function given to it above.
        self->userId_ = id;
        self->panel_->load();
    });
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& v) {
        numbersAvailable_ = v.isAvailable(QStringLiteral("number_provision"));
        render();
    });
    watch(registeredNumbersProvider, [this](const AsyncValue<RegisteredNumbersData>& v) {
        // A value without data, as during a reload, keeps the numbers read before, so the held
        // rows do not vanish and come back.
        numbers_ = v.hasData() ? v.value : numbers_;
        render();
    });
    watch(rentalCountriesProvider, [this](const AsyncValue<std::vector<RentalCountry>>& v) {
        if (v.hasData()) {
            countries_ = v.value;
        }
        render();
        // The kept list is searched on each notification, even one without new data, so
        // loadRequirements() can be called repeatedly for the same country and has to cope with
        // that.
        if (countries_) {
            for (const RentalCountry& c : *countries_) {
                if (c.code == country_ && c.requiresDocuments) {
                    loadRequirements(c.code);
                }
            }
        }
    });
}

// Collects the state for canOrderNumber(), which decides. An order still held by the submission
// counts the same as a failure, and before build() there is no submission, which counts as holding
// nothing.
bool SelectNumberScreen::canOrder() const {
    return canOrderNumber(
        {.panelIdle = panelIdle_,
         .ordering = ordering_,
         .submissionHoldsOrderOrFailure = submission_ && (submission_->request() || submission_->lastError()),
         .numbers = numbers_,
         .numbersAvailable = numbersAvailable_});
}

void SelectNumberScreen::render() {
    if (!top_) {
        return;
    }
    const AppLocalizations t = l10n();
    // Must be made before the layouts are cleared, while the focused control still stands. It
    // lives until the function returns, when the new parts are in place.
    const RebuildFocus::Pass keepFocus(focus_);
    clearLayout(top_);
    clearLayout(countryBox_);
    clearLayout(bottom_);
    if (QWidget* held = heldNumbersPart(t)) {
        top_->addWidget(held);
    }
    if (QWidget* notices = noticesPart(t)) {
        top_->addWidget(notices);
    }
    // A visible host with nothing in it would still cost the column one spacing; a hidden one
    // takes no room.
    top_->parentWidget()->setVisible(top_->count() > 0);
    countryBox_->addWidget(countryPart(t));
    bottom_->addWidget(searchPart(t));
    numbers_ui::chainTabOrder(content_->layout());
}

void SelectNumberScreen::retranslate() {
    // The filters come first because render() ends by laying the tab chain, which has to include
    // the new fields.
    buildDigitFilters();
    render();
}

void SelectNumberScreen::mousePressEvent(QMouseEvent* event) {
    QWidget* focused = QApplication::focusWidget();
    if (filters_ && focused && filters_->isAncestorOf(focused)) {
        focused->clearFocus();
    }
    ScreenBase::mousePressEvent(event);
}

// Returns null when the numbers are not read yet or none can be restored or kept, and render()
// then adds nothing.
QWidget* SelectNumberScreen::heldNumbersPart(const AppLocalizations& t) {
    if (!numbers_) {
        return nullptr;
    }
    const std::vector<ProfileRegisteredNumber> held = restorableHeldNumbers(*numbers_);
    if (held.empty()) {
        return nullptr;
    }
    auto* part = new QWidget;
    part->setObjectName(QStringLiteral("numbers.held"));
    QVBoxLayout* column = plainColumn(part, DesignTokens::kSpace12);
    column->addWidget(new AppSectionHeader(t.profileYourRegisteredNumbers()));
    QList<QWidget*> rows;
    for (const ProfileRegisteredNumber& n : held) {
        // The purchase id is read without a test, so restorableHeldNumbers() must leave out
        // numbers that have none.
        const QString location = numberPurchaseLocation(*n.purchaseId);
        // Both kinds of row lead to the same place and differ in the subtitle. The tap replaces
        // this screen, so going back from there skips the search. The location is captured by
        // value because the list it came from ends with this function.
        auto* row = new AppListTile(
            {.icon = icon_glyphs::phone,
             .iconColor = iconTone(AppIconTone::blue),
             .title = heldNumberDisplay(n),
             .subtitle = heldNumberOffersKeep(n) ? t.rentalKeepNumber() : t.rentalRestoreNumber(),
             .showChevron = true,
             .onTap = [location] { AppRouter::instance().replace(location); }});
        row->setObjectName(QStringLiteral("numbers.held.row"));
        rows << row;
    }
    column->addWidget(AppCard::group(rows, 60));
    return part;
}

// The factory is read during build(), so a change shows on screens built afterwards and not on one
// already open.
void setSelectNumberReturnBanner(SelectNumberBannerFactory factory) {
    bannerFactory() = std::move(factory);
}

void registerSelectNumberScreen() {
    bindRouteBuilder(QStringLiteral("/profile/select-number"),
                     [](const RouteState&) { return new SelectNumberScreen; });
}

} // namespace velquin
