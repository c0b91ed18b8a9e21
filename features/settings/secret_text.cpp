#include "features/settings/secret_text.h"

#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/role_label.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace velquin {

void copySecretToClipboard(const QString& text, QClipboard* clipboard) {
    QClipboard* target = clipboard ? clipboard : QGuiApplication::clipboard();
    if (!target) {
        return;
    }
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(kPasswordManagerHintFormat), QByteArrayLiteral("secret"));
    target->setMimeData(data);
}

namespace {

// Monospace in the size the text scale gives: each scale change sets the
// role's font anew, and the family goes back to monospace after it. A key
// has no break opportunity, and monospace keeps its 32 characters narrow.
class SecretLabel : public RoleLabel {
public:
    SecretLabel(const QString& text, StyleOf style = &AppTextTheme::bodyLarge,
                AppColorRole role = &AppColors::textPrimary)
        : RoleLabel(text, style, role) {
        keepMonospace();
    }

protected:
    void changeEvent(QEvent* event) override {
        RoleLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            keepMonospace();
        }
    }

private:
    void keepMonospace() {
        if (font().styleHint() == QFont::Monospace) {
            return;
        }
        QFont mono = font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        setFont(mono);
    }
};

} // namespace

// A role label: it starts where the layout's texts start; the isolate keeps
// a key's prefix or a wire name reading left to right.
QLabel* monospaceLabel(const QString& text, RoleLabel::StyleOf style, AppColorRole role) {
    auto* label = new SecretLabel(PhoneNumberService::ltrIsolate(text), style, role);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* secretBlock(const QString& text, QWidget* parent) {
    auto* label = new SecretLabel(text);
    label->setObjectName(QStringLiteral("secretBlock.text"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppCardParams box;
    box.radius = SecretBlockTokens::kRadius;
    box.padding = {SecretBlockTokens::kPadding, SecretBlockTokens::kPadding, SecretBlockTokens::kPadding,
                   SecretBlockTokens::kPadding};
    box.color = [](const AppColors& c) { return c.surfaceSunken; };
    box.outlineWidth = 0;
    auto* card = new AppCard(label, box, parent);
    card->setObjectName(QStringLiteral("secretBlock"));
    return card;
}

DigitCodeValidator::DigitCodeValidator(int maxDigits, QObject* parent)
    : QValidator(parent), maxDigits_(maxDigits) {}

QValidator::State DigitCodeValidator::validate(QString& input, int& position) const {
    QString digits;
    int removedBefore = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        } else if (i < position) {
            ++removedBefore;
        }
    }
    // One more digit typed into a full field is refused; a longer paste keeps its first digits.
    if (digits.size() > maxDigits_ && input.size() == last_.size() + 1) {
        return Invalid;
    }
    digits.truncate(maxDigits_);
    input = digits;
    position = std::clamp(position - removedBefore, 0, static_cast<int>(digits.size()));
    last_ = digits;
    return Acceptable;
}

} // namespace velquin
