/*
 * Builds two pieces that sheets share: a masked text field with an eye button that flips its echo
 * mode, and a closing row with Cancel and a confirm button. Both return a widget for the caller to
 * finish: the field still has to be placed in a layout, and the confirm button has no action until
 * the caller connects one.
 */
#include "features/inbound_agents/mcp_secret_field.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

AppTextField* secretField(const QString& label, std::optional<QString> help, const AppLocalizations& l10n,
                          std::function<void(const QString&)> onChanged,
                          std::function<void(const QString&)> onSubmitted) {
    auto* eye = new QToolButton;
    eye->setObjectName(QStringLiteral("secretField.eye"));
    eye->setAutoRaise(true);
    eye->setFixedSize(40, 40);
    AppTextFieldOptions o;
    o.label = label;
    o.supportingText = std::move(help);
    o.obscure = true;
    o.autocorrect = false;
    o.enableSuggestions = false;
    o.suffix = eye;
    o.onChanged = std::move(onChanged);
    o.onSubmitted = std::move(onSubmitted);
    auto* field = new AppTextField(o);
    // Both texts are fetched now and copied into the handler, which therefore does not need l10n
    // after this function returns.
    const QString reveal = l10n.inboundAgentOutcomeWebhookSecretReveal();
    const QString hide = l10n.inboundAgentOutcomeWebhookSecretHide();
    // The label names what a tap will do, not the present state: a masked field offers to reveal.
    auto show = [eye, reveal, hide](bool masked) {
        eye->setIcon(appIcon(masked ? icon_glyphs::eye : icon_glyphs::eyeOff, &AppColors::textSecondary));
        eye->setToolTip(masked ? reveal : hide);
        eye->setAccessibleName(masked ? reveal : hide);
    };
    // Must agree with `obscure` above, or the icon would be wrong until the first tap.
    show(true);
    // With the field as context object, the connection ends when the field is destroyed.
    QObject::connect(eye, &QToolButton::clicked, field, [field, show] {
        QLineEdit* line = field->lineEdit();
        // This is the state after the tap: a field now in Password mode gives false, so it
        // switches to Normal and the button offers to hide.
        const bool masked = line->echoMode() != QLineEdit::Password;
        line->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        show(masked);
    });
    return field;
}

QPushButton* addSheetActions(QVBoxLayout* column, QWidget* sheet, const QString& cancelText,
                             const QString& confirmText, const QString& namePrefix) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(cancelText);
    cancel->setObjectName(namePrefix + QStringLiteral(".cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* confirm = new QPushButton(confirmText);
    confirm->setObjectName(namePrefix + QStringLiteral(".confirm"));
    confirm->setProperty("variant", QStringLiteral("filled"));
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // Cancel is wired here because it needs no result; the sheet as context ends the connection
    // with it.
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { closeAppModal(sheet); });
    return confirm;
}

} // namespace velquin
