#pragma once

#include <QPushButton>
#include <QString>

#include <optional>

namespace velquin {

class AuthButtonSpinner;

// A sign-in form's button: filled for the form's submit, outlined for the
// other ways in, text for the quiet actions (resend, switch mode). An
// optional 20-pixel glyph stands before the label. While busy a spinner
// takes the place of the glyph, or of the whole label when there is no
// glyph: 20 pixels, 16 on a text button. Whether it takes clicks is the
// screen's choice (setEnabled); the accessible name stays the label.
class AuthActionButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text };

    AuthActionButton(Kind kind, const QString& identifier, std::optional<char16_t> glyph = std::nullopt,
                     QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setGlyph(std::optional<char16_t> glyph);
    std::optional<char16_t> glyph() const { return glyph_; }
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    static constexpr int kIconSize = 20;
    static constexpr int kTextSpinnerSize = 16;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textWidth(const QString& text) const;
    QString fittedLabel() const;
    void showLabel();
    void apply();
    void placeSpinner();

    std::optional<char16_t> glyph_;
    QString label_;
    QString ownTip_;
    bool busy_ = false;
    AuthButtonSpinner* spinner_;
};

} // namespace velquin
