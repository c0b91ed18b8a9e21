#include "features/settings/settings_page.h"

#include "core/constants/icon_glyphs.h"
#include "core/router/router_view.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/shimmer.h"
#include "features/settings/settings_placeholders.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velquin {

namespace {
constexpr int kContentWidth = 600;
}

SettingsPage::SettingsPage(SettingsPageParams params, QWidget* parent) : QWidget(parent) {
    auto* title =
        new ElidedLabel(params.title, AppTheme::lightTheme().text.titleLarge, &AppColors::textPrimary);
    title->setObjectName(QStringLiteral("settingsPage.title"));
    title->setHeading(true);
    AppPageHeaderParams header;
    header.title = title;
    header.primary = false;
    header.actions = params.actions;
    header.overflowActions = params.overflowActions;
    if (params.backFallback) {
        header.leading = new AppBackButton({.fallbackLocation = params.backFallback});
    }
    header_ = new AppPageHeader(header);

    auto* column = new QWidget;
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(DesignTokens::kSpace16, params.topGap, DesignTokens::kSpace16,
                                DesignTokens::kSpace24);
    column_->setSpacing(0);
    bodyHost_ = new QVBoxLayout;
    bodyHost_->setContentsMargins(0, 0, 0, 0);
    column_->addLayout(bodyHost_);
    column_->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard stops at the controls, not at the frame that scrolls them.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* canvas = new ConstrainedContent(column, kContentWidth);
    canvas->setAutoFillBackground(false);
    scroll_->setWidget(canvas);
    if (params.refresh) {
        pull_ = new PullToRefresh(params.refresh, scroll_);
        scroll_->viewport()->installEventFilter(this);
        auto* key = new QShortcut(QKeySequence::Refresh, this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this] { pull_->trigger(); });
    }

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(header_);
    page->addWidget(scroll_, 1);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now)) {
            keyboardArrived_ = true;
        }
    });
}

SettingsPage::~SettingsPage() {
    // The children go after this: an open menu among them moves the focus
    // as it closes, and the page is no page by then.
    disconnect(focusWatch_);
}

void SettingsPage::setTitle(const QString& title) {
    if (auto* label = findChild<ElidedLabel*>(QStringLiteral("settingsPage.title"))) {
        label->setText(title);
    }
}

namespace {

// The widget of that name in body; of several (every row's menu button), the
// one standing nearest to where the keyboard stood.
QWidget* namedNearest(QWidget* body, const QString& name, const QRect& stood) {
    const QList<QWidget*> named = body->findChildren<QWidget*>(name);
    if (named.size() > 1 && !stood.isEmpty()) {
        // Measured once the new content is laid out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QWidget* chosen = nullptr;
    for (QWidget* w : named) {
        if (!chosen || (!stood.isEmpty() && distanceFrom(w, stood) < distanceFrom(chosen, stood)))
            chosen = w;
    }
    return chosen;
}

} // namespace

void SettingsPage::setBody(QWidget* body) {
    // Keyboard focus stays in the page across a rebuild: on the control of
    // the same name, else on the first control.
    QString focused;
    QRect stood;
    // Held by the page itself while the last rebuild had no control to take it.
    bool hadFocus = QApplication::focusWidget() == this;
    if (hadFocus) {
        focused = parkedFocus_;
        stood = parkedPlace_;
    }
    const bool hadControl = body_ && firstFocusableControl(body_);
    if (body_) {
        QWidget* f = QApplication::focusWidget();
        for (QWidget* w = f; w; w = w->parentWidget()) {
            if (w == body_) {
                hadFocus = true;
                stood = shownPlace(f);
                for (QWidget* named = f; named && named != body_; named = named->parentWidget()) {
                    if (!named->objectName().isEmpty()) {
                        focused = named->objectName();
                        break;
                    }
                }
                break;
            }
        }
        // The page holds the keyboard meanwhile: hiding the content would
        // pass it on as a Tab to the header's buttons.
        if (hadFocus && body && isVisible())
            setFocus(Qt::OtherFocusReason);
        // Out of the tree at once, so nothing finds the old content meanwhile.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = body;
    if (!body) {
        return;
    }
    bodyHost_->addWidget(body);
    // Shown now, not on the layout's next turn: the keyboard can reach it at once.
    body->show();
    // A page off screen (one under the top page) never pulls the keyboard to
    // itself. One that opened on a placeholder had nothing to give the
    // keyboard to: its first control takes it once there is one.
    if (!isVisible() || !(hadFocus || (!keyboardArrived_ && !hadControl))) {
        return;
    }
    QWidget* target = nullptr;
    if (auto* again = focused.isEmpty() ? nullptr : namedNearest(body, focused, stood)) {
        // The name may be a block's round the control (a chip round its
        // surface): the keyboard goes to the control inside.
        const auto stop = [](const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
        QWidget* control = stop(again) ? again : nullptr;
        for (QWidget* w : again->findChildren<QWidget*>()) {
            if (!control && stop(w))
                control = w;
        }
        if (!control)
            control = again;
        if (control->isEnabled()) {
            target = control;
        } else {
            // The same control, disabled while its change is saved: the page
            // holds the keyboard for it, not the first control, so a failed
            // save finds the keyboard where it was.
            parkedFocus_ = focused;
            parkedPlace_ = stood;
            holdKeyboardFor(this, focused);
            setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Gone with the old content: a control of the new one that took the
    // keyboard as it showed (a field that asks for it) keeps it; else the
    // control that stands where it stood.
    if (!target && hadFocus) {
        if (QWidget* now = QApplication::focusWidget(); now && body->isAncestorOf(now))
            return;
        target = nearestControl(body, stood);
    }
    if (!target) {
        target = firstFocusableControl(body);
    }
    if (target) {
        holdKeyboardFor(this, {});
        target->setFocus(Qt::OtherFocusReason);
    } else if (hadFocus) {
        // Everything is disabled for now (a save runs): the page keeps the
        // keyboard, so its keys still work, until the control comes back.
        parkedFocus_ = focused;
        parkedPlace_ = stood;
        holdKeyboardFor(this, focused);
        setFocus(Qt::OtherFocusReason);
    }
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
    // The list always scrolls for a pull: at the top edge a wheel turn upwards pulls.
    if (pull_ && watched == scroll_->viewport() && event->type() == QEvent::Wheel &&
        scroll_->verticalScrollBar()->value() == scroll_->verticalScrollBar()->minimum() &&
        pull_->pull(static_cast<QWheelEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

const AppTextTheme& settingsTextTheme(const QWidget* context) {
    return textThemeOf(context);
}

QWidget* settingsRowPlaceholder() {
    auto* leading = new QWidget;
    leading->setFixedWidth(28);
    auto* centre = new QVBoxLayout(leading);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new SkeletonCircle(DesignTokens::kIconLarge), 0, Qt::AlignCenter);
    auto* trailing = new QWidget;
    trailing->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    return new PlaceholderListRow(leading, true, trailing);
}

QWidget* settingsRowsPlaceholder(int rows, int dividerIndent) {
    QList<QWidget*> list;
    for (int i = 0; i < rows; ++i) {
        list << settingsRowPlaceholder();
    }
    return new PlaceholderGroup(list, dividerIndent);
}

AppListTile* settingsChoiceRow(const QString& title, std::optional<QString> subtitle, bool selected,
                               std::function<void()> onTap) {
    constexpr int kCheckSize = 20;
    AppListTileParams p;
    p.title = title;
    p.subtitle = std::move(subtitle);
    p.selected = selected;
    if (selected) {
        p.trailing = new KitGlyph(icon_glyphs::check, kCheckSize, &AppColors::tint);
    }
    p.onTap = std::move(onTap);
    return new AppListTile(p);
}

QPushButton* settingsHeaderIconButton(char16_t glyph, const QString& tooltip, const QString& name,
                                      std::function<void()> onPressed) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    QFont icons(icon_glyphs::ensureIconFontLoaded());
    icons.setPixelSize(DesignTokens::kSpace24);
    button->setFont(icons);
    button->setText(icon_glyphs::glyph(glyph));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    QObject::connect(button, &QPushButton::clicked, button, [onPressed] {
        if (onPressed) {
            onPressed();
        }
    });
    return button;
}

namespace {
const char* const kHeaderSpinner = "settingsHeaderSpinner";
const char* const kHeaderGlyph = "settingsHeaderGlyph";
} // namespace

void setSettingsHeaderIconBusy(QPushButton* button, bool busy) {
    if (!button || settingsHeaderIconBusy(button) == busy) {
        return;
    }
    auto* spinner =
        button->findChild<AuthButtonSpinner*>(QLatin1String(kHeaderSpinner), Qt::FindDirectChildrenOnly);
    if (!spinner) {
        spinner = new AuthButtonSpinner(DesignTokens::kSpace24, button);
        spinner->setObjectName(QLatin1String(kHeaderSpinner));
        auto* centre = new QHBoxLayout(button);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(spinner, 0, Qt::AlignCenter);
    }
    if (busy) {
        // Keep the glyph's room so the header does not shift.
        button->setMinimumSize(button->sizeHint());
        button->setProperty(kHeaderGlyph, button->text());
        button->setText(QString());
    } else {
        button->setText(button->property(kHeaderGlyph).toString());
    }
    spinner->setVisible(busy);
}

bool settingsHeaderIconBusy(const QPushButton* button) {
    const auto* spinner = button ? button->findChild<AuthButtonSpinner*>(QLatin1String(kHeaderSpinner),
                                                                         Qt::FindDirectChildrenOnly)
                                 : nullptr;
    return spinner && !spinner->isHidden();
}

QWidget* settingsColumn(QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return column;
}

QWidget* padded(QWidget* child, QMargins margins) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(child);
    return box;
}

void dropWhenUnwatched(ProviderContainer& container, const ProviderBase& provider) {
    if (container.exists(provider) && !container.elementFor(provider).hasListeners()) {
        container.invalidate(provider);
    }
}

QWidget* profileSettingsBody(const AsyncValue<BasicProfile>& profile, ProviderContainer* container,
                             std::function<QWidget*(const BasicProfile&)> sections,
                             std::function<QWidget*()> placeholder, const QString& failed) {
    return recoverableWhen<BasicProfile>(
        profile, nullptr, [sections](const BasicProfile& value, QWidget*) { return sections(value); }, {},
        [placeholder](QWidget*) { return placeholder(); },
        [container] {
            if (container) {
                container->invalidate(profileProvider);
            }
        },
        failed);
}

} // namespace velquin
