#pragma once

// The pieces both chat composers (the AI chat and a text conversation)
// build alike: the text field, the send button's look and the field's
// height in lines.

#include <QFont>
#include <QString>

class QObject;
class QPlainTextEdit;
class QToolButton;

namespace velquin {

// Frameless, Tab leaves it, its viewport unpainted (the pill behind shows);
// filter sees its events.
QPlainTextEdit* chatComposerField(const QString& name, QObject* filter);

// The direction-aware send glyph on the tint, a square of the tap target,
// reached by Tab.
void styleChatSendButton(QToolButton* send, const QString& name);

// The field's type, and a height from one line to maxLines.
void setChatComposerType(QPlainTextEdit* field, const QFont& font, int maxLines);

} // namespace velquin
