#pragma once

// The one outline look of every text input: a floating label, hint,
// supporting or error text under the box (up to 3 lines), a counter, and
// components before and after the text. Outline radius 12: 1 pixel in
// textTertiary at rest, border when disabled, 2 pixels in tint when
// focused (the editor or an end button), 2 pixels in error with an error text.

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace velquin {

class MediaWatch;

struct AppInputDecoration {
    QString label;
    std::optional<QString> hint;
    std::optional<QString> helper;
    std::optional<QString> error;
    std::optional<QString> counterText;
    // Shown before and after the text; children of the decorator once given,
    // hidden when a later decoration leaves them out.
    QPointer<QWidget> prefix;
    QPointer<QWidget> suffix;
    QMargins contentPadding;
    qreal radius = 0;
};

struct AppInputDecorationArgs {
    std::optional<QString> counterText;
    std::optional<QString> error;
    std::optional<QString> helper;
    std::optional<QString> hint;
    QWidget* prefix = nullptr;
    QWidget* suffix = nullptr;
};

AppInputDecoration appInputDecoration(const QWidget* context, const QString& label,
                                      AppInputDecorationArgs args = {});
// The text prompt's field: the same outline with the label alone.
AppInputDecoration appInputDecorationForDialog(const QWidget* context, const QString& label);

// Scrolls the nearest scroll area that holds field until field shows with
// room around it: what a field does when it takes the focus.
void scrollFieldIntoView(QWidget* field);

// Draws a decoration around an editor (a line or a plain-text edit) and
// lays out prefix, editor and suffix inside the box, the supporting or error
// text and the counter under it. Its texts follow the window's text scale.
class AppInputDecorator : public QWidget {
public:
    AppInputDecorator(QWidget* editor, AppInputDecoration decoration, QWidget* parent = nullptr);

    // Texts and end components change in place; the editor and its focus stay.
    void setDecoration(AppInputDecoration decoration);
    const AppInputDecoration& decoration() const { return decoration_; }
    QWidget* editor() const { return editor_; }
    // The editor holds text (the label then floats above the box).
    void setHasText(bool hasText);
    // The editor's height changed (a field that grows with its text): the
    // box and what stands below it follow.
    void refit();

    bool labelFloats() const;
    QRect box() const;
    QColor outlineColor() const;
    int outlineWidth() const;
    // The text under the box (the error when there is one), or null.
    QLabel* supportingLabel() const { return supporting_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTexts();
    void relayout();
    int boxTop() const;
    int boxHeight() const;
    int belowHeight(int width) const;
    bool focused() const;
    // The editor or one of its end buttons has the keyboard: the outline shows it.
    bool focusWithin() const;
    QFont floatingFont() const;
    QFont restingFont() const;

    QWidget* editor_;
    AppInputDecoration decoration_;
    QLabel* supporting_ = nullptr;
    QLabel* counter_ = nullptr;
    bool hasText_ = false;
    MediaWatch* media_ = nullptr;
};

} // namespace velquin
