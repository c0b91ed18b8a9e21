#include "core/widgets/phone_number_text.h"

#include "core/widgets/contact_avatar.h"

#include <QEvent>
#include <QResizeEvent>

namespace velquin {

namespace {

const QChar kLeftToRightIsolate(0x2066);
const QChar kPopDirectionalIsolate(0x2069);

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
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

DirectionalText::DirectionalText(QString text, bool number, AppTextRole style, std::optional<TextAlign> align,
                                 int maxLines, QWidget* parent)
    : RoleLabel(QString(), style, &AppColors::textPrimary, parent), full_(std::move(text)), number_(number),
      align_(align), maxLines_(std::max(1, maxLines)) {
    setWordWrap(maxLines_ > 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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

QSize DirectionalText::minimumSizeHint() const {
    return QSize(0, RoleLabel::minimumSizeHint().height());
}

QSize DirectionalText::sizeHint() const {
    if (maxLines_ > 1) {
        return RoleLabel::sizeHint();
    }
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(full_) + 1, fm.lineSpacing());
}

void DirectionalText::resizeEvent(QResizeEvent* event) {
    RoleLabel::resizeEvent(event);
    relayout();
}

void DirectionalText::changeEvent(QEvent* event) {
    RoleLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        relayout();
    }
}

void DirectionalText::relayout() {
    const QFontMetrics fm(font());
    QString shown = full_;
    if (maxLines_ == 1) {
        shown = fm.elidedText(full_, Qt::ElideRight, std::max(0, width()));
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Wrapped text keeps to its lines.
        setMaximumHeight(maxLines_ * fm.lineSpacing());
    }
    if (number_) {
        // Isolated: the digits keep their order and do not reorder the text around them.
        if (!shown.isEmpty()) {
            shown = kLeftToRightIsolate + shown + kPopDirectionalIsolate;
        }
        const TextAlign align = align_.value_or(TextAlign::start);
        setAlignment(ltrTextAlign(this, align) | Qt::AlignVCenter);
    } else {
        setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    }
    if (shown != text()) {
        setText(shown);
    }
    setToolTip(shown == full_ || full_.isEmpty() ? QString() : full_);
    setAccessibleName(full_);
}

PhoneNumberText::PhoneNumberText(QString number, AppTextRole style, std::optional<TextAlign> align, int maxLines,
                                 QWidget* parent)
    : DirectionalText(std::move(number), true, style, align, maxLines, parent) {}

NameOrNumberText::NameOrNumberText(QString text, AppTextRole style, int maxLines, QWidget* parent)
    : DirectionalText(text, isNumberLike(text), style, std::nullopt, maxLines, parent) {}

void NameOrNumberText::setNameOrNumber(QString text) {
    const bool number = isNumberLike(text);
    setFullText(std::move(text));
    setNumber(number);
}

void NameOrNumberText::setNumberTest(std::function<bool(const QString&)> test) {
    numberTest() = std::move(test);
}

bool NameOrNumberText::isNumberLike(const QString& text) {
    return numberTest() ? numberTest()(text) : isE164Like(text);
}

} // namespace velquin
