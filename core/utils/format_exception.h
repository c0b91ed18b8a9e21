#pragma once

#include <QString>

#include <stdexcept>

namespace velquin {

// An answer or a stored record that does not have the shape it must have.
// The message is a fixed English text that callers may compare.
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A caller passed a value that the function refuses before doing anything.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(const QString& name, const QString& message)
        : std::invalid_argument(message.toStdString()), name_(name), message_(message) {}
    const QString& name() const { return name_; }
    const QString& message() const { return message_; }

private:
    QString name_;
    QString message_;
};

// The operation is not allowed in the current state of the thing it acts on.
class StateError : public std::logic_error {
public:
    explicit StateError(const QString& message)
        : std::logic_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace velquin
