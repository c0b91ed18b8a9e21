/*
 * Shows the documents a country asks for, collects them and sends them as one submission that can
 * be recovered later. Two loads start together: the requirements, which renderContent turns into
 * cards, and the saved submission, which the recovery panel shows. Cards keep no answers of their
 * own; they read the screen's collected_, uploading_ and attempted_ on each refresh(). canEdit()
 * is the shared lock, closed while work runs or while the submission holds a request or an error.
 * Tasks check their guard and a weak pointer after waiting, before they touch the screen.
 */
#include "features/numbers/number_requirements_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "features/auth/signup_form_parts.h"
#include "features/numbers/numbers_widgets.h"
#include "features/numbers/select_number_rules.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

using numbers_ui::button;
using numbers_ui::clearLayout;

constexpr int kMaxColumnWidth = 600;

// A dismissed dialog yields an empty path, which is passed on as no choice.
std::optional<QString> pickDocument(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(
        parent, QString(), QString(),
        NumberRequirementsScreen::documentFilter(localizationsOrEnglish(parent)));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

// Returned by reference so that setFilePickerForTesting can replace it. The one static is shared
// by every screen and keeps a replacement until it is set again.
NumberRequirementsScreen::FilePicker& filePicker() {
    static NumberRequirementsScreen::FilePicker picker = &pickDocument;
    return picker;
}

char16_t kindGlyph(const NumberRequirement& r) {
    if (r.isDocument()) {
        return icon_glyphs::noteOutline;
    }
    return r.isAddress() ? icon_glyphs::earth : icon_glyphs::pencilBoxOutline;
}

// The address form of the sheet; closes with the saved address id.
class AddressFormSheet : public QWidget {
public:
    // The context only lends its localisations; it does not become the parent. The sheet has no
    // parent yet at this point, so it cannot look them up from itself.
    AddressFormSheet(std::shared_ptr<ApiClient> client, QString country, QWidget* context)
        : client_(std::move(client)), country_(std::move(country)) {
        setObjectName(QStringLiteral("requirements.address"));
        const AppLocalizations t = localizationsOrEnglish(context);
        QVBoxLayout* column = plainColumn(this, DesignTokens::kSpace12);
        column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
        // The order here is the order on the sheet. The wire name is the key sent to the service
        // and also ends the field's object name, so changing one alters both.
        const struct {
            const char* wire;
            QString label;
            const char* autofill;
            bool required;
        } rows[] = {
            {"first_name", t.numberRequirementsAddressFirstName(), "givenName", true},
            {"last_name", t.numberRequirementsAddressLastName(), "familyName", true},
            {"business_name", t.numberRequirementsAddressBusinessName(), "organizationName", false},
            {"street_address", t.numberRequirementsAddressStreet(), "streetAddressLine1", true},
            {"extended_address", t.numberRequirementsAddressExtended(), "streetAddressLine2", false},
            {"locality", t.numberRequirementsAddressCity(), "addressCity", true},
            {"administrative_area", t.numberRequirementsAddressState(), "addressState", false},
            {"postal_code", t.numberRequirementsAddressPostalCode(), "postalCode", false},
        };
        const int count = int(std::size(rows));
        for (int i = 0; i < count; ++i) {
            const auto& row = rows[i];
            // The last row is treated apart: Return in it saves, and it goes without word
            // capitals. A row added at the end would take over both.
            const bool last = i == count - 1;
            Field f{row.wire, row.required, new AppTextController(QString(), this), nullptr};
            f.field = new AppTextField(
                {.label = row.label,
                 .controller = f.controller,
                 .capitalization = last ? AppCapitalization::none : AppCapitalization::words,
                 .autofillHints = {QString::fromLatin1(row.autofill)},
                 .autofocus = i == 0,
                 .onSubmitted = last ? std::function<void(const QString&)>([this](const QString&) { save(); })
                                     : std::function<void(const QString&)>()});
            f.field->setObjectName(QStringLiteral("requirements.address.") + QLatin1String(row.wire));
            column->addWidget(f.field);
            fields_.push_back(f);
        }
        required_ = t.numberRequirementsRequired();
        saveText_ = t.numberRequirementsSaveAddress();
        savingText_ = t.numberRequirementsSavingAddress();
        saveButton_ = button(saveText_, "filled", QStringLiteral("requirements.address.save"));
        // Return on the focused button saves, as Space does.
        saveButton_->setAutoDefault(true);
        // The ring stands at the start edge, beside the centred "Saving…".
        savingRing_ = new AuthButtonSpinner(20, saveButton_);
        savingRing_->setObjectName(QStringLiteral("requirements.address.saving"));
        savingRing_->hide();
        // The ring sits in a layout inside the button, so it is drawn over the button's face and
        // takes no room from the column.
        auto* ringLine = new QHBoxLayout(saveButton_);
        ringLine->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
        ringLine->addWidget(savingRing_, 0, Qt::AlignVCenter);
        ringLine->addStretch(1);
        connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
        column->addWidget(saveButton_);
    }

    void save() {
        // Return in the last field gets here without passing through the disabled button, so this
        // flag is what stops a second request.
        if (saving_) {
            return;
        }
        bool valid = true;
        for (const Field& f : fields_) {
            // The loop goes through all fields without stopping at the first gap, so each missing
            // one is marked at once and a field filled since the last try loses its error.
            const bool missing = f.required && f.controller->text().trimmed().isEmpty();
            f.field->setError(missing ? std::optional<QString>(required_) : std::nullopt);
            valid = valid && !missing;
        }
        if (!valid) {
            return;
        }
        Json address = Json::object();
        for (const Field& f : fields_) {
            // Optional fields left blank are sent as empty strings, not left out.
            address[f.wire] = sstr(f.controller->text().trimmed());
        }
        address["country_code"] = sstr(country_);
        setSaving(true);
        // The sheet can be closed while the request runs. The weak pointer shows that, and the
        // client and address are copied so that the request needs nothing from the sheet.
        QPointer<AddressFormSheet> self(this);
        std::shared_ptr<ApiClient> client = client_;
        tasks_.start([self, client, address](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::optional<Json> answer;
            std::exception_ptr failed;
            try {
                auto saving = client->createRegulatoryAddress(address, guard.token());
                answer = co_await saving;
            } catch (...) {
                // Kept for later, so that the one check below covers success and failure alike
                // before any member is touched.
                failed = std::current_exception();
            }
            if (!guard || !self) {
                co_return;
            }
            if (failed) {
                // The sheet stays open with its texts, and setSaving(false) lets the user try
                // again.
                showApiErrorNotification(self, failed);
                self->setSaving(false);
                co_return;
            }
            // An answer without address_id closes the sheet with an empty text, which
            // openAddressForm treats like a dismissal. The saving state is left on, as the sheet
            // is going away.
            closeAppModal(self, wire::optTextAt(*answer, "address_id").value_or(QString()));
        });
    }

private:
    struct Field {
        // Points at a string literal from the constructor's table, so it stays valid after that
        // table is gone.
        const char* wire;
        bool required;
        AppTextController* controller;
        AppTextField* field;
    };
    // The flag, the button and the ring change together here; save() relies on the flag, the user
    // on the other two.
    void setSaving(bool saving) {
        saving_ = saving;
        saveButton_->setEnabled(!saving);
        saveButton_->setText(saving ? savingText_ : saveText_);
        savingRing_->setVisible(saving);
    }

    std::shared_ptr<ApiClient> client_;
    QString country_;
    std::vector<Field> fields_;
    QPushButton* saveButton_ = nullptr;
    AuthButtonSpinner* savingRing_ = nullptr;
    QString required_, saveText_, savingText_;
    bool saving_ = false;
    // Declared last, so it is destroyed first, while the fields and texts above still exist.
    TaskScope tasks_{QStringLiteral("Address form")};
};

} // namespace

// ---- one requirement's card ---------------------------------------------------

class RequirementCard : public AppCard {
public:
    // The widgets are built once and refresh() only changes their state. A text card gets field_;
    // the others get action_ and hint_, and a document also spinner_ and file_. The pointers left
    // null are how refresh() tells the kinds apart, so a new widget must be set up here before it
    // is used there.
    RequirementCard(NumberRequirementsScreen* screen, NumberRequirement requirement)
        : AppCard(nullptr), screen_(screen), requirement_(std::move(requirement)) {
        setObjectName(QStringLiteral("requirements.card.") + requirement_.id);
        const AppLocalizations t = screen->l10n();
        auto* body = new QWidget;
        QVBoxLayout* column = plainColumn(body, DesignTokens::kSpace8);
        auto* head = new QHBoxLayout;
        head->setSpacing(DesignTokens::kSpace12);
        kind_ = new KitGlyph(kindGlyph(requirement_), DesignTokens::kIconMedium,
                             [](const AppColors& c) { return c.textSecondary; });
        hideChildrenFromAccessibility(kind_);
        head->addWidget(kind_, 0, Qt::AlignTop);
        auto* name = profileLabel(requirement_.name, profileText().titleSmall, &AppColors::textPrimary, 0);
        name->setObjectName(QStringLiteral("requirements.card.name"));
        head->addWidget(name, 1);
        status_ = new KitGlyph(icon_glyphs::checkCircle, DesignTokens::kIconMedium,
                               [](const AppColors& c) { return c.success; });
        status_->setObjectName(QStringLiteral("requirements.card.added"));
        status_->setAccessibleName(requirement_.isAddress() ? t.numberRequirementsAddressSaved()
                                                            : t.numberRequirementsCollected());
        head->addWidget(status_, 0, Qt::AlignTop);
        column->addLayout(head);
        if (!requirement_.description.isEmpty()) {
            column->addWidget(profileLabel(requirement_.description, profileText().bodySmall,
                                           &AppColors::textSecondary, 0));
        }
        if (requirement_.isText()) {
            // The editor belongs to the screen, not to the card, so typed text survives when
            // renderContent throws the cards away and builds new ones.
            AppTextController* editor = screen->editorFor(requirement_.id);
            field_ = new AppTextField({.label = requirement_.name,
                                       .controller = editor,
                                       .hint = requirement_.example.isEmpty()
                                                   ? std::nullopt
                                                   : std::optional<QString>(requirement_.example),
                                       .onChanged = [this](const QString&) { screen_->refreshForm(); },
                                       .onSubmitted = [this](const QString&) { screen_->submit(); }});
            field_->setObjectName(QStringLiteral("requirements.field.") + requirement_.id);
            field_->setAccessibleName(requirement_.name);
            column->addWidget(field_);
        } else {
            auto* line = new QHBoxLayout;
            line->setSpacing(DesignTokens::kSpace12);
            action_ = button(QString(), "outlined", QStringLiteral("requirements.card.action"));
            action_->setIcon(appIcon(requirement_.isDocument() ? icon_glyphs::plus : icon_glyphs::earth));
            // The card only forwards the click. The screen checks canEdit() again and stores the
            // result, and the card learns of it through refresh().
            connect(action_, &QPushButton::clicked, this, [this] {
                if (requirement_.isDocument()) {
                    screen_->pickAndUpload(requirement_);
                } else {
                    screen_->openAddressForm(requirement_);
                }
            });
            line->addWidget(action_);
            if (requirement_.isDocument()) {
                spinner_ = new AuthButtonSpinner(16);
                line->addWidget(spinner_);
                file_ = profileLabel(QString(), profileText().bodySmall, &AppColors::textSecondary, 2);
                file_->setObjectName(QStringLiteral("requirements.card.file"));
                line->addWidget(file_, 1);
            } else {
                line->addStretch(1);
            }
            column->addLayout(line);
            // A text card has no such line; its "required" message appears as the field's own
            // error.
            hint_ =
                profileLabel(t.numberRequirementsRequired(), profileText().bodySmall, &AppColors::error, 0);
            hint_->setObjectName(QStringLiteral("requirements.card.required"));
            column->addWidget(hint_);
        }
        setChild(body);
        // Comes last because refresh() uses the widgets created above.
        refresh();
    }

    const NumberRequirement& requirement() const { return requirement_; }

    void refresh() {
        const AppLocalizations t = screen_->l10n();
        const bool editable = screen_->canEdit();
        const QString typed = field_ ? field_->text() : QString();
        // For a text this judges what is typed at this moment; for a document or address it looks
        // only at the collected id.
        const bool collected = requirementCollected(requirement_, screen_->collected_, typed);
        const auto value = screen_->collected_.find(requirement_.id);
        const bool hasValue = value != screen_->collected_.end() && !value->second.isEmpty();
        // A text shows its tick only while what stands in it would still be
        // taken: never beside an error.
        const bool added = hasValue && (!field_ || collected);
        kind_->setColor(added ? ThemedColor([](const AppColors& c) { return c.success; })
                              : ThemedColor([](const AppColors& c) { return c.textSecondary; }));
        status_->setVisible(added);
        // Nothing is marked as missing before a submit has failed. After that each card loses its
        // mark as soon as its own answer is complete, without another submit.
        const bool highlight = screen_->attempted_ && !collected;
        AppCardParams p = params();
        p.outline = highlight ? ThemedColor([](const AppColors& c) { return c.error; }) : ThemedColor();
        p.outlineWidth = highlight ? 2 : 1;
        setParams(p);
        if (field_) {
            field_->setEnabledField(editable);
            std::optional<QString> error = requirementTextError(requirement_, typed, t);
            // requirementTextError is silent on blank text, so that an untouched field shows no
            // fault. Only after a failed submit does blank become an error here.
            if (typed.trimmed().isEmpty() && highlight) {
                error = t.numberRequirementsRequired();
            }
            field_->setError(error);
            // A text card ends here: hint_ and action_ are null for it, and the lines below use
            // them.
            return;
        }
        hint_->setVisible(highlight);
        if (requirement_.isDocument()) {
            // With no upload running the optional is empty and equals no id, so no card claims the
            // upload.
            const bool mine = screen_->uploading_ == requirement_.id;
            action_->setText(mine ? t.numberRequirementsUploading() : t.numberRequirementsUploadButton());
            action_->setIcon(mine ? QIcon() : appIcon(icon_glyphs::plus));
            spinner_->setVisible(mine);
            // One file goes up at a time: an upload disables this button on all document cards,
            // while only the card it belongs to shows the spinner.
            action_->setEnabled(editable && !screen_->uploading_);
            // Until a file has been uploaded, the line names the accepted file types instead.
            const auto name = screen_->uploadedNames_.find(requirement_.id);
            file_->setText(name != screen_->uploadedNames_.end()
                               ? t.numberRequirementsUploadedFile(name->second)
                               : t.numberRequirementsFileTypes());
        } else {
            action_->setText(hasValue ? t.numberRequirementsChangeAddress()
                                      : t.numberRequirementsAddAddress());
            action_->setEnabled(editable);
        }
    }

private:
    NumberRequirementsScreen* screen_;
    NumberRequirement requirement_;
    KitGlyph* kind_ = nullptr;
    KitGlyph* status_ = nullptr;
    AppTextField* field_ = nullptr;
    QPushButton* action_ = nullptr;
    AuthButtonSpinner* spinner_ = nullptr;
    ElidedLabel* file_ = nullptr;
    ElidedLabel* hint_ = nullptr;
};

// ---- recovery panel ------------------------------------------------------------

RegulatoryRecoveryPanel::RegulatoryRecoveryPanel(std::shared_ptr<RegulatorySubmission> submission,
                                                 Actions actions, QWidget* parent)
    : QWidget(parent), submission_(std::move(submission)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("requirements.panel"));
    plainColumn(this);
    // There is no snapshot yet, so this first pass only hides the panel. It appears once update()
    // finds a request or an error.
    render();
}

// Redraws from a snapshot and not from the live submission. While loading, the old snapshot stays,
// so the panel keeps its text with the buttons disabled instead of vanishing and coming back.
void RegulatoryRecoveryPanel::update(bool loading, bool busy) {
    loading_ = loading;
    busy_ = busy;
    if (!loading) {
        // Neither a request nor an error means there is nothing to recover, and the empty snapshot
        // hides the panel.
        if (!submission_->request() && !submission_->lastError()) {
            snapshot_.reset();
        } else {
            // The values are matched to the members by position: known, failed, retryable, result.
            // Two of the flags swapped would still compile.
            snapshot_ = Snapshot{submission_->request().has_value(), submission_->lastError() != nullptr,
                                 submission_->canRetryOriginal(), submission_->result()};
        }
    }
    render();
}

void RegulatoryRecoveryPanel::render() {
    // The content is rebuilt from nothing on each call, so a pointer to one of its buttons must
    // not be kept across an update. refreshPanel looks after the keyboard focus for the same
    // reason.
    clearLayout(layout());
    if (!snapshot_) {
        setVisible(false);
        return;
    }
    setVisible(true);
    const AppLocalizations t = localizationsOrEnglish(this);
    const Snapshot& s = *snapshot_;
    const std::optional<RegulatoryResult>& result = s.result;
    // A usable name for a variable: C++ gives final its special meaning only in class and virtual
    // function declarations.
    const bool final = result && result->isTerminal();
    auto* body = new QWidget;
    QVBoxLayout* lines = plainColumn(body, DesignTokens::kSpace8);
    lines->addWidget(
        profileLabel(t.regulatoryRecoveryTitle(), profileText().titleSmall, &AppColors::textPrimary, 0));
    // No result yet reads as pending, the same as a result that is neither terminal nor resumable.
    const QString text = final                           ? t.regulatoryRecoveryComplete()
                         : result && result->canResume() ? t.regulatoryRecoveryReady()
                                                         : t.regulatoryRecoveryPending();
    auto* status = profileLabel(text, profileText().bodyMedium, &AppColors::textPrimary, 0);
    status->setObjectName(QStringLiteral("requirements.panel.status"));
    status->setAccessibleName(text);
    lines->addWidget(status);
    announceAlert(status);
    if (s.failed) {
        auto* error =
            profileLabel(t.regulatoryRecoveryError(), profileText().bodySmall, &AppColors::error, 0);
        error->setObjectName(QStringLiteral("requirements.panel.error"));
        error->setAccessibleName(t.regulatoryRecoveryError());
        lines->addWidget(error);
        announceAlert(error);
    }
    auto* buttons = new QWidget;
    auto* row = new FlowLayout(buttons, DesignTokens::kSpace8, DesignTokens::kSpace8);
    // A request without a result counts as open, so it can still be checked.
    const bool open = !result || !final;
    const auto add = [&](bool shownWhen, const QString& label, const char* name,
                         const std::function<void()>& run) {
        if (!shownWhen) {
            return;
        }
        auto* b = button(label, "text", QStringLiteral("requirements.panel.") + QLatin1String(name));
        // A long label in a narrow window is cut (the tooltip keeps it whole); it never widens the page.
        b->setMinimumWidth(DesignTokens::kMinTapTarget);
        b->setToolTip(label);
        b->setEnabled(!loading_ && !busy_);
        // Each handler holds its own copy of the action, and an action left unset makes the click
        // do nothing.
        connect(b, &QPushButton::clicked, this, [run] {
            if (run) {
                run();
            }
        });
        row->addWidget(b);
    };
    // Which buttons appear follows from the snapshot. A known request without a result offers
    // check and cancel, and retry if the submission allows it. Reload is for the opposite case, an
    // error with no known request. Once there is a result, cancel stays only while its operation
    // is "prepared", and acknowledge needs a terminal one.
    add(!s.known, t.commonRetry(), "reload", actions_.reload);
    add(s.known && open, t.regulatoryRecoveryCheck(), "check", actions_.check);
    add(s.retryable && open, t.regulatoryRecoveryRetry(), "retry", actions_.retryOriginal);
    add(result && result->canResume(), t.regulatoryRecoveryResume(), "resume", actions_.resume);
    add(s.known && (!result || result->operation == QLatin1String("prepared")), t.regulatoryRecoveryCancel(),
        "cancel", actions_.cancel);
    add(final, t.numberOrderAcknowledge(), "acknowledge", actions_.acknowledge);
    lines->addWidget(buttons);
    layout()->addWidget(new AppCard(body));
}

// ---- the screen ------------------------------------------------------------------

NumberRequirementsScreen::NumberRequirementsScreen(QString country, QWidget* parent)
    : ScreenBase(parent), country_(std::move(country)) {
    setObjectName(QStringLiteral("screen.numberRequirements"));
}

NumberRequirementsScreen::~NumberRequirementsScreen() = default;

void NumberRequirementsScreen::setFilePickerForTesting(FilePicker picker) {
    // An empty picker brings back the real dialog, so a test can undo its replacement.
    filePicker() = picker ? std::move(picker) : FilePicker(&pickDocument);
}

// The extensions are listed in lower and upper case because a file dialog may compare patterns
// case-sensitively.
QString NumberRequirementsScreen::documentFilter(const AppLocalizations& t) {
    return t.numberRequirementsFileTypes() +
           QStringLiteral(" (*.pdf *.PDF *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG)");
}

bool NumberRequirementsScreen::canEdit() const {
    // A request or an error keeps the form closed even when nothing is running: it must first be
    // settled through the panel. Before build() there is no submission, and the answer is no.
    return !busy_ && !loadingJournal_ && submission_ && !submission_->request() && !submission_->lastError();
}

// Created at the first call for an id and kept in editors_ as a child of the screen. Later calls
// return the same controller, which is how submit() reads what a card's field holds.
AppTextController* NumberRequirementsScreen::editorFor(const QString& id) {
    auto it = editors_.find(id);
    if (it == editors_.end()) {
        it = editors_.emplace(id, new AppTextController(QString(), this)).first;
    }
    return it->second;
}

// Lays out the page, then starts the loads. panel_, content_ and submission_ must be set before
// the three calls at the end, which use them.
void NumberRequirementsScreen::build() {
    const AppLocalizations t = l10n();
    QVBoxLayout* page = plainColumn(this);
    page->addWidget(new AppPageHeader(
        {.titleText = t.numberRequirementsScreenTitle(),
         .leading = new AppBackButton({.fallbackLocation = QStringLiteral("/profile/select-number")})}));
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                               DesignTokens::kSpace24);
    auto* column = new QWidget;
    column->setMaximumWidth(kMaxColumnWidth);
    QVBoxLayout* stack = plainColumn(column, DesignTokens::kSpace16);

    ProviderContainer* c = container();
    std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
    std::shared_ptr<AuthTokens> tokens = c->read(authTokensProvider);
    const QString base = ApiClient::apiBaseUrlFrom(c->read(apiUrlSettingProvider));
    // The user id is handed over as a function, so it is read when the submission asks for it and
    // not while the page is built.
    submission_ = std::make_shared<RegulatorySubmission>(createRegulatorySubmissionStore(base), country_,
                                                         [tokens]() -> QCoro::Task<std::optional<QString>> {
                                                             auto reading = tokens->getUserId();
                                                             co_return co_await reading;
                                                         });

    // The actions share ownership of the submission, so one that is still running can finish with
    // it after the screen is gone.
    std::shared_ptr<RegulatorySubmission> submission = submission_;
    QPointer<NumberRequirementsScreen> self(this);
    RegulatoryRecoveryPanel::Actions actions;
    actions.reload = [self] {
        if (self) {
            self->loadSubmission();
        }
    };
    actions.check = [self, submission, client] {
        self->recoveryAction([submission, client]() -> QCoro::Task<void> {
            auto checking = submission->check(
                [client](RegulatoryRequest r) { return client->getRegulatorySubmission(r); });
            (void)co_await checking;
        });
    };
    // The callback receives the values from the submission and does not read the form, so a retry
    // does not depend on what the editors hold now.
    actions.retryOriginal = [self, submission, client] {
        self->recoveryAction([submission, client]() -> QCoro::Task<void> {
            auto sending = submission->retry([client](RegulatoryRequest r, Json values) {
                return client->createRequirementGroup(r, values);
            });
            (void)co_await sending;
        });
    };
    actions.resume = [self, submission, client] {
        self->recoveryAction([submission, client]() -> QCoro::Task<void> {
            auto resuming = submission->act(
                [client](RegulatoryRequest r) { return client->resumeRegulatorySubmission(r); }, false);
            (void)co_await resuming;
        });
    };
    actions.cancel = [self, submission, client] {
        self->recoveryAction([submission, client]() -> QCoro::Task<void> {
            auto cancelling = submission->act(
                [client](RegulatoryRequest r) { return client->cancelRegulatorySubmission(r); }, true);
            (void)co_await cancelling;
        });
    };
    actions.acknowledge = [self] {
        if (self) {
            self->acknowledgeSubmission();
        }
    };
    panel_ = new RegulatoryRecoveryPanel(submission_, std::move(actions));
    stack->addWidget(panel_);
    auto* contentHost = new QWidget;
    content_ = plainColumn(contentHost);
    stack->addWidget(contentHost);
    stack->addStretch(1);
    centre->addStretch(1);
    // The column's stretch of 100 against 1 on each side gives it nearly the whole width until it
    // reaches its maximum. With 1000 pixels between the margins it stops at 600 and each side
    // takes 200.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    scroll_->setWidget(outer);
    page->addWidget(scroll_, 1);

    installEscapeBack(this,
                      [this] { BackNavigation::popOrGo(this, QStringLiteral("/profile/select-number")); });
    // Neither a list nor an error exists yet, so this draws the skeleton. The two loads after it
    // are independent and may finish in either order.
    renderContent();
    loadSubmission();
    loadRequirements();
}

void NumberRequirementsScreen::loadRequirements() {
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    QPointer<NumberRequirementsScreen> self(this);
    const QString code = country_;
    tasks().start([self, client, code](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<std::vector<NumberRequirement>> list;
        std::exception_ptr failed;
        try {
            auto reading = client->getNumberRequirements(code, guard.token());
            const Json body = co_await reading;
            // Parsed inside the try, so an answer of the wrong shape ends in the same error view
            // as a failed request.
            list = NumberRequirement::listFromJson(body);
        } catch (...) {
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        if (list) {
            // An empty list is still a list: it leads to the "none needed" page and not back to
            // the skeleton.
            self->requirements_ = std::move(list);
            self->loadError_ = nullptr;
        } else if (!isSessionUnauthorized(failed)) {
            self->loadError_ = failed;
        }
        self->renderContent();
    });
}

void NumberRequirementsScreen::loadSubmission() {
    // Raised before the refresh, so the form and the panel's buttons are locked from the start.
    // Without it, text could be submitted before a saved submission is known.
    loadingJournal_ = true;
    refreshPanel();
    std::shared_ptr<RegulatorySubmission> submission = submission_;
    QPointer<NumberRequirementsScreen> self(this);
    tasks().start([self, submission](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto loading = submission->load();
            co_await loading;
        } catch (...) {
            // Kept as the submission's error; the panel shows it.
        }
        if (!guard || !self) {
            co_return;
        }
        // Must be lowered before the refresh, because the panel takes a new snapshot only when it
        // is not loading.
        self->loadingJournal_ = false;
        self->refreshPanel();
    });
}

void NumberRequirementsScreen::refreshPanel() {
    // The panel's buttons are built anew and the form's go read-only: the
    // keyboard stays on its control, or goes on from the form to the panel.
    const QWidget* focused = QApplication::focusWidget();
    // Focus outside the panel counts as the form's, wherever it is; with no focus at all there is
    // nothing to move.
    const bool fromForm = focused && focused != panel_ && !(panel_ && panel_->isAncestorOf(focused));
    // Opened before the update, while the focused button still exists; the update replaces the
    // panel's buttons.
    RebuildFocus::Pass pass(focus_);
    if (panel_) {
        panel_->update(loadingJournal_, busy_);
    }
    refreshForm();
    // Asked after both refreshes, when it is settled whether the panel shows and the form is
    // locked. While the form can still be edited the focus is left alone.
    if (fromForm && panel_ && panel_->shown() && !canEdit()) {
        if (auto* first = panel_->findChild<QPushButton*>()) {
            focus_.moveTo(first, first->objectName());
        }
    }
}

// Brings the cards and the submit button in line with the screen's state. It may be called
// whatever the page shows: without a form, cards_ is empty and submitButton_ is null.
void NumberRequirementsScreen::refreshForm() {
    for (RequirementCard* card : cards_) {
        card->refresh();
    }
    if (submitButton_) {
        const bool editable = canEdit();
        submitButton_->setEnabled(editable);
        // The text and icon make way while busy, so that the ring stands alone in the button.
        submitButton_->setText(busy_ ? QString() : l10n().numberRequirementsSubmit());
        submitButton_->setIcon(busy_ ? QIcon() : appDirectionalIcon(icon_glyphs::send, &AppColors::onAccent));
        // Found by its object name, so the name given in buildForm must stay the same as this one
        // or the ring never shows.
        if (QWidget* ring = submitButton_->findChild<QWidget*>(QStringLiteral("requirements.submit.busy"))) {
            ring->setVisible(busy_);
        }
    }
}

QWidget* NumberRequirementsScreen::countryHeader() {
    const AppLocalizations t = l10n();
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace12);
    auto* flag =
        profileLabel(flagForCountryCode(country_), profileText().titleLarge, &AppColors::textPrimary);
    // The flag only repeats the country's name beside it, so screen readers are given the name
    // alone.
    hideChildrenFromAccessibility(flag);
    flag->setAccessibleName(QString());
    line->addWidget(flag);
    auto* name =
        profileLabel(countryName(t, country_), profileText().titleMedium, &AppColors::textPrimary, 0);
    name->setObjectName(QStringLiteral("requirements.country"));
    line->addWidget(name, 1);
    return row;
}

QWidget* NumberRequirementsScreen::buildSkeleton() {
    auto* host = new QWidget;
    QVBoxLayout* column = plainColumn(host, DesignTokens::kSpace12);
    // The country is known before the list arrives, so its header stands outside the shimmer and
    // looks the same once the form is there.
    column->addWidget(countryHeader());
    auto* shapes = new QWidget;
    QVBoxLayout* lines = plainColumn(shapes, DesignTokens::kSpace12);
    lines->addWidget(new SkeletonLine(std::nullopt, 14));
    for (int i = 0; i < 2; ++i) {
        auto* card = new QWidget;
        QVBoxLayout* inner = plainColumn(card, DesignTokens::kSpace8);
        auto* head = new QHBoxLayout;
        head->addWidget(new SkeletonCircle(DesignTokens::kIconMedium));
        auto* title = new SkeletonLine(std::nullopt, 16);
        // The stretches 55 and 45 let the title line take about 55 percent of the space beside the
        // circle, at whatever width the card has.
        head->addWidget(title, 55);
        head->addStretch(45);
        inner->addLayout(head);
        auto* desc = new QHBoxLayout;
        desc->addWidget(new SkeletonLine(std::nullopt, 12), 80);
        desc->addStretch(20);
        inner->addLayout(desc);
        auto* upload = button(l10n().numberRequirementsUploadButton(), "outlined", QString());
        upload->setEnabled(false);
        auto* uploadLine = new QHBoxLayout;
        uploadLine->addWidget(upload);
        uploadLine->addStretch(1);
        inner->addLayout(uploadLine);
        lines->addWidget(new AppCard(card));
    }
    auto* shimmer = new ShimmerLoading(shapes, true);
    shimmer->setObjectName(QStringLiteral("requirements.skeleton"));
    column->addWidget(shimmer);
    return host;
}

// Replaces the content with one of four views: skeleton, load error, nothing needed, or the form.
// Answers are not lost by this, since typed texts live in editors_ and ids in collected_.
void NumberRequirementsScreen::renderContent() {
    if (!content_) {
        return;
    }
    const AppLocalizations t = l10n();
    clearLayout(content_);
    // The old cards went with the layout's content, so their pointers must be dropped before
    // refreshForm walks the list. The same goes for the submit button.
    cards_.clear();
    submitButton_ = nullptr;
    if (!requirements_ && !loadError_) {
        content_->addWidget(buildSkeleton());
    } else if (!requirements_) {
        QPointer<NumberRequirementsScreen> self(this);
        auto* error = new RecoveryErrorView(
            loadError_,
            [self] {
                if (self) {
                    // Cleared before the redraw, so that renderContent shows the skeleton again
                    // while the new request runs.
                    self->loadError_ = nullptr;
                    self->renderContent();
                    self->loadRequirements();
                }
            },
            &AppLocalizations::numberRequirementsLoadFailed);
        error->setObjectName(QStringLiteral("requirements.load_error"));
        content_->addWidget(error);
    } else if (requirements_->empty()) {
        auto* host = new QWidget;
        QVBoxLayout* column = plainColumn(host, DesignTokens::kSpace16);
        column->addWidget(countryHeader());
        auto* none = profileLabel(t.numberRequirementsNoneNeeded(countryName(t, country_)),
                                  profileText().bodyMedium, &AppColors::textPrimary, 0);
        none->setObjectName(QStringLiteral("requirements.none"));
        column->addWidget(none);
        auto* done = button(t.numberRequirementsDone(), "filled", QStringLiteral("requirements.done"));
        // With nothing to send there is no submission to make, and this button only goes back.
        connect(done, &QPushButton::clicked, this,
                [this] { BackNavigation::popOrGo(this, QStringLiteral("/profile/select-number")); });
        column->addWidget(done);
        content_->addWidget(host);
    } else {
        content_->addWidget(buildForm());
    }
    // A saved submission may have finished loading first, so the new submit button has to pick up
    // the present lock here.
    refreshForm();
}

QWidget* NumberRequirementsScreen::buildForm() {
    const AppLocalizations t = l10n();
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("requirements.form"));
    QVBoxLayout* column = plainColumn(host, DesignTokens::kSpace12);
    column->addWidget(countryHeader());
    column->addWidget(profileLabel(t.numberRequirementsReviewTime(), profileText().bodySmall,
                                   &AppColors::textSecondary, 0));
    for (const NumberRequirement& r : *requirements_) {
        auto* card = new RequirementCard(this, r);
        // Kept in the order of the list, which is also the order on the page; submit() relies on
        // it to find the topmost incomplete card.
        cards_.push_back(card);
        column->addWidget(card);
    }
    submitButton_ = button(t.numberRequirementsSubmit(), "filled", QStringLiteral("requirements.submit"));
    auto* ring = new AuthButtonSpinner(20, submitButton_);
    ring->setObjectName(QStringLiteral("requirements.submit.busy"));
    // Hidden at first; refreshForm shows it while busy_ is set.
    ring->hide();
    auto* ringLine = new QHBoxLayout(submitButton_);
    ringLine->addWidget(ring, 0, Qt::AlignCenter);
    connect(submitButton_, &QPushButton::clicked, this, [this] { submit(); });
    column->addSpacing(DesignTokens::kSpace4);
    column->addWidget(submitButton_);
    return host;
}

void NumberRequirementsScreen::pickAndUpload(const NumberRequirement& requirement) {
    // uploading_ is checked on its own because canEdit() does not include it: texts and addresses
    // stay editable while a file is being sent.
    if (!canEdit() || uploading_) {
        return;
    }
    const std::optional<QString> path = filePicker()(window());
    // A replaced picker may return an empty path instead of none; both count as no choice.
    if (!path || path->isEmpty()) {
        return;
    }
    const QString id = requirement.id;
    const QString name = QFileInfo(*path).fileName();
    // Set before the refresh, which reads it to disable the other uploads and put the spinner on
    // this card.
    uploading_ = id;
    {
        // The upload is disabled while its file is sent: the keyboard waits
        // on the page for it, also while the chooser's window is closing.
        RebuildFocus::Pass pass(focus_);
        refreshForm();
    }
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    QPointer<NumberRequirementsScreen> self(this);
    const QString file = *path;
    tasks().start([self, client, id, name, file](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<QString> documentId;
        std::exception_ptr failed;
        try {
            auto uploading = client->uploadRegulatoryDocument(file, name);
            const Json answer = co_await uploading;
            // A missing document_id becomes an empty text here, which is reported below as a
            // failed upload.
            documentId = wire::optTextAt(answer, "document_id").value_or(QString());
        } catch (...) {
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        const AppLocalizations t = self->l10n();
        if (failed) {
            showApiErrorNotification(self, failed, {.fallbackMessage = t.numberRequirementsUploadFailed()});
        } else if (documentId->isEmpty()) {
            AppNotificationOverlay::show(self, t.numberRequirementsUploadFailed(), {.isError = true});
        } else {
            // Stored only on success, so after a failed replacement the earlier document and its
            // file name stay in place. The two maps are set together, as the card takes its tick
            // from one and its file name from the other.
            self->collected_[id] = *documentId;
            self->uploadedNames_[id] = name;
        }
        // Opened before the upload buttons are enabled again, so the waiting focus can return to
        // the one it came from.
        RebuildFocus::Pass pass(self->focus_);
        self->uploading_.reset();
        self->refreshForm();
    });
}

// Asks for the address in a bottom sheet and waits for the sheet to close. The sheet creates the
// address at the service itself, and only the resulting id comes back.
void NumberRequirementsScreen::openAddressForm(const NumberRequirement& requirement) {
    if (!canEdit()) {
        return;
    }
    const QString id = requirement.id;
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    QPointer<NumberRequirementsScreen> self(this);
    const QString code = country_;
    tasks().start([self, client, id, code](TaskScope::Guard guard) -> QCoro::Task<void> {
        AppBottomSheetOptions options;
        options.title = self->l10n().numberRequirementsAddressSheetTitle();
        options.maxHeightFactor = 0.9;
        auto asking = showAppBottomSheet<QString>(self, new AddressFormSheet(client, code, self), options);
        const std::optional<QString> addressId = co_await asking;
        // No value means the sheet was dismissed, an empty one that the answer had no id. Either
        // way an address chosen earlier is kept.
        if (!guard || !self || !addressId || addressId->isEmpty()) {
            co_return;
        }
        self->collected_[id] = *addressId;
        self->refreshForm();
    });
}

// Runs in three steps: copy the typed texts, stop at the first incomplete card, and only then lock
// the form and send. Return in a text field leads here as well as the button, so the lock is
// checked first.
void NumberRequirementsScreen::submit() {
    if (!canEdit() || !requirements_) {
        return;
    }
    for (const NumberRequirement& r : *requirements_) {
        if (r.isText()) {
            // Copied before the check and even when the text is not valid; this is harmless to the
            // result, as nothing is sent until each card has passed.
            collected_[r.id] = editorFor(r.id)->text().trimmed();
        }
    }
    RequirementCard* firstMissing = nullptr;
    for (RequirementCard* card : cards_) {
        const NumberRequirement& r = card->requirement();
        // Texts are judged from the editor, the rest from the map. The loop may stop at the first
        // gap because it only picks the card to scroll to; refreshForm marks the others.
        if (!requirementCollected(r, collected_, r.isText() ? editorFor(r.id)->text() : QString())) {
            firstMissing = card;
            break;
        }
    }
    if (firstMissing || requirements_->empty()) {
        attempted_ = true;
        refreshForm();
        if (firstMissing) {
            QPointer<QWidget> card(firstMissing);
            QPointer<NumberRequirementsScreen> self(this);
            // Deferred by one turn of the event loop, so that the error lines just shown can take
            // their place in the layout before the card's position is measured. The card may be
            // rebuilt in the meantime, hence the weak pointer.
            QTimer::singleShot(0, this, [self, card] {
                if (self && card) {
                    self->scrollToCard(card);
                }
            });
        }
        return;
    }
    // Set before the refresh and before the task starts, so a second Return or click finds the
    // form locked.
    busy_ = true;
    refreshPanel();
    // Built now and passed by value, so later changes to collected_ do not reach the request.
    const Json values = requirementValues(*requirements_, collected_);
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    std::shared_ptr<RegulatorySubmission> submission = submission_;
    QPointer<NumberRequirementsScreen> self(this);
    tasks().start([self, client, submission, values](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failed;
        try {
            auto sending = submission->submit(values, [client](RegulatoryRequest r, Json v) {
                return client->createRequirementGroup(r, v);
            });
            (void)co_await sending;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        if (failed) {
            showApiErrorNotification(self, failed);
        }
        self->busy_ = false;
        // Refreshes the panel too, not just the form: what the submission holds now decides
        // whether the form opens again or the panel takes over.
        self->refreshPanel();
    });
}

void NumberRequirementsScreen::scrollToCard(QWidget* card) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int viewport = scroll_->viewport()->height();
    // Measured against the scrolled content and not the viewport, so the result does not depend on
    // how far the page is scrolled.
    const int top = card->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    const int inset = 0;
    // Leaves a tenth of the free height above the card. With a viewport of 600 and a card of 200
    // that is 40, so a card at 1000 gives a target of 960. A card taller than the viewport gets 0
    // and is aligned at its top.
    const int rest = viewport > 0 ? inset + std::max(0, viewport - card->height() - inset) / 10 : 0;
    // A card near the end may ask for more than the bar's range, and then the page simply stops at
    // the bottom.
    const int target = std::clamp(top - rest, bar->minimum(), bar->maximum());
    auto* motion = new QPropertyAnimation(bar, "value", bar);
    motion->setDuration(DesignTokens::motionDuration(this));
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setStartValue(bar->value());
    motion->setEndValue(target);
    // The animation deletes itself when it ends; being the bar's child, it also goes with the page
    // if that closes first.
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

// The common frame for the panel's check, retry, resume, cancel and acknowledge: one at a time,
// with the form and the panel locked until it ends. It shares busy_ with submit(), so neither can
// start while the other runs.
void NumberRequirementsScreen::recoveryAction(std::function<QCoro::Task<void>()> action) {
    if (busy_ || loadingJournal_) {
        return;
    }
    busy_ = true;
    refreshPanel();
    QPointer<NumberRequirementsScreen> self(this);
    tasks().start([self, action](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto running = action();
            co_await running;
        } catch (...) {
            // The submission keeps it; the panel shows its error line.
        }
        if (!guard || !self) {
            co_return;
        }
        // Reached after a failure too, since the catch swallows it; otherwise one failed action
        // would leave the page locked.
        self->busy_ = false;
        self->refreshPanel();
    });
}

void NumberRequirementsScreen::acknowledgeSubmission() {
    const std::optional<RegulatoryResult> result = submission_->result();
    // Only a terminal result can be acknowledged; without one the call does nothing.
    if (!result || !result->isTerminal()) {
        return;
    }
    // Read before the acknowledgement, so the choice below does not depend on what the submission
    // still holds afterwards.
    const bool completed = result->operation == QLatin1String("completed");
    std::shared_ptr<RegulatorySubmission> submission = submission_;
    QPointer<NumberRequirementsScreen> self(this);
    recoveryAction([self, submission, completed]() -> QCoro::Task<void> {
        auto acknowledging = submission->acknowledge();
        co_await acknowledging;
        // The screen may have closed during the wait. recoveryAction makes its own check only
        // after this function returns, which is too late for the lines below.
        if (!self) {
            co_return;
        }
        // Reached only if the acknowledgement did not throw. The list of countries is then marked
        // stale whichever way the submission ended.
        self->container()->invalidate(rentalCountriesProvider);
        // Only a completed submission leaves the page. After any other ending the user stays, and
        // the form opens again once the submission holds neither a request nor an error.
        if (completed) {
            BackNavigation::popOrGo(self, QStringLiteral("/profile/select-number"));
        }
    });
}

void registerNumberRequirementsScreen() {
    // The country in the path is handed to the screen as it stands; from there it goes into the
    // requirements request, the submission and the address form.
    bindRouteBuilder(QStringLiteral("/profile/select-number/requirements/:country"),
                     [](const RouteState& state) {
                         return new NumberRequirementsScreen(state.pathParameter(QStringLiteral("country")));
                     });
}

} // namespace velquin
