/*
 * Runs a round button that opens a sheet of quick actions and performs the chosen one after the
 * sheet has closed. A click goes through toggle() to openSheet(), whose coroutine waits for an
 * index into the list offered at opening. items() builds that list with handlers that lead back
 * into the button or to its inputs. The coroutines run in tasks_ and test their guard after
 * waiting, before they touch a member, since the button may be gone by then. While sheet_ is set,
 * a further click or a scroll closes the sheet.
 */
#include "core/widgets/chrome/actions_fab.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

namespace velquin {

// An empty isAvailable counts as no service being on: the two create entries remain, and "Ask AI"
// inside a conversation. The closures copy the handlers, so the list may outlive the reference
// passed in.
QList<QuickAction> quickActionItems(const AppLocalizations& t, const QWidget* context,
                                    const std::function<bool(const QString&)>& isAvailable,
                                    bool inConversation, const QuickActionHandlers& h) {
    const auto on = [&](const char* service) {
        return isAvailable && isAvailable(QString::fromLatin1(service));
    };
    const AppColors& c = AppColors::of(context);
    // The AI entries share the AI-chat conversation kind's tone (violet).
    const QColor violet = appIconToneOf(AppIconTone::violet, context);
    QList<QuickAction> items;
    items.push_back({icon_glyphs::playlistPlus, t.dashboardConversationdetailscreenNewAction(),
                     [h] { h.createItem(false); }, c.textPrimary, 0});
    items.push_back({icon_glyphs::calendarPlus, t.notificationNewEventTitle(), [h] { h.createItem(true); },
                     c.textPrimary, 0});
    if (on("job_call")) {
        items.push_back({icon_glyphs::phonePlus, t.jobsHomeNewButton(), [h] { h.createJob(); },
                         appIconToneOf(AppIconTone::amber, context), 0});
    }
    // Inside a conversation the entry does not depend on a service; outside, it needs "ai_text".
    // The two never appear together.
    if (inConversation) {
        items.push_back({icon_glyphs::messageProcessing, t.dashboardConversationdetailscreenAskAi(),
                         [h] { h.askAi(); }, violet, 1});
    } else if (on("ai_text")) {
        items.push_back(
            {icon_glyphs::messageProcessing, t.actionsFabChatWithAi(), [h] { h.chatAi(); }, violet, 1});
    }
    if (on("ai_live")) {
        items.push_back(
            {icon_glyphs::headset, t.actionsEmptyGuideCallAi(), [h] { h.session(false); }, violet, 1});
    }
    if (on("recording")) {
        items.push_back({icon_glyphs::record, t.actionsFabRecording(), [h] { h.session(true); },
                         appIconToneOf(AppIconTone::rose, context), 1});
    }
    return items;
}

ActionsFab::ActionsFab(ActionsFabInputs inputs, QWidget* parent)
    : QAbstractButton(parent), inputs_(std::move(inputs)),
      tasks_(std::make_unique<TaskScope>(QStringLiteral("ActionsFab"))) {
    setObjectName(QStringLiteral("actionsFab"));
    // Built before it has its window: its name follows the language it joins.
    followLocalizationScope(this, [this] {
        const QString label = localizationsOrEnglish(this).uiActionsMenu();
        setAccessibleName(label);
        setToolTip(label);
    });
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
    connect(this, &QAbstractButton::clicked, this, &ActionsFab::toggle);
    if (inputs_.scrollArea) {
        connect(inputs_.scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (sheet_) {
                collapse();
            }
        });
    }
}

ActionsFab::~ActionsFab() {
    // The tasks go before the sheet: the coroutine waiting for the sheet's answer must not go on
    // to use the members of a button under destruction.
    tasks_->dispose();
    if (sheet_) {
        closeAppModal(sheet_);
    }
}

QuickActionsSheet* ActionsFab::sheet() const {
    // The cast holds because openSheet() is the one place that puts a widget in sheet_, and it is
    // a QuickActionsSheet.
    return static_cast<QuickActionsSheet*>(sheet_.data());
}

QList<QuickAction> ActionsFab::items() {
    // The handlers watch the button instead of holding a bare pointer, so one that outlives it
    // does nothing. They look up the input callbacks when they run, not when the list is built.
    QPointer<ActionsFab> self(this);
    QuickActionHandlers h;
    h.createItem = [self](bool event) {
        if (self) {
            self->handleCreateItem(event);
        }
    };
    h.createJob = [self] {
        if (self && self->inputs_.onCreateJob) {
            self->inputs_.onCreateJob();
        }
    };
    h.chatAi = [self] {
        if (self && self->inputs_.onChatAi) {
            self->inputs_.onChatAi();
        }
    };
    h.askAi = [self] {
        if (self && self->inputs_.onAskAi) {
            self->inputs_.onAskAi();
        }
    };
    h.session = [self](bool recorder) {
        if (self) {
            self->onSession(recorder);
        }
    };
    return quickActionItems(localizationsOrEnglish(this), this, inputs_.isAvailable,
                            inputs_.callSid.has_value(), h);
}

void ActionsFab::keyPressEvent(QKeyEvent* event) {
    // Enter opens it as Space does.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        // A held key is accepted but clicks just once; repeats would open and close the sheet in
        // turn.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ActionsFab::toggle() {
    if (sheet_ || opening_) {
        collapse();
        return;
    }
    openSheet();
}

void ActionsFab::collapse() {
    if (auto* s = sheet()) {
        // Answers the sheet with no choice. sheet_ is not cleared here: the coroutine in
        // openSheet() does that once the route has returned.
        s->pop(std::nullopt);
    }
}

void ActionsFab::fadeTo(qreal opacity) {
    if (fade_) {
        fade_->stop();
        fade_->deleteLater();
    }
    const int ms = DesignTokens::motionDuration(this, 150);
    if (ms <= 0) {
        fadeOpacity_ = opacity;
        update();
        return;
    }
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(ms);
    // Starts from the opacity now painted, so a fade turned round midway does not jump: stopped at
    // 0.4, the way back to 1 begins at 0.4.
    fade_->setStartValue(fadeOpacity_);
    fade_->setEndValue(opacity);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fadeOpacity_ = v.toReal();
        update();
    });
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void ActionsFab::openSheet() {
    if (!window() || size().isEmpty()) {
        return;
    }
    // Kept for the coroutine, because the index that comes back counts in this list, while the
    // sheet can ask for newer entries through its callback.
    const QList<QuickAction> initial = items();
    QPointer<ActionsFab> self(this);
    auto* sheet = new QuickActionsSheet(
        initial, [self] { return self ? self->items() : QList<QuickAction>(); }, this);
    sheet_ = sheet;
    fadeTo(0);
    setProperty("expanded", true);
    const bool inRail = inputs_.inRail;
    tasks_->start([this, sheet, initial, inRail](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto shown = showQuickActionsRoute(this, sheet, inRail);
        const std::optional<int> chosen = co_await shown;
        if (!guard) {
            co_return;
        }
        // Cleared before the action runs, so an action that looks at the button finds it closed.
        sheet_ = nullptr;
        setProperty("expanded", false);
        fadeTo(1);
        // No choice and an index outside the list end alike: the sheet is closed and nothing runs.
        if (!chosen || *chosen < 0 || *chosen >= initial.size()) {
            co_return;
        }
        // The entry as offered now, found by its label; it runs after the close.
        const QString label = initial[*chosen].label;
        // An entry whose service went off while the sheet was open has no match here, and nothing
        // runs.
        for (const QuickAction& live : items()) {
            if (live.label == label && live.onTap) {
                live.onTap();
                break;
            }
        }
    });
}

void ActionsFab::handleCreateItem(bool event) {
    if (!inputs_.openItemSheet) {
        return;
    }
    tasks_->start([this, event](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto sheetTask = inputs_.openItemSheet(event);
        const ItemSheetAnswer answer = co_await sheetTask;
        if (!guard) {
            co_return;
        }
        // With an item the feeds are reloaded just outside a conversation; a save without one
        // reloads them in both cases and passes on no value. An answer with neither does nothing.
        if (answer.item) {
            // Inside a conversation the conversation refreshes itself.
            if (!inputs_.callSid && inputs_.refreshFeeds) {
                inputs_.refreshFeeds();
            }
            if (inputs_.onCreated) {
                inputs_.onCreated(answer.item);
            }
        } else if (answer.saved) {
            if (inputs_.refreshFeeds) {
                inputs_.refreshFeeds();
            }
            if (inputs_.onCreated) {
                inputs_.onCreated(std::nullopt);
            }
        }
    });
}

void ActionsFab::onSession(bool recorder) {
    // Further taps are dropped until the running start has finished or failed.
    if (busy_ || !inputs_.startSession) {
        return;
    }
    busy_ = true;
    tasks_->start([this, recorder](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto start = inputs_.startSession(recorder);
            co_await start;
        } catch (...) {
            // A failed start must free the button too, or busy_ would block later ones. The
            // exception then goes on to the scope.
            if (guard) {
                busy_ = false;
            }
            throw;
        }
        if (guard) {
            busy_ = false;
        }
    });
}

void ActionsFab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the first drawing, so the glyph and the focus ring fade with the disc.
    p.setOpacity(fadeOpacity_);
    const AppColors& c = AppColors::of(this);
    QColor fill = c.tint;
    if (isDown()) {
        fill = fill.darker(110);
    } else if (underMouse()) {
        fill = fill.lighter(106);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    paintGlyph(&p, QRectF((width() - 24) / 2.0, (height() - 24) / 2.0, 24, 24), icon_glyphs::flash, c.onTint);
    if (hasFocus()) {
        p.setPen(QPen(c.textPrimary, 2));
        p.setBrush(Qt::NoBrush);
        // One pixel in, so the 2 px pen stays inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

} // namespace velquin
