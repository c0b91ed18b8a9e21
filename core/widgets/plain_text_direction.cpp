/*
 * Sets the reading direction and the start side of a plain-text editor's paragraphs, for the text
 * already there and for what is typed next. applyPlainTextDirection does the work once;
 * DirectionFollower, a child of the editor, repeats it when the editor's layout direction changes.
 */
#include "core/widgets/plain_text_direction.h"

#include "core/theme/text_direction.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace velquin {

namespace {

class DirectionFollower final : public QObject {
public:
    explicit DirectionFollower(QPlainTextEdit* editor) : QObject(editor), editor_(editor) {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event arrives after the change, so editor_->layoutDirection() already names the new
        // side. Returning false lets the editor handle the event too.
        if (watched == editor_ && event->type() == QEvent::LayoutDirectionChange)
            applyPlainTextDirection(editor_);
        return false;
    }

private:
    QPlainTextEdit* editor_;
};

} // namespace

void applyPlainTextDirection(QPlainTextEdit* editor, bool phone) {
    const Qt::LayoutDirection direction = phone ? Qt::LeftToRight : Qt::LayoutDirectionAuto;
    QTextDocument* document = editor->document();
    QTextOption option = document->defaultTextOption();
    option.setTextDirection(direction);
    // The plain-text layout aligns by the option alone: the start side, spelt out.
    option.setAlignment(alignmentIn(Qt::AlignLeading, editor->layoutDirection()));
    document->setDefaultTextOption(option);
    QTextBlockFormat format;
    format.setLayoutDirection(direction);
    // A separate cursor, so that selecting the whole document does not disturb the user's caret or
    // selection.
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
    QTextCursor typing = editor->textCursor();
    typing.mergeBlockFormat(format);
}

// Each call adds another follower, so once per editor is enough.
void followPlainTextDirection(QPlainTextEdit* editor) {
    new DirectionFollower(editor);
    applyPlainTextDirection(editor);
}

} // namespace velquin
