/*
 * Turns catalogue patterns with numbered placeholders into finished text, and takes plural
 * categories and number grouping from ICU. A recursive Parser walks the pattern with one shared
 * position and an output pointer; a null pointer means the text is checked and skipped without
 * being written, which serves both validation and the first pass over the forms of a choice. A
 * syntax error clears the parser's ok flag, the calls unwind, and formatMessage hands back the
 * pattern unchanged. The ICU rules and formatters are costly to build, so they are cached for the
 * life of the process behind one mutex.
 */
#include "l10n/message_format.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <QHash>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace velquin::l10n {

namespace {

// Both string types hold UTF-16, so the units are copied without conversion. The length is passed
// because ICU's buffer need not end in a null.
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// "pt_BR" gives "pt" and "zh_Hans" gives "zh"; a name without an underscore comes back whole.
QString languageOf(const QString& localeName) {
    const qsizetype cut = localeName.indexOf(QLatin1Char('_'));
    return cut < 0 ? localeName : localeName.left(cut);
}

// ICU carries pseudo-locale data for en_XA; the catalogue wants plain English there.
QByteArray icuLocaleId(const QString& localeName) {
    if (localeName == QLatin1String("en_XA")) {
        return QByteArrayLiteral("en");
    }
    return localeName.toLatin1();
}

// One lock guards both caches in this file. It is not recursive, so code that holds it must not
// call pluralRulesFor or formatDecimalCount.
std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

// The cache owns the rules and drops no entry, so the returned pointer stays valid after the lock
// is released. A failed lookup is stored as null, which means ICU is asked once per language;
// callers must check for null.
const icu::PluralRules* pluralRulesFor(const QString& language) {
    static QHash<QString, std::shared_ptr<icu::PluralRules>> cache;
    std::lock_guard lock(cacheMutex());
    auto it = cache.find(language);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::shared_ptr<icu::PluralRules> rules(
            icu::PluralRules::forLocale(icu::Locale(language.toLatin1().constData()), status));
        if (U_FAILURE(status)) {
            rules.reset();
        }
        it = cache.insert(language, rules);
    }
    return it->get();
}

// Deeper choices than any catalogue uses are refused, so the recursion stays
// well within the stack.
constexpr int kMaxChoiceDepth = 32;

// formatMessage and isValidPattern fill the first four members by position, so their order
// matters. The pattern, locale name and arguments are borrowed and must outlive the parser. Once
// ok is false it is not set back, and the methods return as soon as they see it.
struct Parser {
    QStringView p;
    qsizetype pos = 0;
    const QString& localeName;
    std::span<const MessageArg> args;
    bool ok = true;
    int depth = 0;

    bool atEnd() const { return pos >= p.size(); }
    QChar peek() const { return p[pos]; }
    void skipSpaces() {
        while (!atEnd() && (peek() == QLatin1Char(' ') || peek() == QLatin1Char('\t'))) {
            ++pos;
        }
    }

    // Reads literal text and placeholders up to an unmatched '}' (nested) or the end.
    void message(QString* out, bool nested) {
        while (!atEnd()) {
            const QChar c = peek();
            if (c == QLatin1Char('\'')) {
                quote(out);
            } else if (c == QLatin1Char('{')) {
                ++pos;
                placeholder(out);
                if (!ok) {
                    return;
                }
            } else if (c == QLatin1Char('}')) {
                // At the top level a '}' has nothing to close and is an error. Inside a form it is
                // left unread, because choice consumes it with expect.
                if (!nested) {
                    ok = false;
                }
                return;
            } else {
                if (out) {
                    out->append(c);
                }
                ++pos;
            }
        }
        if (nested) {
            ok = false;
        }
    }

    // An apostrophe has three readings. Doubled, it is one apostrophe; before a brace, it opens
    // quoted text that runs to the next single apostrophe; anywhere else it stands for itself, so
    // "Don't" needs no doubling.
    void quote(QString* out) {
        if (pos + 1 < p.size() && p[pos + 1] == QLatin1Char('\'')) {
            if (out) {
                out->append(QLatin1Char('\''));
            }
            pos += 2;
            return;
        }
        if (pos + 1 < p.size() && (p[pos + 1] == QLatin1Char('{') || p[pos + 1] == QLatin1Char('}'))) {
            ++pos;
            while (!atEnd()) {
                // A doubled apostrophe inside quoted text is a literal one and does not end the
                // quotation.
                if (peek() == QLatin1Char('\'')) {
                    if (pos + 1 < p.size() && p[pos + 1] == QLatin1Char('\'')) {
                        if (out) {
                            out->append(QLatin1Char('\''));
                        }
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    return;
                }
                if (out) {
                    out->append(peek());
                }
                ++pos;
            }
            ok = false;
            return;
        }
        if (out) {
            out->append(QLatin1Char('\''));
        }
        ++pos;
    }

    // The result is a view into the pattern and may be empty, which both argument and choice turn
    // into an error. A selector such as "=0" is therefore refused, since '=' is not a word
    // character.
    QStringView word() {
        skipSpaces();
        const qsizetype start = pos;
        while (!atEnd() && (peek().isLetterOrNumber() || peek() == QLatin1Char('_'))) {
            ++pos;
        }
        const QStringView w = p.mid(start, pos - start);
        skipSpaces();
        return w;
    }

    bool expect(char c) {
        skipSpaces();
        if (atEnd() || peek() != QLatin1Char(c)) {
            ok = false;
            return false;
        }
        ++pos;
        return true;
    }

    const MessageArg* argument(QStringView index) {
        bool isNumber = false;
        const int i = index.toInt(&isNumber);
        if (!isNumber || i < 0 || static_cast<size_t>(i) >= args.size()) {
            ok = false;
            return nullptr;
        }
        return &args[static_cast<size_t>(i)];
    }

    // Entered just after the opening '{' and, on success, left just after the matching '}'.
    // Argument text is appended as it is and not parsed again, so braces in a value cannot act as
    // placeholders.
    void placeholder(QString* out) {
        const MessageArg* arg = argument(word());
        if (!ok) {
            return;
        }
        if (!atEnd() && peek() == QLatin1Char('}')) {
            ++pos;
            if (out) {
                out->append(arg->text());
            }
            return;
        }
        if (!expect(',')) {
            return;
        }
        const QStringView type = word();
        if (type == QLatin1String("number")) {
            // The brace is tested first so that it is consumed even when nothing is being written.
            if (expect('}') && out) {
                out->append(arg->isInteger() ? formatDecimalCount(localeName, arg->integer()) : arg->text());
            }
            return;
        }
        if (type != QLatin1String("plural") && type != QLatin1String("select")) {
            ok = false;
            return;
        }
        if (!expect(',')) {
            return;
        }
        // The depth counts the choices open around this one, not those already finished, so
        // choices side by side do not add up. Depths 0 to 31 pass, which allows 32 nested levels;
        // the next one fails.
        if (depth >= kMaxChoiceDepth) {
            ok = false;
            return;
        }
        ++depth;
        choice(out, *arg, type == QLatin1String("plural"));
        --depth;
    }

    // Reads every form, then formats the chosen one from its recorded position.
    void choice(QString* out, const MessageArg& arg, bool plural) {
        // names[i] is the selector whose text starts at starts[i]. All forms are read before one
        // is picked because the plural fall-back depends on which forms exist, and because an
        // error in a form that would not be chosen must still reject the pattern.
        std::vector<QString> names;
        std::vector<qsizetype> starts;
        while (true) {
            skipSpaces();
            if (atEnd()) {
                ok = false;
                return;
            }
            if (peek() == QLatin1Char('}')) {
                ++pos;
                break;
            }
            const QStringView name = word();
            if (name.isEmpty() || !expect('{')) {
                ok = false;
                return;
            }
            names.push_back(name.toString());
            starts.push_back(pos);
            message(nullptr, true);
            if (!ok || !expect('}')) {
                ok = false;
                return;
            }
        }
        // On a silent pass the closing brace is already behind, so there is nothing left to pick.
        if (!out) {
            return;
        }
        QString chosen;
        if (plural) {
            chosen = choosePluralForm(localeName, arg.isInteger() ? arg.integer() : arg.text().toLongLong(),
                                      names);
        } else {
            // The whole value first, then the part after its last '.', so an enum's
            // qualified name ("BillingCadence.yearly") selects like its bare name.
            const QString value = arg.text();
            // Without a '.', lastIndexOf gives -1 and the tail is the whole value.
            // "a.yearly.monthly" gives "monthly"; "yearly." gives an empty tail, which matches no
            // form because names are never empty.
            const QString tail = value.mid(value.lastIndexOf(QLatin1Char('.')) + 1);
            chosen = QStringLiteral("other");
            for (const QString& candidate : {value, tail}) {
                if (std::find(names.begin(), names.end(), candidate) != names.end()) {
                    chosen = candidate;
                    break;
                }
            }
        }
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == chosen) {
                // The position now lies after the whole choice. It goes back to the chosen form
                // for writing and is then restored, or the caller would read the remaining forms
                // as message text. The form already passed the silent pass, so it parses the same
                // way again.
                const qsizetype resume = pos;
                pos = starts[i];
                message(out, true);
                pos = resume;
                return;
            }
        }
    }
};

} // namespace

QString formatMessage(QStringView pattern, const QString& localeName, std::span<const MessageArg> args) {
    Parser parser{pattern, 0, localeName, args};
    QString out;
    parser.message(&out, false);
    // Text written before the error is dropped, so the caller gets the whole pattern and not half
    // a message.
    if (!parser.ok) {
        return pattern.toString();
    }
    return out;
}

QString formatMessage(QStringView pattern, const QString& localeName,
                      std::initializer_list<MessageArg> args) {
    return formatMessage(pattern, localeName, std::span<const MessageArg>(args.begin(), args.size()));
}

bool isValidPattern(QStringView pattern, int argumentCount) {
    // Nothing is written, so the values are not looked at; only the number of arguments matters,
    // for the index check. A negative count is taken as none.
    std::vector<MessageArg> args(static_cast<size_t>(std::max(0, argumentCount)), MessageArg(qint64(0)));
    const QString locale = QStringLiteral("en");
    Parser parser{pattern, 0, locale, args};
    parser.message(nullptr, false);
    return parser.ok && parser.atEnd();
}

QString pluralCategory(const QString& localeName, qint64 count) {
    const icu::PluralRules* rules = pluralRulesFor(languageOf(localeName));
    if (!rules) {
        return QStringLiteral("other");
    }
    return fromIcu(rules->select(static_cast<double>(count)));
}

QString choosePluralForm(const QString& localeName, qint64 count, std::span<const QString> forms) {
    auto has = [&](QLatin1String name) { return std::find(forms.begin(), forms.end(), name) != forms.end(); };
    // Exact counts come before the language's rules: Japanese puts 1 in the category other, yet a
    // message with a one form uses it. When the exact form is missing, the category decides, so
    // French 0 without a zero form takes one.
    if (count == 0 && has(QLatin1String("zero"))) {
        return QStringLiteral("zero");
    }
    if (count == 1 && has(QLatin1String("one"))) {
        return QStringLiteral("one");
    }
    if (count == 2 && has(QLatin1String("two"))) {
        return QStringLiteral("two");
    }
    const QString category = pluralCategory(localeName, count);
    if (std::find(forms.begin(), forms.end(), category) != forms.end()) {
        return category;
    }
    if (category == QLatin1String("two") && has(QLatin1String("few"))) {
        return QStringLiteral("few");
    }
    return QStringLiteral("other");
}

// "pt-BR" becomes "pt_BR@numbers=latn". The tag is copied first because replace changes the string
// in place.
QByteArray latinDigitsLocaleId(const QString& tag) {
    return QString(tag).replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1() + "@numbers=latn";
}

QString formatDecimalCount(const QString& localeName, qint64 count) {
    // The key is the ICU id and not the catalogue name, so en and en_XA share one formatter.
    static QHash<QByteArray, std::shared_ptr<icu::number::LocalizedNumberFormatter>> cache;
    std::shared_ptr<icu::number::LocalizedNumberFormatter> formatter;
    {
        const QByteArray id = icuLocaleId(localeName);
        std::lock_guard lock(cacheMutex());
        auto it = cache.find(id);
        if (it == cache.end()) {
            const QByteArray latin = latinDigitsLocaleId(QString::fromLatin1(id));
            auto settings = icu::number::NumberFormatter::withLocale(icu::Locale(latin.constData()))
                                .precision(icu::number::Precision::integer());
            // The Spanish texts group four-digit counts as well (1.500), which CLDR leaves bare.
            if (languageOf(localeName) == QLatin1String("es")) {
                settings = settings.grouping(UNUM_GROUPING_ON_ALIGNED);
            }
            it = cache.insert(id, std::make_shared<icu::number::LocalizedNumberFormatter>(settings));
        }
        // The shared pointer is copied under the lock, and the formatting itself runs after the
        // lock is released, so threads do not wait for each other's output.
        formatter = *it;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter->formatInt(count, status).toString(status);
    // ICU calls do nothing once the status holds a failure, so one check covers both formatting
    // and conversion. The fall-back is plain digits without grouping.
    if (U_FAILURE(status)) {
        return QString::number(count);
    }
    return fromIcu(text);
}

} // namespace velquin::l10n
