/*
 * Builds the widgets of a consent screen so that the owner's parameters stay the single source of
 * what is shown. A click travels up from the check box through the tile to the owner's handler,
 * and the new tick comes back down through setParams, which passes from the card to its tile. Each
 * setParams stores the parameters and then runs apply, which brings the existing child widgets
 * into line. The page itself only arranges what it is given, with the actions kept outside the
 * scrolling part.
 */
#include "features/consents/consent_page.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/push_button_hint.h"
#include "core/widgets/root_frame.h"
#include "features/onboarding/onboarding_page_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

namespace {} // namespace

// ---- ConsentCheckboxTile ---------------------------------------------------

ConsentCheckboxTile::ConsentCheckboxTile(ConsentCheckboxTileParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    const AppTextTheme& text = textThemeOf(parent);
    box_ = new QCheckBox(this);
    title_ = new ElidedLabel(QString(), text.bodyMedium, &AppColors::textPrimary, this);
    title_->setMaxLines(0);
    AppTextStyle badge = text.labelMedium;
    badge.weight = 600;
    subtitle_ = new ElidedLabel(QString(), badge, &AppColors::accent, this);

    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(DesignTokens::kSpace2);
    labels->addWidget(title_);
    labels->addWidget(subtitle_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                            DesignTokens::kSpace12);
    row->setSpacing(DesignTokens::kSpace12);
    row->addWidget(box_, 0, Qt::AlignTop);
    row->addLayout(labels, 1);
    // clicked and not toggled: clicked is not emitted by setChecked, so the calls in apply and
    // report cannot loop back into the handler.
    connect(box_, &QCheckBox::clicked, this, [this](bool checked) { report(checked); });
    apply();
}

void ConsentCheckboxTile::setParams(ConsentCheckboxTileParams params) {
    params_ = std::move(params);
    apply();
}

// Safe to run repeatedly, as it derives everything from params_. Having a handler is what enables
// the tile: the box, the label's colour and the cursor all follow from it.
void ConsentCheckboxTile::apply() {
    const bool enabled = static_cast<bool>(params_.onChanged);
    box_->setChecked(params_.ticked);
    box_->setEnabled(enabled);
    box_->setAccessibleName(params_.label);
    title_->setText(params_.label);
    title_->setColorRole(enabled ? &AppColors::textPrimary : &AppColors::textDisabled);
    subtitle_->setVisible(params_.subtitle.has_value());
    subtitle_->setText(params_.subtitle.value_or(QString()));
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Works on a copy of the handler, because the handler may call setParams, which replaces the
// stored one while it is still running.
void ConsentCheckboxTile::report(bool value) {
    // The owner decides the tick; the box shows what it was given until then.
    const auto handler = params_.onChanged;
    // Qt flips the box before it emits clicked. With ticked false, a click shows true for a
    // moment, this puts it back to false, and the handler gets true; the tick appears once the
    // owner passes ticked as true.
    box_->setChecked(params_.ticked);
    if (handler) {
        handler(value);
    }
}

void ConsentCheckboxTile::mouseReleaseEvent(QMouseEvent* event) {
    // Makes the whole row a target for the tick. Letting go outside the row cancels, and a row
    // without a handler ignores the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        params_.onChanged) {
        report(!params_.ticked);
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- ConsentStatementsCard -------------------------------------------------

ConsentStatementsCard::ConsentStatementsCard(ConsentStatementsCardParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    auto* statements = new QWidget;
    statementColumn_ = new QVBoxLayout(statements);
    statementColumn_->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16,
                                         DesignTokens::kSpace16, DesignTokens::kSpace16);
    statementColumn_->setSpacing(DesignTokens::kSpace12);
    tile_ = new ConsentCheckboxTile({}, parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AppCard::group({statements, tile_}, DesignTokens::kSpace16));
    apply();
}

void ConsentStatementsCard::setParams(ConsentStatementsCardParams params) {
    params_ = std::move(params);
    apply();
}

// Reuses labels instead of rebuilding them. Going from three statements to two deletes the last
// label and rewrites the other two; going to four adds one. After both loops the label count
// equals the statement count, which the indexing below needs.
void ConsentStatementsCard::apply() {
    const AppTextTheme& text = textThemeOf(this);
    while (statements_.size() > params_.statements.size()) {
        // Destroying the label also takes it out of the layout.
        delete statements_.takeLast();
    }
    while (statements_.size() < params_.statements.size()) {
        auto* paragraph = new ElidedLabel(QString(), text.bodyMedium, &AppColors::textPrimary);
        paragraph->setMaxLines(0);
        statementColumn_->addWidget(paragraph);
        statements_ << paragraph;
    }
    for (int i = 0; i < statements_.size(); ++i) {
        statements_[i]->setText(params_.statements[i]);
    }
    // The owner's handler goes straight to the tile, so the card never sees the click. Its tile
    // has no badge.
    tile_->setParams({params_.checkboxLabel, params_.ticked, params_.onChanged, std::nullopt});
}

// ---- BusyButton --------------------------------------------------------------

BusyButton::BusyButton(const QString& label, QWidget* parent) : QPushButton(label, parent), label_(label) {
    setProperty("variant", QStringLiteral("filled"));
    spinner_ = new AuthButtonSpinner(20, this);
    spinner_->hide();
    setMinimumHeight(48);
}

// While busy the new text is only remembered, and setBusy(false) shows it. The geometry is updated
// even so, because the size hint follows the stored label and not the visible text.
void BusyButton::setLabel(const QString& label) {
    label_ = label;
    updateGeometry();
    setAccessibleName(label);
    if (!busy_) {
        setText(label);
    }
}

void BusyButton::setBusy(bool busy) {
    busy_ = busy;
    setText(busy ? QString() : label_);
    // The visible text is empty while busy, so the name is set explicitly for screen readers.
    setAccessibleName(label_);
    spinner_->setVisible(busy);
    if (busy) {
        setEnabled(false);
    }
    placeSpinner();
}

QSize BusyButton::sizeHint() const {
    // The spinner takes the label's place without taking its room.
    return pushButtonHintFor(this, label_, !icon().isNull());
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placeSpinner();
}

// The spinner belongs to no layout, so it has to be centred again on each resize. In a button of
// 200 by 48, a spinner of 20 by 20 goes to (90, 14).
void BusyButton::placeSpinner() {
    const QSize s = spinner_->sizeHint();
    spinner_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

// ---- ConsentPage ---------------------------------------------------------------

ConsentPage::ConsentPage(ConsentPageParams params, QWidget* parent) : QWidget(parent) {
    const AppTextTheme& text = textThemeOf(parent);
    auto* column = new QWidget;
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace24, DesignTokens::kSpace16,
                                DesignTokens::kSpace24);
    content->setSpacing(DesignTokens::kSpace16);
    title_ = new ElidedLabel(params.title, text.headlineSmall, &AppColors::textPrimary);
    title_->setMaxLines(0);
    title_->setHeading(true);
    intro_ = new ElidedLabel(params.intro, text.bodyLarge, &AppColors::textSecondary);
    intro_->setMaxLines(0);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(DesignTokens::kSpace8);
    heading->addWidget(title_);
    heading->addWidget(intro_);
    content->addLayout(heading);
    for (QWidget* part : params.body) {
        content->addWidget(part);
    }
    // Keeps a short body at the top instead of spreading it over the height.
    content->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so with the horizontal bar off, long text has to
    // wrap.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new ConstrainedContent(column, 600);
    scroll_->setWidget(canvas);
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns background filling on for the widget it receives.
    // With both fills off, the page's own background shows through.
    canvas->setAutoFillBackground(false);

    bar_ = new PinnedActionBar(params.actions, this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    if (params.header) {
        page->addWidget(params.header);
    }
    // The scroll area alone takes the spare height, so the action bar keeps its size and stays in
    // view however long the body is.
    page->addWidget(scroll_, 1);
    page->addWidget(bar_);
}

void ConsentPage::setTitle(const QString& title, const QString& intro) {
    title_->setText(title);
    intro_->setText(intro);
}

} // namespace velquin
