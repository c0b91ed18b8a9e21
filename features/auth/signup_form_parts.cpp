/*
 * Supplies parts for auth screens: a key filter that turns Escape into a back action, the options
 * of a one-time code field, the layout that fills a screen with its form, and a header with a back
 * button. The functions do not call one another and keep no state between calls; the callbacks
 * given to them are moved into the objects they build.
 */
#include "features/auth/signup_form_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/auth_split_layout.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Escape that no control of the screen took on its way up goes back. A
// list's open popup is a window of its own, so its Escape closes the list
// and never reaches the screen.
class EscapeBack final : public QObject {
public:
    // The screen is the parent, so the filter is destroyed with it and installEscapeBack can drop
    // the pointer.
    EscapeBack(QWidget* screen, std::function<void()> back) : QObject(screen), back_(std::move(back)) {
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A modifier lets the key pass: Shift+Escape does not go back.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        event->accept();
        back_();
        return true;
    }

private:
    std::function<void()> back_;
};

} // namespace

void installEscapeBack(QWidget* screen, std::function<void()> back) {
    new EscapeBack(screen, std::move(back));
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
    // Qt refuses a second layout on a widget, so screen must not have one yet.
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
