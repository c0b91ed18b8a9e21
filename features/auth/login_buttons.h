#pragma once

#include <QPushButton>

#include <optional>

namespace velquin {

class AuthButtonSpinner;

// A sign-in button: filled for the form's submit, outlined for the other ways
// in (with a 20-pixel glyph before the label). While busy a 20-pixel spinner
// takes the place of the whole label (filled) or of the glyph (outlined);
// the accessible name stays the label.
class AuthActionButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined };

    AuthActionButton(Kind kind, const QString& identifier, std::optional<char16_t> glyph = std::nullopt,
                     QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return label_; }
    void setBusy(bool busy);
    bool busy() const { return busy_; }

    static constexpr int kIconSize = 20;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void placeSpinner();

    Kind kind_;
    std::optional<char16_t> glyph_;
    QString label_;
    bool busy_ = false;
    AuthButtonSpinner* spinner_;
};

} // namespace velquin
