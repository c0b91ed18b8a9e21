/*
 * Lists the stored preview calls of one agent and lets the user look up or remove them. The
 * controller holds one state value, replaced as a whole through update(), whose signal makes the
 * panel rebuild its card. Loads and removals are coroutines that check, after their awaits,
 * whether they are still current before touching that state. The embedded result check feeds its
 * answer back through setResult(), which decides whether a sent record can be removed.
 */
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"

#include "core/auth/session_presence.h"
#include "core/i18n/formats.h"
#include "core/server_kit/receptionist_result_check.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

// With no selection, or a sent record whose result is missing or pending, this is false.
// runForget() relies on it: an attempted record that passes has a latestResult to dereference.
bool PreviewRecoveryState::canForget() const {
    return selection && (!selection->attempted() || (latestResult && !latestResult->pending()));
}

// A record whose attempted flag changed between two loads counts as a different one, so runLoad()
// drops the result held for it.
bool sameReference(const ReceptionistPreviewReference& a, const ReceptionistPreviewReference& b) {
    return a.sameEntry(b) && a.attempted() == b.attempted();
}

PreviewRecoveryController::PreviewRecoveryController(ReceptionistPreviewRecoveryStore* store,
                                                     UserReader readUser, QString agentId, QObject* parent)
    : QObject(parent), store_(store), readUser_(std::move(readUser)), agentId_(std::move(agentId)) {
    // present() is optional: an unknown presence is not equal to false, so only a definite
    // sign-out stops the load below.
    state_.signedOut = SessionPresence::instance().present() == false;
    connect(&SessionPresence::instance(), &SessionPresence::changed, this,
            [this](std::optional<bool> present) {
                if (present == false) {
                    signedOut();
                }
            });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) {
            resumed();
        } else {
            leftForeground();
        }
    });
    load();
}

PreviewRecoveryController::~PreviewRecoveryController() {
    ++generation_;
    *alive_ = false;
}

// The signal is delivered directly, so render() has already run when this returns. References into
// the old state must not be used after the call.
void PreviewRecoveryController::update(PreviewRecoveryState next) {
    state_ = std::move(next);
    Q_EMIT changed();
}

void PreviewRecoveryController::load(bool keepSelection) {
    if (state_.signedOut) {
        return;
    }
    const quint64 generation = ++generation_;
    PreviewRecoveryState next = state_;
    // The old entries and the failed flag stay until the answer arrives, so a visible card remains
    // during a reload with its buttons disabled.
    next.loading = true;
    update(next);
    tasks_.start([this, generation, agentId = agentId_, keepSelection](TaskScope::Guard) {
        return runLoad(generation, agentId, keepSelection);
    });
}

QCoro::Task<void> PreviewRecoveryController::runLoad(quint64 generation, QString agentId,
                                                     bool keepSelection) {
    // The controller may be destroyed during an await. The weak pointer, store and reader are
    // therefore copied into the coroutine frame, and no member is touched between the awaits.
    std::weak_ptr<bool> alive = alive_;
    ReceptionistPreviewRecoveryStore* store = store_;
    UserReader readUser = readUser_;
    bool failed = false;
    QList<ReceptionistPreviewReference> records;
    try {
        auto reading = readUser();
        const std::optional<QString> user = co_await std::move(reading);
        // A missing user takes the same path as a failed read: the list is emptied and the panel
        // offers a reload.
        if (!user || user->isEmpty()) {
            throw std::runtime_error("A signed-in account is required.");
        }
        auto listing = store->read(*user);
        records = co_await std::move(listing);
    } catch (...) {
        failed = true;
    }
    // alive must be tested first, since generation_ is a member and cannot be read once the
    // controller is gone.
    if (alive.expired() || generation != generation_) {
        co_return;
    }
    // Starts from the present state, not the one load() saw, so a selection or checkKey changed
    // during the wait is not overwritten with an old value.
    PreviewRecoveryState next = state_;
    if (failed) {
        next.failed = true;
        next.entries.clear();
        next.selection.reset();
        next.latestResult.reset();
    } else {
        QList<ReceptionistPreviewReference> entries;
        // Walks the store's list backwards. Records r1 (a1), r2 (a2), r3 (a1) read for a1 become
        // r3, r1, and r3 is the default selection.
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            if (it->agentId() == agentId) {
                entries << *it;
            }
        }
        std::optional<ReceptionistPreviewReference> selection;
        if (keepSelection && state_.selection) {
            const auto kept = std::find_if(entries.cbegin(), entries.cend(), [&](const auto& e) {
                return sameReference(e, *state_.selection);
            });
            if (kept != entries.cend()) {
                selection = *kept;
            }
        }
        if (!selection && !entries.isEmpty()) {
            selection = entries.front();
        }
        // latestResult belongs to the selected record. With r3, r1 listed and r1 selected,
        // load(true) keeps r1 and its result, while load(false) moves to r3 and drops the result.
        if (!(selection && state_.selection && sameReference(*selection, *state_.selection))) {
            next.latestResult.reset();
        }
        next.entries = entries;
        next.selection = selection;
        next.failed = false;
    }
    next.loading = false;
    update(next);
}

void PreviewRecoveryController::forget() {
    // The loading test also stops a second press from starting another removal while one is
    // running.
    if (!state_.canForget() || state_.loading || state_.signedOut) {
        return;
    }
    const quint64 generation = ++generation_;
    PreviewRecoveryState next = state_;
    next.loading = true;
    // Record and result are copied here, so choosing another entry while the removal runs does not
    // change what is removed.
    const ReceptionistPreviewReference record = *next.selection;
    const std::optional<ReceptionistCallResult> result = next.latestResult;
    update(next);
    tasks_.start([this, generation, record, result](TaskScope::Guard) {
        return runForget(generation, record, result);
    });
}

QCoro::Task<void> PreviewRecoveryController::runForget(quint64 generation,
                                                       ReceptionistPreviewReference record,
                                                       std::optional<ReceptionistCallResult> result) {
    std::weak_ptr<bool> alive = alive_;
    ReceptionistPreviewRecoveryStore* store = store_;
    bool failed = false;
    try {
        if (record.attempted()) {
            auto removing = store->forgetCompleted(record, *result);
            co_await std::move(removing);
        } else {
            auto removing = store->forgetUnsubmitted(record);
            co_await std::move(removing);
        }
    } catch (...) {
        failed = true;
    }
    if (alive.expired() || generation != generation_) {
        co_return;
    }
    // The entries and selection stay, but the result is dropped, so a sent record needs a new
    // check before it can be removed.
    if (failed) {
        PreviewRecoveryState next = state_;
        next.loading = false;
        next.failed = true;
        next.latestResult.reset();
        update(next);
        co_return;
    }
    load(false);
}

void PreviewRecoveryController::clear() {
    // Makes a running load or removal stale, so its answer cannot refill the cleared state. It
    // does not cancel the store's work.
    ++generation_;
    PreviewRecoveryState next;
    next.signedOut = state_.signedOut;
    // Keeping the counter prevents an earlier check identity from coming back after a clear.
    next.checkKey = state_.checkKey;
    next.loading = false;
    update(next);
}

void PreviewRecoveryController::select(const QString& requestId) {
    for (const ReceptionistPreviewReference& e : state_.entries) {
        if (e.requestId() == requestId) {
            PreviewRecoveryState next = state_;
            next.selection = e;
            next.latestResult.reset();
            update(next);
            // The loop must end here, because update() has replaced the list it walks. An unknown
            // id changes nothing.
            return;
        }
    }
}

// Selection and checkKey stay the same, so the render() this triggers keeps the check widget that
// is reporting, rather than destroying it during its own callback.
void PreviewRecoveryController::setResult(const ReceptionistCallResult& result) {
    PreviewRecoveryState next = state_;
    next.latestResult = result;
    update(next);
}

// A new agent clears first, so the old agent's records vanish at once; a new counter keeps the
// list up while reloading and then selects the newest record. A first call with the constructor's
// agent and 0 does nothing, as that load has already started.
void PreviewRecoveryController::setArguments(const QString& agentId, int previewRuns) {
    if (agentId != agentId_) {
        agentId_ = agentId;
        previewRuns_ = previewRuns;
        clear();
        load();
    } else if (previewRuns != previewRuns_) {
        previewRuns_ = previewRuns;
        load();
    }
}

void PreviewRecoveryController::signedOut() {
    clear();
    PreviewRecoveryState next = state_;
    next.signedOut = true;
    update(next);
}

// Request r1 goes from identity "r1#0" to "r1#1", so render() builds a new check instead of
// keeping the old one. Until that reports, a sent record cannot be removed.
void PreviewRecoveryController::leftForeground() {
    PreviewRecoveryState next = state_;
    next.latestResult.reset();
    ++next.checkKey;
    update(next);
}

// A failed list waits for the user to press reload, and a load already running is left to finish.
void PreviewRecoveryController::resumed() {
    if (!state_.signedOut && !state_.loading && !state_.failed) {
        load(true);
    }
}

ReceptionistPreviewRecoveryPanel::ReceptionistPreviewRecoveryPanel(
    ReceptionistPreviewRecoveryStore* store, PreviewRecoveryController::UserReader readUser, QString agentId,
    QWidget* parent)
    : QWidget(parent),
      controller_(new PreviewRecoveryController(store, std::move(readUser), std::move(agentId), this)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("receptionistPreviewRecovery"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(controller_, &PreviewRecoveryController::changed, this, [this] { render(); });
    // The controller's constructor emitted its first change before the connection above existed,
    // so the initial state is drawn by hand.
    render();
}

void ReceptionistPreviewRecoveryPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        render();
    }
}

void ReceptionistPreviewRecoveryPanel::render() {
    const PreviewRecoveryState& s = controller_->state();
    // During the first load there are neither entries nor a failure, so the panel stays hidden.
    const bool shows = !s.signedOut && (!s.entries.isEmpty() || s.failed);
    const QString identity =
        s.selection ? s.selection->requestId() + QLatin1Char('#') + QString::number(s.checkKey) : QString();
    // A result check keeps running while its identity holds: only the rest is rebuilt.
    ReceptionistResultCheck* keptCheck = nullptr;
    if (card_) {
        if (identity == checkIdentity_ && s.selection && s.selection->attempted()) {
            keptCheck = card_->findChild<ReceptionistResultCheck*>();
            if (keptCheck) {
                // Detached so that deleting the old card does not delete the check with it. From
                // here render() owns it until it is placed in the new card or deleted.
                keptCheck->setParent(nullptr);
            }
        }
        card_->hide();
        // Deferred because render() may be running inside a click on one of this card's own
        // buttons.
        card_->deleteLater();
    }
    checkIdentity_ = identity;
    setVisible(shows);
    if (!shows) {
        delete keptCheck;
        return;
    }
    // Without localizations or a theme to be found, the panel still draws, using the default
    // locale and the light theme.
    const AppLocalizations t = [this] {
        try {
            return AppLocalizations::of(this);
        } catch (const std::logic_error&) {
            return lookupAppLocalizations(AppLocale{});
        }
    }();
    const AppTextTheme& text = (AppTheme::of(this) ? AppTheme::of(this) : &AppTheme::lightTheme())->text;
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                          DesignTokens::kSpace16);
    v->setSpacing(DesignTokens::kSpace8);
    auto* title =
        new ElidedLabel(t.receptionistPreviewRecoveryTitle(), text.titleMedium, &AppColors::textPrimary);
    title->setHeading(true);
    v->addWidget(title);
    auto note = [&](const QString& message, const AppTextStyle& style) {
        auto* label = new ElidedLabel(message, style, &AppColors::textSecondary);
        label->setMaxLines(0);
        v->addWidget(label);
    };
    if (s.failed) {
        note(t.receptionistPreviewRecoveryUnavailable(), text.bodyMedium);
        auto* reload = new QPushButton(t.receptionistPreviewRecoveryReload());
        reload->setObjectName(QStringLiteral("receptionistPreviewRecovery.reload"));
        reload->setProperty("variant", QStringLiteral("text"));
        reload->setEnabled(!s.loading);
        connect(reload, &QPushButton::clicked, this, [this] { controller_->load(); });
        v->addWidget(reload, 0, Qt::AlignLeading);
    } else if (s.selection) {
        auto* choice = new AppDropdownField(QString());
        choice->setObjectName(QStringLiteral("receptionistPreviewRecovery.choice"));
        // The heading above stands for its label; a screen reader hears it on
        // the picker and on its open list.
        choice->comboBox()->setAccessibleName(t.receptionistPreviewRecoveryTitle());
        choice->comboBox()->view()->setAccessibleName(t.receptionistPreviewRecoveryTitle());
        std::vector<AppDropdownEntry> entries;
        for (const ReceptionistPreviewReference& e : s.entries) {
            entries.push_back({e.requestId(), t.receptionistPreviewRecoveryRequest(formatDateTime(
                                                  this, QDateTime::fromMSecsSinceEpoch(e.createdAtMs())))});
        }
        choice->setEntries(entries, s.selection->requestId());
        // select() rebuilds the card and retires this dropdown, so the call is queued until the
        // dropdown's handler has returned.
        choice->setOnChanged([this](const QString& id) {
            QMetaObject::invokeMethod(
                this, [this, id] { controller_->select(id); }, Qt::QueuedConnection);
        });
        v->addWidget(choice);
        if (!s.selection->attempted()) {
            note(t.receptionistPreviewRecoveryUnsubmitted(), text.bodySmall);
        } else if (keptCheck) {
            v->addWidget(keptCheck);
            keptCheck = nullptr;
        } else {
            // The check's callback can be called independently of the controller's lifetime, so it
            // goes through a QPointer.
            QPointer<PreviewRecoveryController> c(controller_);
            ReceptionistResultCheckParams params{s.selection->target(), s.selection->agentId(),
                                                 [c](const ReceptionistCallResult& result) {
                                                     if (c) {
                                                         c->setResult(result);
                                                     }
                                                 }};
            v->addWidget(new ReceptionistResultCheck(params));
        }
        if (s.canForget()) {
            auto* forget = new QPushButton(t.receptionistPreviewRecoveryForget());
            forget->setObjectName(QStringLiteral("receptionistPreviewRecovery.forget"));
            forget->setProperty("variant", QStringLiteral("text"));
            forget->setEnabled(!s.loading);
            connect(forget, &QPushButton::clicked, this, [this] { controller_->forget(); });
            v->addWidget(forget, 0, Qt::AlignLeading);
            note(t.receptionistPreviewRecoveryForgetNote(), text.bodySmall);
        }
    }
    // Still set only when the check was not placed again, as after a failed removal, where the
    // selection holds but the failure view is shown. After reuse it is null and this does nothing.
    delete keptCheck;
    card_ = AppCard::group({inner}, 0);
    layout_->addWidget(card_);
}

} // namespace velquin
