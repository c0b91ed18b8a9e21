/*
 * Shows names and phone numbers in an eliding label, keeping a number in left-to-right order
 * whatever the layout around it. DirectionalText holds the plain text in full_, and relayout()
 * derives the shown text and the alignment from it after a change of text, kind or layout
 * direction. NameOrNumberText picks the kind by a test shared by the whole process.
 */
#include "core/widgets/phone_number_text.h"

#include "core/widgets/contact_avatar.h"

#include <QEvent>

namespace velquin {

namespace {

const QChar kLeftToRightIsolate(0x2066);
const QChar kPopDirectionalIsolate(0x2069);

// Held inside a function so that it is built on first use, whatever the order in which other
// statics start. An empty function means that no test is installed.
std::function<bool(const QString&)>& numberTest() {
    static std::function<bool(const QString&)> test;
    return test;
}

} // namespace

Qt::Alignment ltrTextAlign(const QWidget* context, TextAlign align) {
    const bool rtl = context && context->layoutDirection() == Qt::RightToLeft;
    switch (align) {
    case TextAlign::start:
        return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    case TextAlign::end:
        return (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    case TextAlign::left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlign::right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlign::center:
        return Qt::AlignHCenter;
    case TextAlign::justify:
        return Qt::AlignJustify;
    }
    // Reached only by a value outside the enum; the cases above return for all six names.
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

DirectionalText::DirectionalText(QString text, bool number, AppTextRole style, std::optional<TextAlign> align,
                                 int maxLines, QWidget* parent)
    : ElidedLabel(QString(), AppTheme::lightTheme().text.*style, &AppColors::textPrimary, parent),
      full_(std::move(text)), number_(number), align_(align) {
    // A limit of 0 or less becomes one line. The base was given an empty text because full_ is set
    // only after it is built; relayout() then fills in the real one.
    setMaxLines(std::max(1, maxLines));
    relayout();
}

void DirectionalText::setFullText(QString text) {
    if (text != full_) {
        full_ = std::move(text);
        relayout();
    }
}

void DirectionalText::setNumber(bool number) {
    number_ = number;
    relayout();
}

void DirectionalText::changeEvent(QEvent* event) {
    ElidedLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        relayout();
    }
}

void DirectionalText::relayout() {
    if (number_) {
        // Isolated: the digits keep their order and do not reorder the text around them.
        setText(full_.isEmpty() ? QString() : kLeftToRightIsolate + full_ + kPopDirectionalIsolate);
        alignment_ = ltrTextAlign(this, align_.value_or(TextAlign::start));
        setAlignment(alignment_);
        // Assistive technology gets the number without the isolates and in full, even when the
        // label cuts it short.
        setAccessibleName(full_);
    } else {
        setText(full_);
        // Leading is mirrored by Qt itself, unlike the absolute alignment of a number. align_ has
        // no effect on this branch.
        alignment_ = Qt::AlignLeading;
        setAlignment(alignment_);
    }
}

PhoneNumberText::PhoneNumberText(QString number, AppTextRole style, std::optional<TextAlign> align,
                                 int maxLines, QWidget* parent)
    : DirectionalText(std::move(number), true, style, align, maxLines, parent) {}

// The text is copied, not moved: isNumberLike(text) stands in the same argument list, and the
// order of evaluation is not fixed.
NameOrNumberText::NameOrNumberText(QString text, AppTextRole style, int maxLines, QWidget* parent)
    : DirectionalText(text, isNumberLike(text), style, std::nullopt, maxLines, parent) {}

void NameOrNumberText::setNameOrNumber(QString text) {
    // Tested before the text is moved away. setNumber() comes last and lays out again, so the
    // final layout uses the new text with its new kind.
    const bool number = isNumberLike(text);
    setFullText(std::move(text));
    setNumber(number);
}

// Labels already built keep their kind until setNameOrNumber() is called on them. An empty
// function brings back isE164Like.
void NameOrNumberText::setNumberTest(std::function<bool(const QString&)> test) {
    numberTest() = std::move(test);
}

bool NameOrNumberText::isNumberLike(const QString& text) {
    return numberTest() ? numberTest()(text) : isE164Like(text);
}

} // namespace velquin
