/*
 * Joins the call engine to the program's window: it keeps the call layer over the page area, shows
 * call notices and opens the caller-id dialog. The constructor builds the layer and starts
 * watching the engine once the location is a signed-in one. From then on each engine state first
 * gives a new engine its window hooks, then updates the layer, then checks for a missing caller
 * id. Hooks and dialog steps run long after they are made, so they hold the engine weakly and the
 * widgets through guarded pointers. A separate listener reloads the subscriptions when the call
 * budget changes in a way that matters to them.
 */
#include "main/call_window.h"

#include "main/root_state.h"

#include "core/apm/apm_service.h"
#include "core/calling/calling_providers.h"
#include "core/calling/media_engine.h"
#include "core/calling/voip_service.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/router/router_view.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "features/billing/call_layer.h"
#include "features/billing/call_start_refusal.h"
#include "features/phone/active_call_view.h"
#include "features/phone/phone_keypad_request.h"
#include "features/phone/secondary_incoming_call_overlay.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "main/caller_id_dialogs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("CallWindow");

// What the caller-id dialog reads of the numbers: one row per number with
// whether it is refused as a prepaid caller id.
Json dialogNumbersOf(const RegisteredNumbersData& data) {
    // Starts as an array so that an account without numbers still gives {"numbers": []} and not a
    // null value.
    Json rows = Json::array();
    for (const ProfileRegisteredNumber& n : data.registeredNumbers) {
        rows.push_back(
            Json{{"phone", n.number.toStdString()}, {"prepaid_refused", n.isPrepaidCallerBlocked()}});
    }
    return Json{{"numbers", rows}};
}

// A row without the key counts as not refused.
bool refusedAsPrepaid(const Json& number) {
    return number.value("prepaid_refused", false);
}

} // namespace

// Takes the engine's present hooks by value, replaces those that need a window and hands the rest
// back unchanged. The engine stores the result, so a strong pointer to it in here would keep it
// alive for good; hence the weak one. The container is held by plain address and must outlive the
// hooks.
CallFlowHooks withWindowCallFlowHooks(CallFlowHooks base, ProviderContainer& container,
                                      std::weak_ptr<VoIPService> engine, QPointer<QWidget> context) {
    ProviderContainer* c = &container;
    base.showSecondaryBanner = [engine, context](const QString& callId) {
        // Wraps a banner action so that the engine is looked up when the button is pressed. If it
        // is gone by then, the press does nothing.
        const auto run = [engine](auto fn) {
            return [engine, fn] {
                if (auto v = engine.lock()) {
                    fn(v);
                }
            };
        };
        SecondaryIncomingCallOverlay::show(
            context, callId, run([](const std::shared_ptr<VoIPService>& v) {
                // Declining and accepting are tasks, started in the engine's own scope; quieting
                // is a plain call.
                v->tasks().start([v](TaskScope::Guard) { return v->declineSecondaryCall(); });
            }),
            run([](const std::shared_ptr<VoIPService>& v) {
                v->tasks().start([v](TaskScope::Guard) { return v->acceptSecondaryByEndingActive(); });
            }),
            run([](const std::shared_ptr<VoIPService>& v) { v->quietSecondaryCall(); }));
    };
    base.dismissSecondaryBanner = [](bool animated) {
        return SecondaryIncomingCallOverlay::dismiss(animated);
    };
    // A paid refusal has the refusal notice; a call without its microphone or
    // speaker is said over the window.
    base.reportStartRefusal = [c, context](std::exception_ptr error) {
        // The order matters: the refusal reporter is asked first, even without a window, and what
        // it handles gets no second notice. Of the rest only a device failure is shown here. A
        // std::runtime_error the reporter does not take, for instance, ends at this return.
        if (callStartRefusalReporterFor(*c).reportError(error) || !context || !isAudioDeviceFailure(error)) {
            return;
        }
        QWidget* where = context->window();
        AppNotificationOverlay::show(where, callFailureNotice(localizationsOrEnglish(where), error),
                                     {.isError = true});
    };
    // A paid refusal has the refusal notice; anything else is said over the window.
    base.reportAnswerFailure = [c, context](std::exception_ptr error) {
        // Unlike a failed start, a failed answer is shown whatever the error is, as long as the
        // reporter did not take it and the window is there.
        if (callStartRefusalReporterFor(*c).reportError(error) || !context) {
            return;
        }
        QWidget* where = context->window();
        AppNotificationOverlay::show(where, callFailureNotice(localizationsOrEnglish(where), error),
                                     {.isError = true});
    };
    base.afterNextFrame = [context](std::function<void()> fn) {
        // The timer belongs to the area, so the function is dropped if the area is destroyed
        // before it fires. Without an area it belongs to the application and still runs.
        QObject* owner = context ? static_cast<QObject*>(context.data()) : qApp;
        QTimer::singleShot(0, owner, std::move(fn));
    };
    base.startTrace = [](const QString& operation) {
        return APMService::instance().startLinkedTransaction(operation);
    };
    return base;
}

// An exception_ptr can only be examined by throwing it again. A null one must not be rethrown, so
// it is checked first and gives false, as does any other kind of error.
bool isAudioDeviceFailure(std::exception_ptr error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const AudioDeviceUnavailable&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Always gives the general failure sentence and adds the microphone's sentence only when the error
// names that device. Another device, another error or a null one leaves the general sentence
// alone.
QString callFailureNotice(const AppLocalizations& l10n, std::exception_ptr error) {
    std::optional<AudioDeviceUnavailable::Device> device;
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const AudioDeviceUnavailable& e) {
        device = e.device();
    } catch (...) {
    }
    const QString failed = l10n.workflowCallStartFailed();
    if (device == AudioDeviceUnavailable::Device::microphone) {
        return failed + QLatin1Char(' ') + l10n.recorderMicrophoneUnavailable();
    }
    return failed;
}

// True when a budget appears or goes, when its reservation changes or when it becomes stopped or
// runs again. Two budgets with reservation "r1", both running, give false even if their other
// values differ, so ordinary updates during a call cause no reload.
bool budgetChangeRefreshesPlans(const std::optional<CallBudget>& before,
                                const std::optional<CallBudget>& after) {
    if (before.has_value() != after.has_value()) {
        return true;
    }
    // Both are present or both absent here, so an absent first one means there is nothing to
    // compare, and past this line both can be read.
    if (!before) {
        return false;
    }
    return before->reservationId != after->reservationId || before->isStopped() != after->isStopped();
}

CallWindow::CallWindow(ProviderContainer& container, AppRouter& router, QWidget* area, QObject* parent)
    : QObject(parent), container_(container), router_(router), area_(area) {
    ProviderContainer* c = &container_;
    // The layer becomes a sibling of the area, under the same parent, so the area's geometry can
    // be used for it without conversion.
    layer_ = new CallOverlay(
        [c] {
            auto* view = new ActiveCallView;
            view->setContainer(c);
            return view;
        },
        area ? area->parentWidget() : nullptr);
    // This resolver is shared by all secondary call banners, not held by this object, so the
    // destructor has to take it back.
    SecondaryIncomingCallOverlay::setCallLayerResolver([] { return callLayerOverlay(); });
    // A router view returns the keyboard by its own means. For any other area the marked widget is
    // searched in the whole window, and nothing happens when it is not found.
    layer_->returnKeyboard = [where = QPointer<QWidget>(area)](const FocusMark& mark) {
        if (auto* view = qobject_cast<RouterView*>(where.data())) {
            view->returnKeyboardTo(mark);
        } else if (QWidget* back = where ? findMarked(where->window(), mark) : nullptr) {
            back->setFocus(Qt::OtherFocusReason);
        }
    };
    // A credit purchase opened from a notification during a call: the call
    // view steps aside until the bar is pressed or the call ends.
    layer_->onReturnToCall = [c] { topUpOverCallProvider.set(*c, false); };
    // Written only when it is set, so a call that ends without a purchase leaves the provider
    // untouched.
    layer_->onCallEnded = [c] {
        if (c->read(topUpOverCallProvider)) {
            topUpOverCallProvider.set(*c, false);
        }
    };
    topUpWatch_ = container_.watch(topUpOverCallProvider, this, [this](bool topUp) {
        if (layer_) {
            layer_->setTopUp(topUp);
        }
    });
    if (area) {
        area->installEventFilter(this);
    }
    // The event filter reports later moves and resizes only, so the first placement is made here.
    placeLayer();

    AppRouter* r = &router_;
    QPointer<QWidget> where(area);
    refusals_ = new CallStartRefusalHost(
        container_, [where]() -> QWidget* { return where ? where->window() : nullptr; },
        [r](const QString& location) { r->go(location); }, this);

    // From the first signed-in frame on: an incoming call finds the engine
    // ready. A signed-out start never builds it, so the sign-in screens map
    // no media stack.
    if (!RootState::isSignedOutLocation(router_.currentLocation())) {
        watchEngine();
    } else {
        // The connection stays after the sign-in, and engineWatched_ keeps later location changes
        // from starting a second watch.
        connect(&router_, &AppRouter::locationChanged, this, [this] {
            if (!engineWatched_ && !RootState::isSignedOutLocation(router_.currentLocation())) {
                watchEngine();
            }
        });
    }
}

void CallWindow::watchEngine() {
    engineWatched_ = true;
    watch_ = container_.watch(voipServiceProvider, this, [this](const VoIPState& state) {
        // Comes before the rest, so a replaced engine has its window hooks before its state is
        // acted on.
        onEngine(voipServiceProvider.notifier(container_));
        if (state.status != lastStatus_) {
            lastStatus_ = state.status;
            devLog(QStringLiteral("VelquinApp build - overlay visibility check"),
                   QStringLiteral("VelquinApp"),
                   {.payload = {
                        {QStringLiteral("voipStatus"), voipCallStatusText(state.status)},
                        {QStringLiteral("hasActiveCall"), state.status != VoIPCallStatus::disconnected}}});
        }
        if (layer_) {
            // Every status but disconnected counts as a call for the layer.
            layer_->setCallActive(state.status != VoIPCallStatus::disconnected);
            layer_->setStartTime(state.callStartTime);
            placeLayer();
        }
        // Only the change from no error to error opens the dialog. For the updates false, true,
        // true, false, true it is the second and the fifth. The new value is stored before
        // anything is done about it, so an update arriving from within that work compares with the
        // current one.
        const bool rose = state.showNoCallerIdError && !noCallerId_;
        noCallerId_ = state.showNoCallerIdError;
        if (rose && !callerIdDialogOpen_) {
            // inFront_ decides when it is set; otherwise the application's active state does.
            const bool inFront =
                inFront_ ? inFront_() : QGuiApplication::applicationState() == Qt::ApplicationActive;
            if (inFront) {
                openCallerIdDialog();
            } else {
                // In the background no dialog is opened, and the error is cleared so that it does
                // not linger in the engine's state.
                voipServiceProvider.notifier(container_)->clearNoCallerIdError();
            }
        }
    });
    // The outer optional tells whether the budget was read, the inner one whether there is any.
    // Starting from the value already read keeps the first update from looking like a new budget.
    if (const auto& budget = container_.read(callBudgetProvider); budget.value) {
        lastBudget_ = *budget.value;
    }
    budgetWatch_ = container_.listen(callBudgetProvider, this,
                                     [this](const AsyncValue<std::optional<CallBudget>>& value) {
                                         // An update without a value, such as one still loading,
                                         // is no news about the budget and leaves the last one in
                                         // place for the next comparison.
                                         if (!value.value) {
                                             return;
                                         }
                                         const std::optional<CallBudget> next = *value.value;
                                         const bool refresh = budgetChangeRefreshesPlans(lastBudget_, next);
                                         lastBudget_ = next;
                                         if (refresh) {
                                             container_.invalidate(subscriptionsProvider);
                                         }
                                     });
}

CallWindow::~CallWindow() {
    // Taken back before the layer goes, so no banner asks for a layer that is being destroyed.
    // Deleting is harmless when layer_ already reads null.
    SecondaryIncomingCallOverlay::setCallLayerResolver({});
    delete layer_.data();
}

void CallWindow::onEngine(const std::shared_ptr<VoIPService>& engine) {
    // Called with every state, but the hooks are wrapped once per engine. Without the comparison
    // each state would wrap the hooks of the one before again.
    if (!engine || hooked_.lock() == engine) {
        return;
    }
    hooked_ = engine;
    engine->setCallFlowHooks(withWindowCallFlowHooks(engine->callFlowHooks(), container_, engine, area_));
}

bool CallWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeLayer();
    }
    // The filter only observes: the area still receives its own move and resize.
    return QObject::eventFilter(watched, event);
}

void CallWindow::placeLayer() {
    if (layer_ && area_) {
        layer_->setArea(area_->geometry());
    }
}

void CallWindow::openCallerIdDialog() {
    QWidget* context = area_ ? area_->window() : nullptr;
    std::shared_ptr<VoIPService> engine = voipServiceProvider.notifier(container_);
    // With no window to ask in, the error is cleared at once and callerIdDialogOpen_ stays false.
    if (!context) {
        engine->clearNoCallerIdError();
        return;
    }
    callerIdDialogOpen_ = true;
    const AppLocalizations t = localizationsOrEnglish(context);
    // Stays empty until the numbers have been read, which keeps "not known yet" apart from a list
    // without numbers.
    std::optional<Json> numbers;
    if (const auto& loaded = container_.read(registeredNumbersProvider); loaded.value) {
        numbers = dialogNumbersOf(*loaded.value);
    }
    const CallerIdDialogText text =
        callerIdDialogText(t, container_.read(refusedCallerIdChoiceProvider), numbers, &refusedAsPrepaid,
                           [](const QString& n) { return PhoneNumberService::formatForDisplayLtr(n); });
    // The dialog goes on after this method returns, so its steps may outlive this object, the
    // window or the engine and check each before use.
    QPointer<CallWindow> self(this);
    QPointer<QWidget> where(context);
    std::weak_ptr<VoIPService> weak = engine;
    AppRouter* r = &router_;
    CallerIdDialogSteps steps;
    steps.confirm = [where](QString title, QString body, QString confirm,
                            QString cancel) -> QCoro::Task<bool> {
        // A window that has gone counts as a dialog that was not confirmed.
        if (!where) {
            co_return false;
        }
        co_return co_await showAppConfirmDialog(where, title, body, confirm, false, cancel);
    };
    // Until this step has run, callerIdDialogOpen_ keeps a further dialog from opening. The
    // engine's error is cleared even when this object no longer exists.
    steps.clearFailure = [self, weak] {
        if (self) {
            self->callerIdDialogOpen_ = false;
        }
        if (auto v = weak.lock()) {
            v->clearNoCallerIdError();
        }
    };
    steps.mounted = [self] { return !self.isNull(); };
    steps.push = [r](const QString& route) { r->go(route); };
    ProviderContainer* c = &container_;
    steps.openDialler = [c, r] { openPhoneKeypad(*c, *r); };
    devLog(QStringLiteral("No usable caller ID: showing the caller-id dialog"), kTag);
    detach(showCallerIdDialog(text, std::move(steps)), QStringLiteral("caller id dialog"));
}

} // namespace velquin
