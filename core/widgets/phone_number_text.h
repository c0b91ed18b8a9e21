#pragma once

#include "core/widgets/elided_label.h"

#include <functional>
#include <optional>

namespace velquin {

// A text alignment as the layout names it: start and end follow the reading
// direction, the others are fixed.
enum class TextAlign { start, end, left, right, center, justify };

// The alignment for text laid out left to right inside the context's reading
// direction: start is left in left-to-right and right in right-to-left, end
// the opposite; the others unchanged. The result is absolute (it is never
// mirrored again by Qt).
Qt::Alignment ltrTextAlign(const QWidget* context, TextAlign align = TextAlign::start);

// A style of the text theme, as a member pointer (&AppTextTheme::bodyMedium).
using AppTextRole = AppTextStyle AppTextTheme::*;

// Text in a style of the text theme that ends in "…" when it does not fit
// (one line, or up to maxLines). A phone number is isolated left to right and
// aligned by ltrTextAlign; other text flows in the surrounding direction.
class DirectionalText : public ElidedLabel {
public:
    DirectionalText(QString text, bool number, AppTextRole style, std::optional<TextAlign> align,
                    int maxLines, QWidget* parent);

    void setFullText(QString text);
    const QString& fullText() const { return full_; }
    bool isNumber() const { return number_; }
    // The horizontal alignment in use (absolute for a number).
    Qt::Alignment textAlignment() const { return alignment_; }

protected:
    void changeEvent(QEvent* event) override;
    void setNumber(bool number);

private:
    void relayout();

    QString full_;
    bool number_;
    std::optional<TextAlign> align_;
    Qt::Alignment alignment_ = Qt::AlignLeading;
};

// A phone number that keeps its left-to-right order inside right-to-left text.
class PhoneNumberText : public DirectionalText {
public:
    PhoneNumberText(QString number, AppTextRole style = &AppTextTheme::bodyMedium,
                    std::optional<TextAlign> align = std::nullopt, int maxLines = 1,
                    QWidget* parent = nullptr);
};

// A name, or a phone number shown as PhoneNumberText when the text is number-like.
class NameOrNumberText : public DirectionalText {
public:
    NameOrNumberText(QString text, AppTextRole style = &AppTextTheme::bodyMedium, int maxLines = 1,
                     QWidget* parent = nullptr);
    void setNameOrNumber(QString text);

    // The phone-number rules' test of a number-like text, installed by the
    // layer that owns them; until then the E.164-like test stands in.
    static void setNumberTest(std::function<bool(const QString&)> test);
    static bool isNumberLike(const QString& text);
};

} // namespace velquin
