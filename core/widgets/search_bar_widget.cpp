/*
 * Lays out a search row (magnifier, text field, filter count pill, clear and close controls) and
 * keeps no search logic. Typing leaves through the field's textChanged into the action callbacks;
 * the owner answers with setState, which renews the texts and the pill's and clear control's
 * visibility but does not write the field's text. Callbacks can run that answer, or even delete
 * the bar, before they return, so clearEverything and close watch themselves through a QPointer.
 * Language, palette, parent and show events lead back to retranslate and retheme, which can run
 * any number of times.
 */
#include "core/widgets/search_bar_widget.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/text_action.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <stdexcept>

namespace velquin {

namespace {

// The active-filter count: a fully rounded tintSoft pill.
class CountPill : public QLabel {
public:
    explicit CountPill(QWidget* parent) : QLabel(parent) {
        setAlignment(Qt::AlignCenter);
        setContentsMargins(SearchBarTokens::pillHorizontalPadding, SearchBarTokens::pillVerticalPadding,
                           SearchBarTokens::pillHorizontalPadding, SearchBarTokens::pillVerticalPadding);
        // The margins above count towards the size hint, and the fixed policy holds the pill at
        // that hint, so the row's spare width goes to the field.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::of(this).tintSoft);
        const QRectF r(rect());
        // A radius of half the height makes both ends semicircles: a pill 20 px high gets a radius
        // of 10.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The base class opens its own painter on this widget, and a widget takes one active
        // painter at a time, so this one ends first. The digits then land on top of the fill.
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

// Whatever is not conversations reads as actions, so a third enumerator would need its own case
// here.
QString searchTypeName(SearchType type) {
    return type == SearchType::conversations ? QStringLiteral("SearchType.conversations")
                                             : QStringLiteral("SearchType.actions");
}

SearchBarWidget::SearchBarWidget(SearchType type, SearchBarState state, SearchBarActions actions,
                                 std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), type_(type), state_(std::move(state)), actions_(std::move(actions)),
      onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("search.bar"));
    auto* row = new QHBoxLayout(this);
    // A horizontal box layout follows the reading direction, so the start
    // padding and the order of the controls mirror in right-to-left text.
    row->setContentsMargins(SearchBarTokens::startPadding, 0, SearchBarTokens::endPadding, 0);
    row->setSpacing(0);

    glyph_ =
        new AppIconLabel(icon_glyphs::magnify, &AppColors::textSecondary, SearchBarTokens::iconSize, this);
    row->addWidget(glyph_);
    row->addSpacing(SearchBarTokens::iconGap);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("search.field"));
    field_->setFrame(false);
    field_->setTextMargins(0, 0, 0, 0);
    field_->setContentsMargins(0, 0, 0, 0);
    // Set before textChanged is connected further down, so prefilling does not report the query
    // back to the owner as if it had been typed.
    field_->setText(state_.fullTextQuery);
    row->addWidget(field_, 1);

    pill_ = new CountPill(this);
    pill_->setObjectName(QStringLiteral("search.filterCount"));
    row->addWidget(pill_);

    // Compact: the label and its side padding; the row gives it its height.
    AppTextStyle clearStyle = AppTheme::lightTheme().text.labelSmall; // 12 px, not bold
    clearStyle.weight = QFont::Normal;
    clear_ = new TextAction(clearStyle, &AppColors::error, SearchBarTokens::clearSidePadding,
                            QAccessible::Button, this);
    clear_->setObjectName(QStringLiteral("search.clear"));
    row->addWidget(clear_);

    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("search.close"));
    close_->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
    close_->setIconSize(QSize(SearchBarTokens::iconSize, SearchBarTokens::iconSize));
    close_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    row->addWidget(close_);

    setMinimumHeight(DesignTokens::kMinTapTarget);
    // Focus given to the bar as a whole lands in the field.
    setFocusProxy(field_);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (actions_.setFullTextQuery) {
            actions_.setFullTextQuery(text);
        }
    });
    clear_->setOnTap([this] { clearEverything(); });
    connect(close_, &QToolButton::clicked, this, [this] { close(); });

    // Built before it is placed: the page's language once it joins the page.
    followLocalizationScope(this, [this] { retranslate(); });
    // These calls use the field and the pill, so they must stay behind the creation of every
    // control.
    retheme();
    refreshTrailing();
}

// An equal state costs nothing. Otherwise state_ is replaced first, because both calls below read
// it: retranslate writes the new count into the pill, refreshTrailing decides what shows.
void SearchBarWidget::setState(SearchBarState state) {
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    retranslate();
    refreshTrailing();
}

// Decides by the state, not by the field's text, so typed text brings up the clear control once
// the owner hands the query back. A query "abc" with 0 filters shows clear alone; an empty query
// with 2 filters shows both.
void SearchBarWidget::refreshTrailing() {
    pill_->setVisible(state_.activeFilterCount > 0);
    clear_->setVisible(!state_.fullTextQuery.isEmpty() || state_.activeFilterCount > 0);
}

void SearchBarWidget::clearEverything() {
    const QPointer<SearchBarWidget> self(this);
    // Emits textChanged if there was text, which calls setFullTextQuery with an empty string; an
    // already empty field makes no such call. The owner may drop the bar in that call, hence the
    // check below.
    field_->clear();
    if (!self) {
        return;
    }
    // Read before clearSearch, which may publish a reset state through setState and so overwrite
    // state_.expanded with false.
    const bool wasExpanded = state_.expanded;
    if (actions_.clearSearch) {
        actions_.clearSearch();
    }
    if (self && actions_.setExpanded) {
        // Clearing resets the expanded flag too; the bar stays open.
        actions_.setExpanded(wasExpanded);
    }
}

void SearchBarWidget::close() {
    const QPointer<SearchBarWidget> self(this);
    if (actions_.setExpanded) {
        actions_.setExpanded(false);
    }
    if (self && onClose_) {
        // The screen may remove the bar here.
        auto onClose = onClose_;
        // Runs a local copy, because deleting the bar destroys the onClose_ member while the call
        // is still under way.
        onClose();
    }
    // Checked again, since onClose may have deleted the bar and the field with it.
    if (self) {
        field_->clearFocus();
    }
}

void SearchBarWidget::mousePressEvent(QMouseEvent* event) {
    // A press anywhere outside the controls goes to the field.
    field_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void SearchBarWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is taken on the first show only; hiding and showing the bar again leaves the focus
    // where the user put it.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        field_->setFocus(Qt::OtherFocusReason);
    }
}

bool SearchBarWidget::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // Made before it had a themed parent, it takes the roles of the one it now has.
        retheme();
        MediaData::depend(this, [this] { retheme(); });
    }
    // The base class passes Show on to showEvent, so colours and fonts are already renewed when
    // that runs.
    return QWidget::event(event);
}

void SearchBarWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
        // This does not loop: retheme sets palettes on the field and the pill, never on the bar
        // itself, whose own palette change would arrive here again.
        retheme();
        break;
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
        retranslate();
        break;
    default:
        break;
    }
}

void SearchBarWidget::retranslate() {
    const AppLocalizations t = localizationsOrEnglish(this);
    const QString hint = type_ == SearchType::conversations ? t.searchBarWidgetSearchConversations()
                                                            : t.searchBarWidgetSearchActions();
    field_->setPlaceholderText(hint);
    // The hint doubles as the accessible name, so the field keeps a name once typed text replaces
    // the placeholder.
    field_->setAccessibleName(hint);
    pill_->setText(t.searchBarWidgetActiveFilterCount(state_.activeFilterCount));
    pill_->setAccessibleName(pill_->text());
    clear_->setText(t.searchBarWidgetClear());
    close_->setToolTip(t.commonClose());
    close_->setAccessibleName(t.commonClose());
}

void SearchBarWidget::retheme() {
    const AppColors& c = AppColors::of(this);
    QPalette fp = field_->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        fp.setColor(g, QPalette::Text, c.textPrimary);
        fp.setColor(g, QPalette::PlaceholderText, c.textTertiary);
        // A clear base lets the header's background show through the field.
        fp.setColor(g, QPalette::Base, Qt::transparent);
    }
    field_->setPalette(fp);
    field_->setFont(scaledFont(AppTheme::lightTheme().text.bodyLarge, textScaleOf(this)));

    QPalette pp = pill_->palette();
    pp.setColor(QPalette::WindowText, c.accentText()); // on the soft tint
    pill_->setPalette(pp);
    pill_->setFont(scaledFont(AppTheme::lightTheme().text.labelSmall, textScaleOf(this)));
}

} // namespace velquin
