#include "features/auth/signup_form_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/auth_split_layout.h"

#include <QShortcut>
#include <QVBoxLayout>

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

void mountAuthForm(QWidget* screen, QWidget* form, const AppPageHeaderParams& header,
                   std::function<void()> back) {
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AuthSplitLayout(form, header, std::move(back), screen));
}

AppPageHeaderParams localBackHeader(const QString& name, std::function<void()> back) {
    auto* backButton =
        new AppBackButton(AppBackButtonParams{.onPressed = std::move(back), .deferToTitleBar = true});
    backButton->setObjectName(name);
    AppPageHeaderParams header;
    header.leading = backButton;
    header.localBack = true;
    return header;
}

} // namespace velquin
