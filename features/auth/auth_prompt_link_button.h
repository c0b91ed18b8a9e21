#pragma once

#include <QPushButton>
#include <QString>
#include <QTextLayout>

namespace velquin {

// A text button reading a prompt followed by a link ("Already have an
// account? " then "Sign in" in the accent colour and the label weight),
// read as one button named by both. It paints the two runs itself, as one
// line in the reading direction, so it fades and moves with the page it
// stands on like any painted control.
class AuthPromptLinkButton : public QPushButton {
public:
    AuthPromptLinkButton(const QString& identifier, QWidget* parent = nullptr);
    void setTexts(const QString& prompt, const QString& link);
    QString prompt() const { return prompt_; }
    QString link() const { return link_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The line laid out in the current roles, fonts and direction.
    void buildLine();
    // The same, and the size and picture follow.
    void relayout();

    QString prompt_;
    QString link_;
    QTextLayout layout_;
};

} // namespace velquin
