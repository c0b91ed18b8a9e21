#include "core/widgets/chat_composer_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QToolButton>

namespace velquin {

QPlainTextEdit* chatComposerField(const QString& name, QObject* filter) {
    auto* field = new QPlainTextEdit;
    field->setObjectName(name);
    field->setFrameShape(QFrame::NoFrame);
    field->setTabChangesFocus(true);
    field->installEventFilter(filter);
    field->viewport()->setAutoFillBackground(false);
    return field;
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
    field->setMinimumHeight(line + 12);
    field->setMaximumHeight(line * maxLines + 12);
}

} // namespace velquin
