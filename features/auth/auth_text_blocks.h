#pragma once

// The small text parts every sign-in form shares: the form's heading, its
// explanatory text and the "or" row between the password form and the
// other ways in.

#include <QWidget>

namespace velquin {

class ElidedLabel;

// The form's heading: medium headline in the primary text colour, read as a
// heading; centred or aligned to the start.
class AuthHeading : public QWidget {
    Q_OBJECT
public:
    explicit AuthHeading(const QString& text, bool centered = false, QWidget* parent = nullptr);
    ElidedLabel* label() const { return label_; }
    void setText(const QString& text);

private:
    ElidedLabel* label_;
};

// Explanatory text under a heading: medium body in the secondary text colour,
// wrapping without a line limit.
class AuthBody : public QWidget {
    Q_OBJECT
public:
    explicit AuthBody(const QString& text, QWidget* parent = nullptr);
    ElidedLabel* label() const { return label_; }
    void setText(const QString& text);

private:
    ElidedLabel* label_;
};

// A rule, the catalogue's "or" with 16 pixels on each side, and a second rule;
// the rules share the remaining width.
class AuthOrDivider : public QWidget {
    Q_OBJECT
public:
    explicit AuthOrDivider(QWidget* parent = nullptr);
    ElidedLabel* label() const { return label_; }

private:
    ElidedLabel* label_;
};

} // namespace velquin
