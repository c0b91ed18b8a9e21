#pragma once

// The notice card shown beside a paid action: an icon and a short text in a
// rounded outlined box, with an optional action under the text.

#include <QString>
#include <QWidget>

#include <optional>

namespace velquin {
class ElidedLabel;
}

namespace velquin::jobs {

class PrepaidNotice : public QWidget {
    Q_OBJECT
public:
    // icon: the information glyph when not given; identifier: the object
    // name of the text, for automation and assistive technology.
    PrepaidNotice(const QString& text, std::optional<char16_t> icon = std::nullopt, QWidget* action = nullptr,
                  std::optional<QString> identifier = std::nullopt, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* label_;
};

} // namespace velquin::jobs
