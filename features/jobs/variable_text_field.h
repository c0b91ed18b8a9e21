#pragma once

// A one-line mission text with double-brace variables: tokens are coloured
// (listed keys plain on a muted fill, unknown keys with a wavy underline), an
// open "{{" brings a list of matching keys, the focused field offers a chip
// per key, and a preview line shows the text with the known values filled in.
// The host keeps the text in its AppTextController; the field keeps the
// cursor, so a host update never moves it while the text is the same.

#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QSyntaxHighlighter;

namespace velquin {
class AppInputDecorator;
class AppTextController;
class ElidedLabel;
class FlowLayout;
} // namespace velquin

namespace velquin::jobs {

class VariableSuggestionPopup;

struct VariableTextFieldOptions {
    AppTextController* controller = nullptr;
    QStringList variables;
    QMap<QString, QString> previewValues;
    QString label;
    std::optional<QString> hint;
    std::optional<QString> error;
    std::function<void(const QString&)> onChanged;
};

// Listed keys first by prefix, then by containment, each in list order.
QStringList filteredVariableKeys(const QStringList& keys, const QString& query);
// The key part of an open "{{" that ends the text before the cursor.
std::optional<std::pair<int, QString>> openTokenBefore(const QString& textBeforeCursor);
// The text after accepting key at the open token starting at tokenStart with
// the cursor at cursor (at most two "}" after the cursor are absorbed); the
// new cursor position is returned too.
std::pair<QString, int> acceptVariable(const QString& text, int tokenStart, int cursor, const QString& key);

class VariableTextField : public QWidget {
    Q_OBJECT
public:
    explicit VariableTextField(VariableTextFieldOptions options, QWidget* parent = nullptr);
    ~VariableTextField() override;

    void setVariables(QStringList variables);
    void setPreviewValues(QMap<QString, QString> values);
    void setError(std::optional<QString> error);
    void setController(AppTextController* controller);

    QPlainTextEdit* editor() const { return edit_; }
    AppTextController* controller() const { return controller_; }
    const QStringList& variables() const { return options_.variables; }
    bool popupShown() const;
    QStringList popupKeys() const;
    int highlightIndex() const { return highlight_; }
    bool chipsShown() const;
    // Whether the chip row shows above the field (focus came down from the
    // field above, whose row it takes over) instead of below it.
    bool chipsAbove() const { return chipsAbove_; }
    QString previewText() const;
    bool previewShown() const;

    void acceptSuggestion(const QString& key);
    void insertVariableAtCursor(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fromController(const QString& text);
    void fromEditor();
    void refreshOpenToken();
    void showOrUpdatePopup();
    void hidePopup();
    void refreshChips();
    bool takesOverRowAbove() const;
    void refreshPreview();
    void placePopup();

    VariableTextFieldOptions options_;
    AppTextController* controller_ = nullptr;
    QMetaObject::Connection binding_;
    QPlainTextEdit* edit_ = nullptr;
    QSyntaxHighlighter* highlighter_ = nullptr;
    AppInputDecorator* decorator_ = nullptr;
    QWidget* chips_ = nullptr;
    bool chipsAbove_ = false;
    FlowLayout* chipsLayout_ = nullptr;
    QWidget* preview_ = nullptr;
    ElidedLabel* previewLabel_ = nullptr;
    QPointer<VariableSuggestionPopup> popup_;
    QString openQuery_;
    int tokenStart_ = -1;
    int highlight_ = 0;
    bool syncing_ = false;
};

} // namespace velquin::jobs
