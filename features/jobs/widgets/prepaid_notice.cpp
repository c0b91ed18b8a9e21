/*
 * Builds a notice card from an icon, a text and an optional widget under the text, and draws the
 * card's box itself. The bottom margin set in the constructor and the rectangle in paintEvent
 * belong together: both leave the same 4 pixel strip below the box, so a change to one needs the
 * other.
 */
#include "features/jobs/widgets/prepaid_notice.h"

#include "core/constants/template_icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "features/settings/settings_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {
constexpr qreal kRadius = 16;
constexpr int kPadding = 12;
} // namespace

PrepaidNotice::PrepaidNotice(const QString& text, std::optional<char16_t> icon, QWidget* action,
                             std::optional<QString> identifier, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("prepaidNotice"));
    auto* row = new QHBoxLayout(this);
    // 4 below the box, inside this widget.
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding + 4);
    row->setSpacing(8);
    row->addWidget(
        new KitGlyph(icon.value_or(template_icon_glyphs::informationOutline), 20, &AppColors::textSecondary),
        0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    label_ = new ElidedLabel(text, settingsTextTheme(this).bodySmall, &AppColors::textSecondary);
    label_->setMaxLines(0);
    if (identifier)
        label_->setObjectName(*identifier);
    column->addWidget(label_);
    if (action)
        column->addWidget(action, 0, Qt::AlignLeading);
    // Joining the row, which is installed on this widget, also makes the label and the action
    // children of the card, so the card deletes the action.
    row->addLayout(column, 1);
}

void PrepaidNotice::setText(const QString& text) {
    label_->setText(text);
}

QString PrepaidNotice::text() const {
    return label_->text();
}

void PrepaidNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = AppColors::of(this);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surface);
    // Half a pixel inward keeps the 1 pixel outline whole, and the bottom edge adds the strip: in
    // a widget 60 high the lower line is centred at 55.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -4.5), kRadius, kRadius);
}

} // namespace velquin::jobs
