#include "features/phone/in_call_keypad.h"

#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/reading_margins.h"
#include "core/widgets/text_action.h"
#include "features/phone/active_call_rules.h"
#include "features/phone/dial_key.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QPainter>

namespace velquin {

namespace {
constexpr int kKeyGap = 20;
constexpr int kRowGap = 12;
} // namespace

InCallKeypad::InCallKeypad(std::function<void(QChar)> onKey, std::function<void()> onHide, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inCall.keypad"));
    line_ = new QWidget(this);
    line_->setObjectName(QStringLiteral("inCall.keypad.digits"));
    line_->installEventFilter(this);
    for (const DialKeyFace& face : kDialKeys) {
        auto* key = new DialKey(face.character, QString::fromLatin1(face.letters), this);
        key->setOnKey(onKey);
        keys_ << key;
    }
    hide_ = new TextAction(AppTheme::lightTheme().text.labelLarge, &AppColors::accent, DesignTokens::kSpace12,
                           QAccessible::Button, this);
    hide_->setObjectName(QStringLiteral("inCall.keypad.hide"));
    hide_->setOnTap(std::move(onHide));
    hide_->setText(localizationsOrEnglish(this).phoneActivecallviewHide());
    // The keys stand left to right in every language, as a dial pad's do
    // (placed by hand below), and Tab follows them so.
    setProperty(kDigitsLeftToRight, true);
}

DialKey* InCallKeypad::key(QChar character) const {
    for (DialKey* k : keys_) {
        if (k->character() == character) {
            return k;
        }
    }
    return nullptr;
}

void InCallKeypad::setDigits(const QString& digits) {
    digits_ = digits;
    line_->setAccessibleName(digits);
    line_->update();
}

int InCallKeypad::digitsHeight() const {
    return static_cast<int>(40 * textScaleOf(this));
}

int InCallKeypad::heightForWidth(int width) const {
    const int d = inCallKeyDiameter(inCallKeypadWidth(width));
    return digitsHeight() + 4 * (d + kRowGap) + hide_->sizeHint().height();
}

QSize InCallKeypad::sizeHint() const {
    return {320, heightForWidth(320)};
}

void InCallKeypad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void InCallKeypad::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange) {
        hide_->setText(localizationsOrEnglish(this).phoneActivecallviewHide());
    }
}

// Built before it joins the window: the catalogue above it is read again when it shows.
void InCallKeypad::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    hide_->setText(localizationsOrEnglish(this).phoneActivecallviewHide());
}

void InCallKeypad::arrange() {
    const int pad = inCallKeypadWidth(width());
    const int d = inCallKeyDiameter(pad);
    const bool letters = inCallKeyShowsLetters(d, textScaleOf(this));
    const int gridWidth = 3 * d + 2 * kKeyGap;
    // Left to right in every language: the grid is placed by hand.
    const int left = (width() - gridWidth) / 2;
    line_->setGeometry((width() - pad) / 2, 0, pad, digitsHeight());
    int y = digitsHeight();
    for (int i = 0; i < keys_.size(); ++i) {
        DialKey* key = keys_[i];
        key->setDiameter(d);
        key->setLettersShown(letters);
        const int column = i % 3;
        if (column == 0 && i > 0) {
            y += d + kRowGap;
        }
        key->move(left + column * (d + kKeyGap), y);
    }
    y += d + kRowGap;
    const QSize hide = hide_->sizeHint();
    hide_->setGeometry((width() - hide.width()) / 2, y, hide.width(), hide.height());
}

bool InCallKeypad::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line_ && event->type() == QEvent::Paint) {
        QPainter p(line_);
        const AppThemeData* theme = AppTheme::of(this);
        const QFont font =
            scaledFont((theme ? theme->text : AppTheme::lightTheme().text).headlineSmall, textScaleOf(this));
        p.setFont(font);
        p.setPen(AppColors::of(this).textPrimary);
        // The newest digit stays in sight: a long run loses its start.
        const QString shown = QFontMetrics(font).elidedText(digits_, Qt::ElideLeft, line_->width());
        p.setLayoutDirection(Qt::LeftToRight);
        p.drawText(line_->rect(), Qt::AlignCenter, shown);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velquin
