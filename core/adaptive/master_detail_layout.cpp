/*
 * Shows a master widget and a detail pane in one of three forms, and moves the same two widgets
 * between forms instead of building new ones. A resize, a new detail, a change of the master-only
 * option and a change of the surrounding metrics all end in relayout(), which picks the form with
 * formAt(), fills the pane, gives the panes their parents and places them. The size hints follow
 * form_, the form last applied, while height-for-width works out the form for the width it is
 * asked about. Because a change of parent disturbs the keyboard focus, setDetail() and relayout()
 * both park it on the layout itself and hand it back at the end.
 */
#include "core/adaptive/master_detail_layout.h"

#include "core/adaptive/fold_layouts.h"
#include "core/adaptive/media_data.h"
#include "core/adaptive/owner_placed_layout.h"
#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/tab_order.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velquin {

MasterDetailLayout::MasterDetailLayout(QWidget* master, Options options, QWidget* parent)
    : QWidget(parent), master_(master), options_(std::move(options)), detailPane_(new QWidget(this)),
      turnsScope_(PanesTakeTurnsScope::publish(this, PanesTakeTurns{false})) {
    OwnerPlacedLayout::Hooks hooks;
    // The rectangle offered is ignored: relayout() reads rect() and width() from the widget
    // itself.
    hooks.place = [this](const QRect&) { relayout(); };
    hooks.sizeHint = [this] { return contentHint(false); };
    hooks.minimumSize = [this] { return contentHint(true); };
    hooks.heightForWidth = [this](int width) { return contentHeightForWidth(width); };
    new OwnerPlacedLayout(this, std::move(hooks));
    if (master) {
        master->setParent(this);
    }
    auto* column = new QVBoxLayout(detailPane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (options_.onCloseDetail) {
        buildCloseRow();
    }
    // The placeholder becomes a child of the pane and is deleted with it; relayout() decides when
    // it is shown.
    if (options_.placeholder) {
        options_.placeholder->setParent(detailPane_);
        options_.placeholder->hide();
    }
    // An empty split stands in from the start, because relayout() uses split_ in each form without
    // a null check. Its null pages differ from the panes, so the first side-by-side pass replaces
    // it.
    split_ = new FoldSplit(nullptr, nullptr, 2, 3, this);
    split_->hide();
    relayout();
    // The list is read before the pane, whatever joined the pane since.
    setTabBlocks(this, [this] { return QList<QWidget*>{master_, detailPane_}; });
}

// Needs the pane's column to be installed already. The row starts hidden and shows only while
// there is both a detail and a close action.
void MasterDetailLayout::buildCloseRow() {
    auto* column = static_cast<QVBoxLayout*>(detailPane_->layout());
    closeRow_ = new QWidget(detailPane_);
    closeRow_->hide();
    auto* row = new QHBoxLayout(closeRow_);
    row->setContentsMargins(16, 0, 8, 0);
    row->addStretch(1);
    auto* close = new QToolButton(closeRow_);
    close->setObjectName(QStringLiteral("masterDetail.close"));
    close->setIcon(appIcon(icon_glyphs::close, &AppColors::textPrimary));
    close->setIconSize(QSize(24, 24));
    // Named in the page's language, as its tooltip says it.
    followLocalizationScope(close, [close] {
        const QString label = localizationsOrEnglish(close).commonClose();
        close->setToolTip(label);
        close->setAccessibleName(label);
    });
    // The action is looked up at the click, so setOnCloseDetail() can replace it without
    // connecting again.
    connect(close, &QToolButton::clicked, this, [this] {
        if (options_.onCloseDetail)
            options_.onCloseDetail();
    });
    row->addWidget(close);
    closeButton_ = close;
    // Always the pane's first row, above whatever detail it holds.
    column->insertWidget(0, closeRow_);
}

// The row is built once, for the first action that is not empty, and after that only shown or
// hidden. An empty action hides it, but closeButton() keeps returning the button.
void MasterDetailLayout::setOnCloseDetail(std::function<void()> onClose) {
    options_.onCloseDetail = std::move(onClose);
    if (options_.onCloseDetail && !closeRow_) {
        buildCloseRow();
    }
    if (closeRow_) {
        closeRow_->setVisible(detail_ != nullptr && options_.onCloseDetail);
    }
}

MasterDetailLayout::~MasterDetailLayout() {
    // The hooks hold this, and the layout object is deleted by the base class only after this
    // class's members are gone, so it is detached first.
    if (auto* own = dynamic_cast<OwnerPlacedLayout*>(layout())) {
        own->detach();
    }
}

// The window's size class and the master-only option come before the width: with either against
// it, even a very wide layout shows the master alone. Otherwise 640 takes turns and 641 is side by
// side.
MasterDetailLayout::Form MasterDetailLayout::formAt(int width) const {
    if (!isExpandedOrLarger(this) || options_.masterOnly) {
        return Form::masterAlone;
    }
    return width >= kSideBySideMinWidth ? Form::sideBySide : Form::takingTurns;
}

// Reads form_, so relayout() must store a new form before it calls updateGeometry(). Side by side,
// widths add up with one pixel for the hairline and the taller pane sets the height: 300 x 400
// beside 500 x 600 gives 801 x 600.
QSize MasterDetailLayout::contentHint(bool minimum) const {
    auto of = [minimum](const QWidget* w) {
        if (!w)
            return QSize(0, 0);
        const QSize s = minimum ? w->minimumSizeHint().expandedTo(w->minimumSize()) : w->sizeHint();
        // A widget without a layout may hint -1 x -1, which would make the sum too small; it
        // counts as zero.
        return s.expandedTo(QSize(0, 0));
    };
    switch (form_) {
    case Form::masterAlone:
        return of(master_);
    case Form::takingTurns:
        return detail_ ? of(detailPane_) : of(master_);
    case Form::sideBySide:
        break;
    }
    const QSize a = of(master_);
    const QSize b = of(detailPane_);
    return {a.width() + 1 + b.width(), std::max(a.height(), b.height())};
}

int MasterDetailLayout::contentHeightForWidth(int width) const {
    // Asks for the form at the width offered, not form_, since the caller may be trying a width
    // that the layout does not have yet.
    switch (formAt(width)) {
    case Form::masterAlone:
        return preferredHeightAt(master_, width);
    case Form::takingTurns:
        return detail_ ? preferredHeightAt(detailPane_, width) : preferredHeightAt(master_, width);
    case Form::sideBySide:
        break;
    }
    // Two fifths and three fifths around the hairline, as the split places them.
    const int masterW = static_cast<int>(std::lround(std::max(0, width - 1) * 2.0 / 5.0));
    return std::max(preferredHeightAt(master_, masterW),
                    preferredHeightAt(detailPane_, std::max(0, width - masterW - 1)));
}

// The old detail is hidden and deleted, so a caller must not use it again; passing the current one
// does nothing. Null brings back the placeholder or, with none given, the default one when side by
// side.
void MasterDetailLayout::setDetail(QWidget* detail) {
    if (detail == detail_) {
        return;
    }
    // The pane opened from a row gives the keyboard back to it when it
    // closes holding it (its close button, saved, deleted).
    QWidget* focused = window()->focusWidget();
    const bool heldByPane = focused && detailPane_->isAncestorOf(focused);
    // The mark is renewed only when the keyboard is in the list. A detail that replaces another
    // while the pane holds the keyboard keeps the row that opened the first one.
    if (detail && focused && master_ && master_->isAncestorOf(focused)) {
        detailOpener_ = markOf(focused);
    }
    if (heldByPane && !detail) {
        // Hidden with the keyboard, the pane would pass it on to whatever
        // follows in the window (the floating button).
        setFocus(Qt::OtherFocusReason);
    }
    if (detail_) {
        detail_->hide();
        // Deletion waits for the event loop, so a detail that closes itself from its own signal
        // handler is still alive when that handler returns.
        detail_->deleteLater();
    }
    detail_ = detail;
    if (detail) {
        detail->setParent(detailPane_);
    }
    relayout();
    if (heldByPane && !detail) {
        QWidget* back = findMarked(master_, detailOpener_);
        // The row went meanwhile (deleted): the list's first stop.
        for (QWidget* w = master_ ? master_->nextInFocusChain() : nullptr; !back && w && w != master_;
             w = w->nextInFocusChain()) {
            // The focus chain runs through the whole window, so controls outside the list are
            // passed over; the walk ends when it comes round to the master.
            if (master_->isAncestorOf(w) && takesKeyboard(w))
                back = w;
        }
        if (back)
            back->setFocus(Qt::OtherFocusReason);
    }
}

// The detail is kept while the list stands alone, only hidden with its pane, and comes back when
// the option is turned off.
void MasterDetailLayout::setMasterOnly(bool masterOnly) {
    if (options_.masterOnly == masterOnly) {
        return;
    }
    options_.masterOnly = masterOnly;
    relayout();
    updateGeometry();
}

// Null when there is neither a detail nor a given placeholder; relayout() then adds its own label,
// but only side by side.
QWidget* MasterDetailLayout::detailContent() const {
    if (detail_) {
        return detail_;
    }
    return options_.placeholder;
}

// Subscribes once, at the first change of parent or show that finds a media scope above. The
// layout may have been built before it had one, so the form is worked out again right away.
bool MasterDetailLayout::event(QEvent* e) {
    if ((e->type() == QEvent::ParentChange || e->type() == QEvent::Show) && !subscribed_ &&
        MediaScope::nearest(this)) {
        subscribed_ = true;
        MediaData::depend(this, [this] { relayout(); });
        relayout();
    }
    return QWidget::event(e);
}

bool MasterDetailLayout::panesTakeTurns(const QWidget* context) {
    // The layout's own scope sits on the layout; look from the parent of a
    // pane upwards.
    auto* scope = PanesTakeTurnsScope::nearest(context);
    // Outside any such layout there is no scope, and the answer is false.
    return scope && scope->value().value;
}

bool MasterDetailLayout::closesDetail(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* layout = qobject_cast<const MasterDetailLayout*>(w)) {
            // The nearest layout decides alone: in a nested one without a close action the answer
            // is false, even if an outer layout offers its button.
            return layout->closeButton_ && layout->options_.onCloseDetail && context != layout &&
                   layout->detailPane_->isAncestorOf(context);
        }
    }
    return false;
}

QMargins MasterDetailLayout::detailContentMargins(const QWidget* context) {
    const int side = ModalTokens::kContentInset;
    return QMargins(side, 0, side, static_cast<int>(paneBottomClearance(context)));
}

qreal MasterDetailLayout::paneBottomClearance(const QWidget* context) {
    return DesignTokens::adaptiveBottomPadding(context, true);
}

// Can run at any time and as often as needed: panes already under the right parent are not moved,
// only placed again. The order matters: the pane is filled first, then the focus is parked, the
// panes are moved, the new form is stored, and the focus goes back last.
void MasterDetailLayout::relayout() {
    auto* column = static_cast<QVBoxLayout*>(detailPane_->layout());
    // Pane contents: exactly one of detail, placeholder, default placeholder.
    QWidget* content = detailContent();
    // What is not shown is taken out of the column but not deleted, so a placeholder can return
    // when the detail closes.
    for (QWidget* w : {static_cast<QWidget*>(detail_.data()), options_.placeholder, defaultPlaceholder_}) {
        if (w && w != content) {
            column->removeWidget(w);
            w->hide();
        }
    }
    const Form target = formAt(width());
    const bool alone = target == Form::masterAlone;
    const bool sideBySide = target == Form::sideBySide;
    if (!content && sideBySide) {
        if (!defaultPlaceholder_) {
            auto* label = new QLabel(detailPane_);
            // Follows the scope, so a layout built before it was placed, or a
            // later language change, still shows the right language.
            followLocalizationScope(label, [label] {
                label->setText(localizationsOrEnglish(label).masterDetailLayoutSelectAnItemToViewDetails());
            });
            label->setObjectName(QStringLiteral("masterDetail.placeholder"));
            label->setAlignment(Qt::AlignCenter);
            label->setContentsMargins(24, 24, 24, 24);
            label->setWordWrap(true);
            const AppThemeData* theme = AppTheme::of(this);
            label->setFont((theme ? theme->text : AppTheme::lightTheme().text).bodyMedium.font());
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, AppColors::of(this).textSecondary);
            label->setPalette(pal);
            defaultPlaceholder_ = label;
        }
        // The default label is never returned by detailContent(), so the loop above has just taken
        // it out and it is added again below.
        content = defaultPlaceholder_;
    }
    if (content && column->indexOf(content) < 0) {
        column->addWidget(content, 1);
    }
    if (content) {
        content->show();
    }
    if (closeRow_) {
        closeRow_->setVisible(detail_ != nullptr && options_.onCloseDetail);
    }

    // The detail pane sits below the page header the surrounding page
    // publishes as its top inset; its own metrics carry no top inset.
    MediaData outer = MediaData::of(parentWidget() ? parentWidget() : this);
    // With a top inset of 56 the pane moves its contents down by 56 and publishes 0 to them, so a
    // detail that pads itself by the inset does not add it twice.
    detailPane_->setContentsMargins(0, static_cast<int>(outer.padding.top()), 0, 0);
    MediaData inner = outer;
    inner.padding.setTop(0);
    MediaScope::publish(detailPane_, inner);

    // A change of form gives a pane another parent, and Qt passes the
    // keyboard on from a widget it takes out of its parent: the layout holds
    // it meanwhile and gives it back to the control that had it.
    QWidget* focused = window()->focusWidget();
    // The split can stay only while it has these two pages and both still sit in it; the other
    // forms take them out, so coming back from one builds a new split.
    const bool splitRebuilt = sideBySide && (split_->start() != master_ || split_->end() != detailPane_ ||
                                             (master_ && master_->parentWidget() != split_) ||
                                             detailPane_->parentWidget() != split_);
    const bool masterMoves = sideBySide ? splitRebuilt : master_ && master_->parentWidget() != this;
    const bool paneMoves = sideBySide ? splitRebuilt : detailPane_->parentWidget() != this;
    // Focus is kept only for a pane that stays on show in the new form; a control about to be
    // hidden could not take it back.
    const bool masterShown = alone || sideBySide || detail_ == nullptr;
    const bool paneShown = sideBySide || (!alone && detail_ != nullptr);
    QPointer<QWidget> keep;
    if (focused && master_ && (focused == master_ || master_->isAncestorOf(focused)) && masterMoves &&
        masterShown)
        keep = focused;
    else if (focused && detailPane_->isAncestorOf(focused) && paneMoves && paneShown)
        keep = focused;
    if (keep)
        setFocus(Qt::OtherFocusReason);

    Form next;
    if (alone) {
        next = Form::masterAlone;
        split_->hide();
        if (master_) {
            // The parent is set before the geometry, which is relative to it, and show() comes
            // after because setParent() hides a widget.
            if (master_->parentWidget() != this)
                master_->setParent(this);
            master_->setGeometry(rect());
            master_->show();
        }
        if (detailPane_->parentWidget() != this)
            detailPane_->setParent(this);
        detailPane_->hide();
    } else if (!sideBySide) {
        next = Form::takingTurns;
        split_->hide();
        if (master_) {
            if (master_->parentWidget() != this)
                master_->setParent(this);
            master_->setGeometry(rect());
            // Kept alive but neither painted nor hit while a detail covers it.
            master_->setVisible(detail_ == nullptr);
        }
        if (detailPane_->parentWidget() != this)
            detailPane_->setParent(this);
        detailPane_->setGeometry(rect());
        detailPane_->setVisible(detail_ != nullptr);
        // Both panes fill the same rectangle here, so the detail pane has to be on top.
        detailPane_->raise();
    } else {
        next = Form::sideBySide;
        if (splitRebuilt) {
            // Move the panes out before the old split goes, so they survive it.
            if (master_)
                master_->setParent(this);
            detailPane_->setParent(this);
            delete split_;
            split_ = new FoldSplit(master_, detailPane_, 2, 3, this);
        }
        split_->setGeometry(rect());
        split_->show();
        if (master_)
            master_->show();
        detailPane_->show();
        // The call is queued because the callback may well set a detail, which would enter
        // relayout() again halfway through. The flag keeps a burst of passes, as during a resize,
        // down to one pending call.
        if (!detail_ && options_.onSideBySideWithoutDetail && !sideBySideCallQueued_) {
            sideBySideCallQueued_ = true;
            QPointer<MasterDetailLayout> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (!self)
                        return;
                    // Cleared before the callback runs, so a pass started from inside it can queue
                    // the next call. The state is checked again, since a detail or another form
                    // may have come in between.
                    self->sideBySideCallQueued_ = false;
                    if (self->form_ == Form::sideBySide && !self->detail_ &&
                        self->options_.onSideBySideWithoutDetail) {
                        self->options_.onSideBySideWithoutDetail();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    if (form_ != next) {
        form_ = next;
        updateGeometry(); // another form, other hints
    }
    turnsScope_->set(PanesTakeTurns{next == Form::takingTurns});
    // Given back only while the layout itself still holds the focus, so a control that took it
    // during the pass keeps it.
    if (keep && keep->isVisible() && keep->isEnabled() && window()->focusWidget() == this)
        keep->setFocus(Qt::OtherFocusReason);
}

} // namespace velquin
