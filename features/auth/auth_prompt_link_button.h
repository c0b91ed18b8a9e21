#pragma once

#include <QPushButton>
#include <QString>

class QLabel;

namespace velquin {

// A text button reading a prompt followed by a link ("Already have an
// account? " then "Sign in" in the accent colour and the label weight),
// read as one button named by both.
class AuthPromptLinkButton : public QPushButton {
public:
    AuthPromptLinkButton(const QString& identifier, QWidget* parent = nullptr);
    void setTexts(const QString& prompt, const QString& link);
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QLabel* label_;
    QString prompt_;
    QString link_;
};

} // namespace velquin
