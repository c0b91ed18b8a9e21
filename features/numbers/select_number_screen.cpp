#include "features/numbers/select_number_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/models/number_release.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/linear_progress_bar.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/numbers/number_slot_texts.h"
#include "features/numbers/numbers_widgets.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

namespace {

using numbers_ui::button;
using numbers_ui::clearLayout;

constexpr int kMaxColumnWidth = 600;
constexpr int kMaxAttempts = 32;

SelectNumberBannerFactory& bannerFactory() {
    static SelectNumberBannerFactory factory;
    return factory;
}

QWidget* flag(const QString& code) {
    auto* label = profileLabel(flagForCountryCode(code), profileText().titleLarge, &AppColors::textPrimary);
    label->setFixedWidth(28);
    // The name beside it says the same.
    hideChildrenFromAccessibility(label);
    label->setAccessibleName(QString());
    return label;
}

// A notice card: an attention icon, a text and an optional action.
QWidget* noticeCard(const QString& text, QPushButton* action, const QString& name) {
    auto* body = new QWidget;
    auto* line = new QHBoxLayout(body);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace12);
    line->addWidget(new KitGlyph(icon_glyphs::alertCircleOutline, DesignTokens::kIconMedium,
                                 [](const AppColors& c) { return c.warning; }),
                    0, Qt::AlignTop);
    auto* label = profileLabel(text, profileText().bodyMedium, &AppColors::textPrimary, 0);
    label->setObjectName(name + QStringLiteral(".text"));
    line->addWidget(label, 1);
    if (action) {
        line->addWidget(action, 0, Qt::AlignVCenter);
    }
    auto* card = new AppCard(body);
    card->setObjectName(name);
    return card;
}

// A button of the recovery panel: a long label in a narrow window is cut
// (the tooltip keeps it whole); it never widens the page.
QPushButton* panelButton(const QString& text, const char* variant, const QString& name) {
    QPushButton* b = button(text, variant, name);
    b->setMinimumWidth(DesignTokens::kMinTapTarget);
    b->setToolTip(text);
    return b;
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
        p.fillRect(rect(), AppColors::of(this).scrim);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

QWidget* countryPickerSheet(const std::vector<RentalCountry>& countries, const QString& selected,
                            QWidget* context) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("numbers.country_picker"));
    QVBoxLayout* column = plainColumn(sheet, DesignTokens::kSpace12);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    auto* query = new AppTextController(QString(), sheet);
    auto* field = new AppTextField({.label = t.selectNumberCountrySearchHint(),
                                    .controller = query,
                                    .capitalization = AppCapitalization::words,
                                    .clearable = true,
                                    .autofocus = true,
                                    .autocorrect = false});
    field->setObjectName(QStringLiteral("numbers.country_picker.search"));
    column->addWidget(field);
    auto* listHost = new QWidget;
    QVBoxLayout* list = plainColumn(listHost);
    column->addWidget(listHost);
    const auto fill = [=](const QString& text) {
        clearLayout(list);
        const std::vector<RentalCountry> shown = pickerCountries(countries, text, t);
        if (shown.empty()) {
            list->addWidget(profileLabel(t.selectNumberCountryNoResults(text.trimmed()),
                                         profileText().bodyMedium, &AppColors::textSecondary, 0));
            return;
        }
        QList<QWidget*> rows;
        for (const RentalCountry& c : shown) {
            AppListTileParams p;
            p.leading = flag(c.code);
            p.title = countryName(t, c.code);
            if (c.requiresDocuments) {
                p.subtitle = t.selectNumberScreenDocsRequiredBadge();
            }
            p.selected = c.code == selected;
            if (p.selected) {
                p.trailing = new KitGlyph(icon_glyphs::check, DesignTokens::kIconMedium,
                                          [](const AppColors& colors) { return colors.tint; });
            }
            const QString code = c.code;
            p.onTap = [sheet, code] { closeAppModal(sheet, code); };
            auto* tile = new AppListTile(p);
            tile->setObjectName(QStringLiteral("numbers.country.") + c.code);
            rows << tile;
        }
        list->addWidget(AppCard::group(rows, 60));
    };
    fill(QString());
    QObject::connect(query, &AppTextController::textChanged, sheet, fill);
    return sheet;
}

} // namespace

// ---- recovery panel --------------------------------------------------------

NumberOrderRecoveryPanel::NumberOrderRecoveryPanel(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("numbers.order_panel"));
    plainColumn(this);
    render();
}

std::exception_ptr NumberOrderRecoveryPanel::failure() const {
    return failure_ ? failure_ : params_.submission->lastError();
}

void NumberOrderRecoveryPanel::load() {
    std::shared_ptr<NumberOrderSubmission> submission = params_.submission;
    QPointer<NumberOrderRecoveryPanel> self(this);
    tasks_.start([self, submission](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failed;
        try {
            auto loading = submission->load();
            co_await loading;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        self->failure_ = failed;
        self->loading_ = false;
        self->reloading_ = false;
        self->finish();
    });
}

void NumberOrderRecoveryPanel::refresh() {
    render();
}

void NumberOrderRecoveryPanel::finish() {
    render();
    if (params_.onIdleChanged) {
        params_.onIdleChanged(!failure_ && !params_.submission->request());
    }
}

void NumberOrderRecoveryPanel::run(Action action) {
    if (loading_ || busy_) {
        return;
    }
    busy_ = true;
    failure_ = nullptr;
    render();
    if (params_.onIdleChanged) {
        params_.onIdleChanged(false);
    }
    QPointer<NumberOrderRecoveryPanel> self(this);
    tasks_.start([self, action](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failed;
        try {
            auto running = action();
            co_await running;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        self->failure_ = failed;
        self->busy_ = false;
        self->finish();
    });
}

void NumberOrderRecoveryPanel::render() {
    QLayout* column = layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    const std::optional<NumberOrderRequest>& order = params_.submission->request();
    const std::optional<NumberOrderResult>& result = params_.submission->result();
    const std::exception_ptr shownFailure = failure();
    if (!busy_ && !reloading_ && !order && !shownFailure) {
        setVisible(false);
        return;
    }
    setVisible(true);
    const AppLocalizations t = localizationsOrEnglish(this);
    auto* body = new QWidget;
    QVBoxLayout* lines = plainColumn(body, DesignTokens::kSpace8);
    lines->addWidget(
        profileLabel(t.numberOrderRecoveryTitle(), profileText().titleSmall, &AppColors::textPrimary));
    if (loading_ || busy_) {
        lines->addWidget(new LinearProgressBar(2));
    }
    bool storageFailure = false;
    if (shownFailure) {
        std::optional<QString> text;
        try {
            std::rethrow_exception(shownFailure);
        } catch (const RecordStorageException&) {
            storageFailure = true;
            text = t.prepaidRequestStorageUnavailable();
        } catch (const NumberOrderRejected& rejected) {
            if (!order) {
                text = rejected.code == QStringLiteral("did_slot_cooldown")
                           ? numberRentalCooldownRefusal(this, rejected.nextSlotAvailableAt)
                           : t.numberOrderRejected();
            } else {
                text = t.numberOrderUnknown();
            }
        } catch (const PendingNumberOrderExists&) {
        } catch (...) {
            text = t.numberOrderUnknown();
        }
        if (text) {
            auto* line = profileLabel(*text, profileText().bodySmall, &AppColors::error, 0);
            line->setObjectName(QStringLiteral("numbers.order_panel.failure"));
            line->setAccessibleName(*text);
            lines->addWidget(line);
            announceAlert(line);
        }
    }
    auto* buttons = new QWidget;
    // Side by side, wrapping when a language's labels do not fit one line.
    auto* row = new FlowLayout(buttons, DesignTokens::kSpace8, DesignTokens::kSpace8);
    if (order) {
        auto* number =
            new PhoneNumberText(displayOrderedNumber(order->phoneNumber()), &AppTextTheme::titleMedium);
        number->setObjectName(QStringLiteral("numbers.order_panel.number"));
        lines->addWidget(number);
        lines->addWidget(
            profileLabel(t.numberOrderRecoveryBody(), profileText().bodySmall, &AppColors::textSecondary, 0));
        QString status = t.numberOrderPending();
        if (notFound_) {
            status = t.numberOrderNotFound();
        } else if (result && result->status == QStringLiteral("acquired")) {
            status = result->isAcquired() ? t.numberOrderAcquired() : t.numberOrderProjection();
        } else if (result && result->status == QStringLiteral("cancelled") &&
                   result->code == QStringLiteral("did_slot_cooldown")) {
            status = numberRentalCooldownRefusal(this, result->nextSlotAvailableAt);
        } else if (result && (result->status == QStringLiteral("cancelled") ||
                              result->status == QStringLiteral("failed"))) {
            status = t.numberOrderFailed();
        } else if (result && (result->status == QStringLiteral("released") ||
                              result->status == QStringLiteral("releasing"))) {
            status = t.numberOrderReleased();
        }
        auto* statusLine = profileLabel(status, profileText().bodyMedium, &AppColors::textPrimary, 0);
        statusLine->setObjectName(QStringLiteral("numbers.order_panel.status"));
        statusLine->setAccessibleName(status);
        lines->addWidget(statusLine);
        announceAlert(statusLine);

        std::shared_ptr<NumberOrderSubmission> submission = params_.submission;
        QPointer<NumberOrderRecoveryPanel> self(this);
        auto* check =
            panelButton(t.numberOrderCheck(), "outlined", QStringLiteral("numbers.order_panel.check"));
        check->setEnabled(!loading_ && !busy_);
        connect(check, &QPushButton::clicked, this, [this, submission, self] {
            NumberOrderSubmission::Status status = params_.statusReader;
            run([submission, status, self]() -> QCoro::Task<void> {
                auto asking = submission->check(status);
                const std::optional<NumberOrderResult> answer = co_await asking;
                if (self) {
                    self->notFound_ = !answer;
                }
            });
        });
        row->addWidget(check);
        if (!result && order->attempts() < kMaxAttempts) {
            auto* retry =
                panelButton(t.numberOrderRetry(), "outlined", QStringLiteral("numbers.order_panel.retry"));
            retry->setEnabled(!loading_ && !busy_ && !storageFailure);
            connect(retry, &QPushButton::clicked, this, [this, submission, self] {
                NumberOrderSubmission::Send send = params_.orderSender;
                run([submission, send, self]() -> QCoro::Task<void> {
                    auto sending = submission->submit(send);
                    (void)co_await sending;
                    if (self) {
                        self->notFound_ = false;
                    }
                });
            });
            row->addWidget(retry);
        }
        if (result && result->isTerminal()) {
            auto* ack = panelButton(t.numberOrderAcknowledge(), "filled",
                                    QStringLiteral("numbers.order_panel.acknowledge"));
            ack->setEnabled(!loading_ && !busy_);
            connect(ack, &QPushButton::clicked, this, [this, submission, self] {
                auto finished = params_.onFinished;
                run([submission, finished, self]() -> QCoro::Task<void> {
                    if (!submission->result() || !submission->result()->isTerminal()) {
                        co_return;
                    }
                    const NumberOrderResult done = *submission->result();
                    auto acknowledging = submission->acknowledge();
                    co_await acknowledging;
                    if (self) {
                        self->notFound_ = false;
                        if (finished) {
                            finished(done);
                        }
                    }
                });
            });
            row->addWidget(ack);
        }
    } else if (shownFailure && !loading_ && !busy_) {
        auto* retry = panelButton(t.commonRetry(), "outlined", QStringLiteral("numbers.order_panel.reload"));
        connect(retry, &QPushButton::clicked, this, [this] {
            loading_ = true;
            reloading_ = true;
            failure_ = nullptr;
            render();
            load();
        });
        row->addWidget(retry);
    }
    lines->addWidget(buttons);
    auto* card = new AppCard(body);
    column->addWidget(card);
    Q_EMIT rebuilt();
}

// ---- the screen --------------------------------------------------------------

SelectNumberScreen::SelectNumberScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.selectNumber"));
    startsWith_ = new AppTextController(QString(), this);
    endsWith_ = new AppTextController(QString(), this);
    contains_ = new AppTextController(QString(), this);
}

SelectNumberScreen::~SelectNumberScreen() = default;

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
    QPointer<SelectNumberScreen> self(this);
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
    connect(panel_, &NumberOrderRecoveryPanel::rebuilt, this,
            [this] { numbers_ui::chainTabOrder(content_->layout()); });
    column->addWidget(panel_);
    column->addWidget(bottomHost);
    column->addStretch(1);
    centre->addStretch(1);
    centre->addWidget(content_, 100);
    centre->addStretch(1);
    scroll->setWidget(outer);
    page->addWidget(scroll, 1);
    overlay_ = new OrderingOverlay(t.profileSelectnumberscreenOrderingNumber(), scroll);
    overlay_->hide();

    std::shared_ptr<AuthTokens> tokens = c->read(authTokensProvider);
    tasks().start([self, tokens](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto reading = tokens->getUserId();
        const std::optional<QString> id = co_await reading;
        if (!guard || !self) {
            co_return;
        }
        self->userId_ = id;
        self->panel_->load();
    });
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& v) {
        numbersAvailable_ = v.isAvailable(QStringLiteral("number_provision"));
        render();
    });
    watch(registeredNumbersProvider, [this](const AsyncValue<RegisteredNumbersData>& v) {
        numbers_ = v.hasData() ? v.value : numbers_;
        render();
    });
    watch(rentalCountriesProvider, [this](const AsyncValue<std::vector<RentalCountry>>& v) {
        if (v.hasData()) {
            countries_ = v.value;
        }
        render();
        if (countries_) {
            for (const RentalCountry& c : *countries_) {
                if (c.code == country_ && c.requiresDocuments) {
                    loadRequirements(c.code);
                }
            }
        }
    });
}

bool SelectNumberScreen::canOrder() const {
    return canOrderNumber(
        {.panelIdle = panelIdle_,
         .ordering = ordering_,
         .submissionHoldsOrderOrFailure = submission_ && (submission_->request() || submission_->lastError()),
         .numbers = numbers_,
         .numbersAvailable = numbersAvailable_});
}

bool SelectNumberScreen::requiresDocs() const {
    if (countries_) {
        for (const RentalCountry& c : *countries_) {
            if (c.code == country_) {
                return c.requiresDocuments || (answer_ && answer_->requiresDocuments);
            }
        }
    }
    return answer_ && answer_->requiresDocuments;
}

QString SelectNumberScreen::docsStatus() const {
    if (auto it = docsStatus_.find(country_); it != docsStatus_.end() && !it->second.isEmpty()) {
        return it->second;
    }
    if (answer_ && !answer_->documentsStatus.isEmpty()) {
        return answer_->documentsStatus;
    }
    if (countries_) {
        for (const RentalCountry& c : *countries_) {
            if (c.code == country_) {
                return c.documentsStatus;
            }
        }
    }
    return QString();
}

void SelectNumberScreen::render() {
    if (!top_) {
        return;
    }
    const AppLocalizations t = l10n();
    clearLayout(top_);
    clearLayout(countryBox_);
    clearLayout(bottom_);
    if (QWidget* held = heldNumbersPart(t)) {
        top_->addWidget(held);
    }
    if (QWidget* notices = noticesPart(t)) {
        top_->addWidget(notices);
    }
    top_->parentWidget()->setVisible(top_->count() > 0);
    countryBox_->addWidget(countryPart(t));
    bottom_->addWidget(searchPart(t));
    numbers_ui::chainTabOrder(content_->layout());
}

void SelectNumberScreen::retranslate() {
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
        const QString location = numberPurchaseLocation(*n.purchaseId);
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

QWidget* SelectNumberScreen::noticesPart(const AppLocalizations& t) {
    std::optional<QString> text;
    QPushButton* plans = nullptr;
    if (!numbersAvailable_) {
        text = t.selectNumberOrderingUnavailable();
    } else if (numbers_ && (numbers_->didCoolingSlots >= 1 || numbers_->didPurchaseAvailabilityUnavailable)) {
        text = numberRentalSlotStatus(this, *numbers_);
    } else if (numbers_ && !numbers_->canBuyDID()) {
        plans = button(t.prepaidRefusalViewPlans(), "text", QStringLiteral("numbers.notice.plans"));
        connect(plans, &QPushButton::clicked, this,
                [] { AppRouter::instance().push(QStringLiteral("/profile?tab=1")); });
        text = numbers_->attemptLimitedThisMonth() ? t.selectNumberScreenErrorMonthlyAttemptLimit()
                                                   : t.selectNumberScreenErrorNumberLimit();
    }
    if (!text) {
        return nullptr;
    }
    auto* notice = new jobs::PrepaidNotice(*text, icon_glyphs::alertCircleOutline, plans,
                                           QStringLiteral("numbers.notice.text"));
    notice->setObjectName(QStringLiteral("numbers.notice"));
    return notice;
}

QWidget* SelectNumberScreen::docsNotice(const AppLocalizations& t) {
    if (docsReadsInFlight(country_) > 0) {
        auto* shape = new QWidget;
        QVBoxLayout* lines = plainColumn(shape, DesignTokens::kSpace8);
        lines->addWidget(new SkeletonLine(std::nullopt, 16));
        lines->addWidget(new SkeletonLine(std::nullopt, 12));
        auto* add = button(t.selectNumberScreenDocsProvideButton(), "filled", QString());
        add->setEnabled(false);
        auto* line = new QHBoxLayout;
        line->addWidget(add);
        line->addStretch(1);
        lines->addLayout(line);
        auto* shimmer = new ShimmerLoading(shape, true);
        auto* card = new AppCard(shimmer);
        card->setObjectName(QStringLiteral("numbers.docs.checking"));
        card->setAccessibleName(t.workflowChecking());
        hideChildrenFromAccessibility(shimmer, true);
        return card;
    }
    const QString status = docsStatus();
    QString title = t.selectNumberScreenDocsRequiredTitle();
    std::optional<QString> banner = t.selectNumberScreenDocsRequiredBanner();
    std::optional<QString> action = t.selectNumberScreenDocsProvideButton();
    if (status == QStringLiteral("approved")) {
        title = t.selectNumberScreenDocsApprovedTitle();
        banner.reset();
        action.reset();
    } else if (status == QStringLiteral("pending-approval") || status == QStringLiteral("unapproved")) {
        title = t.selectNumberScreenDocsInReviewTitle();
        banner = t.selectNumberScreenDocsPendingBanner();
        action.reset();
    } else if (status == QStringLiteral("expired") || status == QStringLiteral("declined")) {
        title = status == QStringLiteral("expired") ? t.selectNumberScreenDocsExpiredTitle()
                                                    : t.selectNumberScreenDocsDeclinedTitle();
        banner.reset();
        action = t.selectNumberScreenDocsResubmitButton();
    }
    auto* body = new QWidget;
    QVBoxLayout* lines = plainColumn(body, DesignTokens::kSpace8);
    auto* head = new QHBoxLayout;
    const bool approved = status == QStringLiteral("approved");
    head->addWidget(new KitGlyph(approved ? icon_glyphs::checkCircleOutline : icon_glyphs::alertCircleOutline,
                                 DesignTokens::kIconMedium, [approved](const AppColors& c) {
                                     return approved ? c.success : c.warning;
                                 }));
    auto* titleLabel = profileLabel(title, profileText().titleSmall, &AppColors::textPrimary, 0);
    titleLabel->setObjectName(QStringLiteral("numbers.docs.title"));
    head->addWidget(titleLabel, 1);
    lines->addLayout(head);
    if (banner) {
        lines->addWidget(profileLabel(*banner, profileText().bodySmall, &AppColors::textSecondary, 0));
    }
    if (action) {
        if (auto it = requirements_.find(country_); it != requirements_.end()) {
            for (const NumberRequirement& r : it->second) {
                auto* item = new QHBoxLayout;
                auto* bullet = profileLabel(QStringLiteral("\u2022  "), profileText().bodySmall,
                                            &AppColors::textSecondary);
                hideChildrenFromAccessibility(bullet);
                bullet->setAccessibleName(QString());
                item->addWidget(bullet, 0, Qt::AlignTop);
                item->addWidget(profileLabel(r.name, profileText().bodySmall, &AppColors::textPrimary, 0), 1);
                lines->addLayout(item);
            }
        }
        auto* add = button(*action, "filled", QStringLiteral("numbers.docs.action"));
        const QString code = country_;
        QPointer<SelectNumberScreen> self(this);
        connect(add, &QPushButton::clicked, this, [self, code] {
            self->tasks().start([self, code](TaskScope::Guard guard) -> QCoro::Task<void> {
                auto pushing = AppRouter::instance().pushForResult(
                    QStringLiteral("/profile/select-number/requirements/") + code);
                (void)co_await pushing;
                if (!guard || !self) {
                    co_return;
                }
                self->answer_.reset();
                self->container()->invalidate(rentalCountriesProvider);
                self->refreshDocsStatus(code);
            });
        });
        auto* line = new QHBoxLayout;
        line->addWidget(add);
        line->addStretch(1);
        lines->addLayout(line);
    }
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("numbers.docs"));
    return card;
}

QWidget* SelectNumberScreen::countryPart(const AppLocalizations& t) {
    auto* part = new QWidget;
    QVBoxLayout* column = plainColumn(part, DesignTokens::kSpace12);
    column->addWidget(new AppSectionHeader(t.profileSelectnumberscreenSelectCountry()));
    auto* countryTile = new AppListTile(
        {.leading = flag(country_), .title = countryName(t, country_), .showChevron = true, .onTap = [this] {
             openCountryPicker();
         }});
    countryTile->setObjectName(QStringLiteral("numbers.country"));
    column->addWidget(AppCard::group({countryTile}, 60));
    if (requiresDocs()) {
        column->addWidget(docsNotice(t));
    }
    return part;
}

void SelectNumberScreen::buildDigitFilters() {
    if (!filtersHost_) {
        return;
    }
    const AppLocalizations t = l10n();
    const bool expanded = filters_ ? filters_->isExpanded() : true;
    clearLayout(filtersHost_);
    auto* fields = new QWidget;
    QVBoxLayout* column = plainColumn(fields, DesignTokens::kSpace12);
    column->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, DesignTokens::kSpace16);
    const auto filter = [&](const QString& label, std::optional<QString> hint, AppTextController* controller,
                            const char* name) {
        AppTextFieldOptions o;
        o.label = label;
        o.hint = std::move(hint);
        o.controller = controller;
        o.keyboardType = AppKeyboardType::number;
        o.autocorrect = false;
        o.enableSuggestions = false;
        o.onSubmitted = [this](const QString&) { startSearch(); };
        auto* field = new AppTextField(o);
        field->setObjectName(QString::fromLatin1(name));
        column->addWidget(field);
    };
    filter(t.profileSelectNumberStartsWith(), std::nullopt, startsWith_, "numbers.filter.starts_with");
    filter(t.profileSelectNumberEndsWith(), t.profileSelectNumberEndsWithHint(), endsWith_,
           "numbers.filter.ends_with");
    filter(t.profileSelectNumberContains(), t.profileSelectNumberContainsHint(), contains_,
           "numbers.filter.contains");
    filters_ = new ExpansionPanel(
        fields, {.title = t.profileSelectnumberscreenAdvancedSearch(), .initiallyExpanded = expanded});
    filters_->setObjectName(QStringLiteral("numbers.filters"));
    AppCardParams card;
    card.padding = QMargins();
    auto* box = new AppCard(filters_, card);
    box->setObjectName(QStringLiteral("numbers.filters.card"));
    filtersHost_->addWidget(box);
}

QWidget* SelectNumberScreen::searchPart(const AppLocalizations& t) {
    auto* part = new QWidget;
    QVBoxLayout* column = plainColumn(part, DesignTokens::kSpace12);
    const bool blocked = orderBlockedByDocuments(requiresDocs(), docsStatus());
    auto* search = button(searching_ ? t.profileSelectNumberSearching() : t.profileSelectNumberSearchButton(),
                          blocked ? "outlined" : "filled", QStringLiteral("numbers.search"));
    search->setIcon(appIcon(icon_glyphs::magnify, blocked ? &AppColors::tint : &AppColors::onTint));
    search->setEnabled(!searching_);
    connect(search, &QPushButton::clicked, this, [this] { startSearch(); });
    column->addWidget(search);
    if (searchError_) {
        auto* error = noticeCard(*searchError_, nullptr, QStringLiteral("numbers.search_error"));
        error->setAccessibleName(*searchError_);
        column->addWidget(error);
        announceAlert(error);
    }
    if (answer_) {
        column->addWidget(results(t));
    }
    return part;
}

QWidget* SelectNumberScreen::results(const AppLocalizations& t) {
    auto* part = new QWidget;
    part->setObjectName(QStringLiteral("numbers.results"));
    QVBoxLayout* column = plainColumn(part);
    QWidget* count = nullptr;
    if (!answer_->numbers.empty()) {
        count =
            profileLabel(t.selectNumberScreenResultsCount(qint64(answer_->numbers.size()), answer_->total),
                         profileText().bodySmall, &AppColors::textSecondary);
    }
    column->addWidget(new AppSectionHeader(t.profileSelectnumberscreenAvailableNumbers(), count));
    if (answer_->numbers.empty()) {
        const bool filtered = !startsWith_->text().trimmed().isEmpty() ||
                              !endsWith_->text().trimmed().isEmpty() ||
                              !contains_->text().trimmed().isEmpty();
        EmptyStateParams p;
        p.title =
            filtered ? t.profileSelectnumberscreenNoNumbersFound() : t.selectNumberNoNumbersInCountryTitle();
        p.message = filtered ? t.profileSelectnumberscreenTryAdjustingYourSearchCriter()
                             : t.selectNumberNoNumbersInCountry();
        if (filtered) {
            p.actionLabel = t.commonClearFilters();
            p.onAction = [this] {
                startsWith_->clear();
                endsWith_->clear();
                contains_->clear();
                startSearch();
            };
        }
        column->addWidget(new EmptyState(p));
        return part;
    }
    const bool enabled = canOrder() && !orderBlockedByDocuments(requiresDocs(), docsStatus());
    QList<QWidget*> rows;
    for (const AvailableNumber& n : answer_->numbers) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("numbers.result"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace8,
                                 DesignTokens::kSpace12);
        auto* texts = new QWidget;
        QVBoxLayout* lines = plainColumn(texts, DesignTokens::kSpace2);
        lines->addWidget(new PhoneNumberText(displayAvailableNumber(n, country_), &AppTextTheme::titleSmall));
        const QString location = numberLocationLine(n, t);
        if (!location.isEmpty()) {
            lines->addWidget(profileLabel(location, profileText().bodySmall, &AppColors::textSecondary));
        }
        line->addWidget(texts, 1);
        auto* get = button(t.selectNumberRowGetButton(), "text", QStringLiteral("numbers.result.get"));
        get->setEnabled(enabled);
        connect(get, &QPushButton::clicked, this, [this, n] { orderNumber(n); });
        line->addWidget(get);
        rows << row;
    }
    column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
    return part;
}

void SelectNumberScreen::openCountryPicker() {
    if (!countries_) {
        container()->invalidate(rentalCountriesProvider);
    }
    const std::vector<RentalCountry> countries = countries_.value_or(std::vector<RentalCountry>{});
    QPointer<SelectNumberScreen> self(this);
    tasks().start([self, countries](TaskScope::Guard guard) -> QCoro::Task<void> {
        AppBottomSheetOptions options;
        options.title = self->l10n().profileSelectnumberscreenSelectCountry();
        options.maxHeightFactor = 0.85;
        auto picking =
            showAppBottomSheet<QString>(self, countryPickerSheet(countries, self->country_, self), options);
        const std::optional<QString> code = co_await picking;
        if (!guard || !self || !code) {
            co_return;
        }
        for (const RentalCountry& c : countries) {
            if (c.code == *code) {
                self->selectCountry(c);
            }
        }
    });
}

void SelectNumberScreen::selectCountry(const RentalCountry& country) {
    country_ = country.code;
    answer_.reset();
    searchError_.reset();
    render();
    if (country.requiresDocuments) {
        loadRequirements(country.code);
    }
    if (country.requiresDocuments && !country.documentsApproved()) {
        refreshDocsStatus(country.code, true);
    }
}

int SelectNumberScreen::docsReadsInFlight(const QString& code) const {
    const auto it = docsReads_.find(code);
    return it == docsReads_.end() ? 0 : it->second;
}

void SelectNumberScreen::endDocsRead(const QString& code) {
    if (auto it = docsReads_.find(code); it != docsReads_.end() && --it->second <= 0) {
        docsReads_.erase(it);
    }
}

void SelectNumberScreen::loadRequirements(const QString& code) {
    if (requirements_.count(code)) {
        return;
    }
    requirementsLoading_ = code;
    ++docsReads_[code];
    render();
    QPointer<SelectNumberScreen> self(this);
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    tasks().start([self, client, code](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<std::vector<NumberRequirement>> list;
        try {
            auto reading = client->getNumberRequirements(code, guard.token());
            const Json body = co_await reading;
            list = NumberRequirement::listFromJson(body);
        } catch (...) {
            // Asked again next time.
        }
        if (!guard || !self) {
            co_return;
        }
        if (list) {
            self->requirements_[code] = std::move(*list);
        }
        if (self->requirementsLoading_ == code) {
            self->requirementsLoading_.reset();
        }
        self->endDocsRead(code);
        self->render();
    });
}

void SelectNumberScreen::refreshDocsStatus(const QString& code, bool settling) {
    if (settling) {
        ++docsReads_[code];
        render();
    }
    QPointer<SelectNumberScreen> self(this);
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    tasks().start([self, client, code, settling](TaskScope::Guard guard) -> QCoro::Task<void> {
        QString status;
        try {
            auto reading = client->getRequirementGroupStatus(code, guard.token());
            const Json answer = co_await reading;
            status = wire::optTextAt(answer, "status").value_or(QString());
        } catch (...) {
            // The notice keeps the statuses it has.
        }
        if (!guard || !self) {
            co_return;
        }
        if (!status.isEmpty()) {
            self->docsStatus_[code] = status;
        }
        if (settling) {
            self->endDocsRead(code);
        }
        self->render();
    });
}

void SelectNumberScreen::startSearch() {
    if (searching_) {
        return;
    }
    const QString code = country_;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    if (filters_) {
        filters_->setExpanded(false);
    }
    searching_ = true;
    searchError_.reset();
    render();
    const auto typed = [](AppTextController* c) { return c->text(); };
    const QString startsWith = typed(startsWith_), endsWith = typed(endsWith_), contains = typed(contains_);
    QPointer<SelectNumberScreen> self(this);
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    tasks().start(
        [self, client, code, startsWith, endsWith, contains](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::optional<AvailableNumbersResponse> answer;
            std::exception_ptr failed;
            try {
                auto searching =
                    client->searchAvailableNumbers(contains, code, endsWith, startsWith, guard.token());
                const Json body = co_await searching;
                answer = AvailableNumbersResponse::fromJson(body);
            } catch (...) {
                failed = std::current_exception();
            }
            if (!guard || !self) {
                co_return;
            }
            self->searching_ = false;
            if (failed) {
                if (orderErrorCode(failed) == QStringLiteral("did_slot_cooldown")) {
                    self->container()->invalidate(registeredNumbersProvider);
                }
                if (self->country_ == code) {
                    bool unauthorised = false;
                    try {
                        std::rethrow_exception(failed);
                    } catch (const http::HttpFailure& f) {
                        unauthorised = f.statusCode() == 401;
                    } catch (...) {
                    }
                    if (!unauthorised) {
                        self->searchError_ =
                            localizedOrderError(failed, self).value_or(getErrorMessage(failed, self->l10n()));
                    }
                }
            } else if (self->country_ == code) {
                self->answer_ = answer;
            }
            self->render();
            if (!failed && self->country_ == code && answer->requiresDocuments) {
                self->loadRequirements(code);
            }
        });
}

void SelectNumberScreen::setOrdering(bool ordering) {
    ordering_ = ordering;
    if (overlay_) {
        overlay_->setGeometry(overlay_->parentWidget()->rect());
        overlay_->setVisible(ordering);
        overlay_->raise();
    }
    render();
}

void SelectNumberScreen::orderNumber(const AvailableNumber& number) {
    if (orderBlockedByDocuments(requiresDocs(), docsStatus()) || !canOrder()) {
        return;
    }
    const AppLocalizations t = l10n();
    QPointer<SelectNumberScreen> self(this);
    const std::optional<RegisteredNumbersData> numbers = numbers_;
    auto* dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("numbers.confirm_order"));
    QVBoxLayout* column = plainColumn(dialog, DesignTokens::kSpace12);
    column->addWidget(dialogTitle(t.profileSelectnumberscreenConfirmPurchase(), dialog));
    column->addWidget(
        new PhoneNumberText(displayAvailableNumber(number, country_), &AppTextTheme::headlineSmall));
    if (const std::optional<QString> location = numberLocation(number, t)) {
        column->addWidget(profileLabel(*location, profileText().bodyMedium, &AppColors::textSecondary));
    }
    auto* slotLine =
        profileLabel(orderConfirmSlotsText(t, numbers), profileText().bodyMedium, &AppColors::textPrimary, 0);
    slotLine->setObjectName(QStringLiteral("numbers.confirm_order.slots"));
    column->addWidget(slotLine);
    if (numbers && numbers->didOrderableSlots) {
        column->addWidget(
            profileLabel(t.numberRentalSlotRule(), profileText().bodySmall, &AppColors::textSecondary, 0));
    }
    auto* actions = new DialogActionRow(dialog);
    auto* cancel = new MutedTextButton(t.commonCancel());
    cancel->setObjectName(QStringLiteral("appDialogCancel"));
    auto* get = button(t.selectNumberGetNumberButton(), "filled", QStringLiteral("appDialogConfirm"));
    actions->addButton(cancel);
    actions->addButton(get);
    column->addWidget(actions);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppModal(dialog, false); });
    connect(get, &QPushButton::clicked, dialog, [dialog] { closeAppModal(dialog, true); });
    dialog->setFocusProxy(get);
    const QString phone = number.phoneNumber;
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    tasks().start([self, dialog, phone, client](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = showAppDialog<bool>(self, dialog);
        const std::optional<bool> confirmed = co_await asking;
        if (!guard || !self || !confirmed.value_or(false) || !self->canOrder()) {
            co_return;
        }
        self->setOrdering(true);
        std::exception_ptr failed;
        try {
            auto ordering = self->submission_->submit(
                [client](NumberOrderRequest r) { return client->orderPhoneNumber(r); }, phone);
            (void)co_await ordering;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        if (failed) {
            if (const std::optional<QString> sentence = localizedOrderError(failed, self)) {
                AppNotificationOverlay::show(self, *sentence, {.isError = true});
            } else {
                showApiErrorNotification(self, failed);
            }
            const std::optional<QString> code = orderErrorCode(failed);
            if (code == QStringLiteral("REGULATORY_REQUIREMENTS_NOT_MET") ||
                code == QStringLiteral("did_slot_cooldown")) {
                self->container()->invalidate(registeredNumbersProvider);
            }
        }
        self->panel_->refresh();
        self->setOrdering(false);
    });
}

void SelectNumberScreen::numberOrderFinished(const NumberOrderResult& result) {
    ProviderContainer* c = container();
    const AsyncValue<RegisteredNumbersData> numbers = c->read(registeredNumbersProvider);
    const AsyncValue<BasicProfile> profile = c->read(profileProvider);
    c->invalidate(registeredNumbersProvider);
    const OrderFinishedStep step = orderFinishedStep(result, numbers.value, profile.value);
    if (result.isAcquired()) {
        AppNotificationOverlay::show(
            this,
            l10n().selectNumberScreenPurchaseSuccessToast(
                PhoneNumberService::ltrIsolate(displayOrderedNumber(result.request.phoneNumber(), country_))),
            {.isSuccess = true});
    }
    switch (step) {
    case OrderFinishedStep::stay:
        break;
    case OrderFinishedStep::voiceRecognition:
        AppRouter::instance().push(QStringLiteral("/onboarding/voice-recognition"));
        break;
    case OrderFinishedStep::back:
        BackNavigation::popOrGo(this, QStringLiteral("/profile"));
        break;
    case OrderFinishedStep::voicemail:
        AppRouter::instance().push(QStringLiteral("/onboarding/voicemail"));
        break;
    }
}

void setSelectNumberReturnBanner(SelectNumberBannerFactory factory) {
    bannerFactory() = std::move(factory);
}

void registerSelectNumberScreen() {
    bindRouteBuilder(QStringLiteral("/profile/select-number"),
                     [](const RouteState&) { return new SelectNumberScreen; });
}

} // namespace velquin
