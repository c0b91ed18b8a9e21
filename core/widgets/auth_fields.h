#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace velquin {

class AppIconLabel;
class ElidedLabel;

enum class NativeTextContentType { username, password, oneTimeCode, newPassword, none };
// The keyboard's action key: next moves on to the next field, done submits.
enum class TextInputAction { next, done };

// What a content type asks of the platform's autofill and keyboard. The
// desktop has no autofill service, so the hints are kept for the field's
// record only; the keyboard becomes Qt's input-method hints.
struct AutofillSetup {
    QStringList autofillHints;
    Qt::InputMethodHints keyboard;
    bool plainEntry = false; // autocorrection and suggestions off
};
AutofillSetup autofillSetupFor(NativeTextContentType type, bool secure);

// The single-line outlined field of the signed-out forms: a floating label,
// an optional prefix icon, a reveal button for hidden text and an error text
// of up to three lines. The screen reads and sets the text through edit().
class AutofillField : public QWidget {
public:
    struct Options {
        NativeTextContentType contentType = NativeTextContentType::none;
        QString label;
        std::optional<char16_t> prefixIcon;
        bool secure = false;
        std::function<void()> onSubmitted;
        TextInputAction textInputAction = TextInputAction::done;
        // The accessibility identifier and object name ("auth.signup.email").
        QString identifier;
        std::optional<QString> errorText;
    };

    explicit AutofillField(Options options, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    bool revealed() const { return revealed_; }
    void setRevealed(bool revealed);
    void setErrorText(std::optional<QString> errorText);
    void setLabel(const QString& label);
    const AutofillSetup& setup() const { return setup_; }
    QToolButton* revealButton() const { return reveal_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void retheme();
    void place();
    bool hasError() const { return options_.errorText && !options_.errorText->isEmpty(); }
    bool labelFloats() const;
    QRectF outlineRect() const;

    Options options_;
    AutofillSetup setup_;
    QLineEdit* edit_;
    AppIconLabel* prefix_ = nullptr;
    QToolButton* reveal_ = nullptr;
    ElidedLabel* error_;
    bool revealed_ = false;
    bool focused_ = false;
};

// The e-mail and password fields of the sign-in form.
class NativeLoginFields : public QWidget {
public:
    NativeLoginFields(QString emailLabel, QString passwordLabel, std::function<void()> onSubmit,
                      QWidget* parent = nullptr);

    AutofillField* emailField() const { return email_; }
    AutofillField* passwordField() const { return password_; }
    QLineEdit* email() const;
    QLineEdit* password() const;

private:
    AutofillField* email_;
    AutofillField* password_;
};

// The progress mark that stands in for a busy button's label: a circular
// indicator with a 2-pixel stroke in textSecondary, in a square of size.
class AuthButtonSpinner : public QWidget {
public:
    explicit AuthButtonSpinner(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int angle_ = 0;
    int timer_ = 0;
};

} // namespace velquin
