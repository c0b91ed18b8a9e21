#include "features/auth/signup_form_parts.h"

#include "core/constants/icon_glyphs.h"

#include <QShortcut>

namespace velquin {

void installEscapeBack(QWidget* screen, std::function<void()> back) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, screen, std::move(back));
}

AutofillField::Options oneTimeCodeOptions(const QString& label, const QString& identifier,
                                          std::function<void()> onSubmitted) {
    AutofillField::Options options;
    options.contentType = NativeTextContentType::oneTimeCode;
    options.label = label;
    options.prefixIcon = icon_glyphs::dialpad;
    options.onSubmitted = std::move(onSubmitted);
    options.textInputAction = TextInputAction::done;
    options.identifier = identifier;
    return options;
}

} // namespace velquin
