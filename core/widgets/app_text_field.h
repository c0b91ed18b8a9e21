#pragma once

// The system's ready-made text field: the outline decoration, the password
// eye, the clear button and left-to-right phone entry. Its text lives in a
// controller, which a screen may own so that a rebuilt field shows what was
// typed; a field updates its editor from the controller only when the text
// differs, so focus, cursor and selection survive every other update.

#include "core/widgets/app_input_decoration.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QValidator;

namespace velquin {

class AppTextController : public QObject {
    Q_OBJECT
public:
    explicit AppTextController(QString text = QString(), QObject* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    void clear() { setText(QString()); }

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    QString text_;
};

enum class AppKeyboardType { text, multiline, number, phone, email, url };
enum class AppCapitalization { none, sentences, words, characters };

struct AppTextFieldOptions {
    QString label;
    // None: the field owns one.
    AppTextController* controller = nullptr;
    std::optional<QString> hint;
    std::optional<QString> supportingText;
    std::optional<QString> error;
    std::optional<AppKeyboardType> keyboardType;
    AppCapitalization capitalization = AppCapitalization::none;
    // Platform autofill names ("password", "email", "oneTimeCode", ...).
    QStringList autofillHints;
    bool obscure = false;
    bool clearable = false;
    bool enabled = true;
    bool readOnly = false;
    bool autofocus = false;
    int maxLines = 1;
    std::optional<int> minLines;
    // Input beyond it is refused; what is there stays. A longer text given
    // through the controller is cut, in the controller too. 0: no limit.
    int maxLength = 0;
    // Filters input as it is typed (the field does not own it).
    QValidator* validator = nullptr;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    // Replaces the kit's own suffix buttons.
    QAbstractButton* suffix = nullptr;
    // Stands after the kit's own suffix button, inside the field's box (a
    // "Done" that ends the entry); the field owns it.
    QAbstractButton* trailingAction = nullptr;
    // Shown before the text (a search glyph); the field owns it.
    QWidget* prefix = nullptr;
    bool autocorrect = true;
    bool enableSuggestions = true;
};

class AppTextField : public QWidget {
    Q_OBJECT
public:
    explicit AppTextField(AppTextFieldOptions options, QWidget* parent = nullptr);
    ~AppTextField() override;

    // Error and supporting text change without touching the editor.
    void setError(std::optional<QString> error);
    void setSupportingText(std::optional<QString> text);
    // The label and the editor's accessible name (a change of language).
    void setLabel(const QString& label);
    // The hint shown under the floating label while the field has focus.
    void setHint(std::optional<QString> hint);
    // Follows another controller (none: its own).
    void setController(AppTextController* controller);
    void setEnabledField(bool enabled);

    AppTextController* controller() const { return controller_; }
    QString text() const;
    // The single-line editor, or null for a multi-line field.
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* plainTextEdit() const { return plain_; }
    QWidget* editor() const;
    AppInputDecorator* decorator() const { return decorator_; }
    bool textHidden() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditor();
    void fitPlainHeight();
    // The lines the editor's text takes at its width.
    int plainLineCount() const;
    void bind(AppTextController* controller);
    void fromController(const QString& text);
    void fromEditor();
    void refreshSuffix();
    void applyDirection();
    void applyPlainDirection();
    void keepUnscrolledAcross();
    void showHint(bool show);
    QString editorText() const;

    AppTextFieldOptions options_;
    AppTextController* controller_ = nullptr;
    AppTextController* owned_ = nullptr;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    AppInputDecorator* decorator_ = nullptr;
    QToolButton* eye_ = nullptr;
    QToolButton* clear_ = nullptr;
    // The kit's suffix button and the trailing action side by side.
    QWidget* trailer_ = nullptr;
    QMetaObject::Connection binding_;
    // A fit to the editor's new width is on its way.
    bool fitPending_ = false;
    bool hidden_ = true;
    bool syncing_ = false;
    QString lastAccepted_;
};

} // namespace velquin
