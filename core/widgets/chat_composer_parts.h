#pragma once

// The pieces both chat composers (the AI chat and a text conversation)
// build alike: the text field, the send button's look and the field's
// height in lines.

#include <QFont>
#include <QString>
#include <QToolButton>

class QObject;
class QPlainTextEdit;

namespace velquin {

// Frameless, Tab leaves it, its viewport unpainted (the pill behind shows);
// its paragraphs start at the layout's start side; filter sees its events.
QPlainTextEdit* chatComposerField(const QString& name, QObject* filter);

// A round send button in the tint colour, drawn at 38 % while it cannot
// send: it fits the pill's rounded end beside the text.
class ChatSendButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The direction-aware send glyph, the tap target's size, reached by Tab.
void styleChatSendButton(QToolButton* send, const QString& name);

// The field's type, and a height from one line to maxLines.
void setChatComposerType(QPlainTextEdit* field, const QFont& font, int maxLines);

} // namespace velquin
