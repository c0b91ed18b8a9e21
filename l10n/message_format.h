#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <span>

namespace velquin::l10n {

// One argument of a parameterised message: a finished text or an integer.
class MessageArg {
public:
    MessageArg(const QString& text) : text_(text) {}
    MessageArg(qint64 value) : integer_(value), isInteger_(true) {}
    MessageArg(int value) : MessageArg(static_cast<qint64>(value)) {}

    bool isInteger() const { return isInteger_; }
    qint64 integer() const { return integer_; }
    // The text form: the text itself, or plain decimal digits without grouping.
    QString text() const { return isInteger_ ? QString::number(integer_) : text_; }

private:
    QString text_;
    qint64 integer_ = 0;
    bool isInteger_ = false;
};

// Formats a catalogue pattern whose placeholders name arguments by position:
// {0}, {0, number}, {0, plural, zero{..} one{..} two{..} few{..} many{..} other{..}},
// {0, select, case{..} other{..}} (the whole value, else the part after its last '.',
// else other); '{' '}' quote braces and '' is one apostrophe.
// Never fails: a malformed pattern, or one nesting choices more than 32 deep, is
// kept as written.
QString formatMessage(QStringView pattern, const QString& localeName, std::span<const MessageArg> args);
QString formatMessage(QStringView pattern, const QString& localeName, std::initializer_list<MessageArg> args);

// The CLDR plural category ("zero", "one", "two", "few", "many", "other") of a count
// under the rules of the locale's language ("pt_BR" and "en_XA" use "pt" and "en").
QString pluralCategory(const QString& localeName, qint64 count);

// The form a plural message takes for a count, given the forms it has: exact 0, 1
// and 2 take zero, one and two first; then the CLDR category, a missing two falling
// back to few; anything else falls back to other.
QString choosePluralForm(const QString& localeName, qint64 count, std::span<const QString> forms);

// The ICU locale id that formats numbers, dates and times under a tag ("ar",
// "pt-BR"): Latin digits 0-9 in every locale (Arabic's own default is
// Arabic-Indic), one digit system beside the catalogue's counts, the amounts
// and what the user types.
QByteArray latinDigitsLocaleId(const QString& tag);

// A count in the locale's decimal pattern: grouping, no fraction digits.
QString formatDecimalCount(const QString& localeName, qint64 count);

// True when the pattern parses and every placeholder index is below argumentCount.
bool isValidPattern(QStringView pattern, int argumentCount);

} // namespace velquin::l10n
