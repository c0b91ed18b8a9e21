/*
 * Builds and paints the parts of a chat composer: a bare text field, a round send button and a
 * field height counted in text lines. The field is created without a parent, so whoever asks for
 * it must put it in a layout or own it.
 */
#include "core/widgets/chat_composer_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_style.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/plain_text_direction.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

namespace velquin {

QPlainTextEdit* chatComposerField(const QString& name, QObject* filter) {
    auto* field = new QPlainTextEdit;
    field->setObjectName(name);
    field->setFrameShape(QFrame::NoFrame);
    field->setTabChangesFocus(true);
    field->installEventFilter(filter);
    field->viewport()->setAutoFillBackground(false);
    followPlainTextDirection(field);
    return field;
}

void ChatSendButton::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setOpacity(isEnabled() ? 1.0 : 0.38);
    p.fillPath(shape, c.tint);
    if (isEnabled() && (underMouse() || isDown())) {
        // Laid over the tint; a press wins over hover.
        p.fillPath(shape, isDown() ? c.selectedFill : c.hoverFill);
    }
    const QRect glyph(QPoint(), iconSize());
    // In a 48 px button the centres are 23 and 9, so the 20 px glyph starts at 14 and leaves 14 on
    // both sides.
    icon().paint(&p, QRect(rect().center() - glyph.center(), iconSize()));
    p.setOpacity(1.0);
    if (hasFocus()) {
        AppStyle::paintFocusRing(&p, shape, c);
    }
}

void styleChatSendButton(QToolButton* send, const QString& name) {
    send->setObjectName(name);
    send->setIcon(appDirectionalIcon(icon_glyphs::send, &AppColors::onTint));
    send->setIconSize(QSize(20, 20));
    send->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    send->setFocusPolicy(Qt::StrongFocus);
}

void setChatComposerType(QPlainTextEdit* field, const QFont& font, int maxLines) {
    field->setFont(font);
    const int line = QFontMetrics(field->font()).lineSpacing();
    // Twelve pixels are added to the text: with 20 px lines and maxLines 5 the height runs from 32
    // to 112.
    field->setMinimumHeight(line + 12);
    field->setMaximumHeight(line * maxLines + 12);
}

} // namespace velquin
