#pragma once

// The language on screen: texts left in English, digits and amounts as
// the locale writes them, and right to left mirrored with numbers and
// Latin text in their own direction.

#include "tools/testing/screen_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <QImage>
#include <QString>

#include <vector>

class QWidget;

namespace velquin::testing {

// The message catalogue's plain texts: which English ones the other
// language translates, and its own texts.
class CatalogueTexts {
public:
    // Reads l10n/app_<tag>.json under sourceDir for English and tag.
    CatalogueTexts(const QString& sourceDir, const QString& tag);
    // An English catalogue text the language words differently (and that
    // is no text of the account's own, which stays as it was written).
    bool leftInEnglish(const QString& text) const;
    void setAccountTexts(QSet<QString> texts) { accountTexts_ = std::move(texts); }
    // A text of the account's own (a name, a note), written as its owner wrote it.
    bool isAccountText(const QString& text) const { return accountTexts_.contains(text.trimmed()); }
    // A message of the catalogue that tells of a failure, in the language.
    bool isFailure(const QString& text) const { return failures_.contains(text.trimmed()); }
    // The language's text of a key (English where it has none).
    QString text(const QString& key) const { return byKey_.value(key); }

private:
    QHash<QString, QString> byKey_;
    QSet<QString> failures_;
    // Every text of the language's catalogue.
    QSet<QString> own_;
    QSet<QString> translated_;
    QSet<QString> accountTexts_;
    // Templates with placeholders: the text before the first, and the whole.
    std::vector<std::pair<QString, QRegularExpression>> patterns_;
};

// Rule 6: no text equal to its English catalogue text, and amounts and
// digits as the locale writes them: wherever digits are grouped, with the
// language's separator (a number it leaves ungrouped stays as it is).
// The first number of text grouped in threes with another mark than
// separator, or empty.
QString groupedOtherwise(const QString& text, QChar separator);
// The mark the language groups digits with, as the program writes numbers.
QChar groupSeparatorOf(const QString& tag);

std::vector<Finding> localeRules(const std::vector<ShownText>& texts, const QString& tag,
                                 const CatalogueTexts& catalogue);
// Rule 7: under right to left the widgets are mirrored, and numbers,
// amounts, addresses and Latin text keep their own direction.
std::vector<Finding> directionRules(QWidget* window, const QWidget* layer,
                                    const std::vector<ShownText>& texts);
// Rule 7 too: a label's text that leaves room in its box stands where the
// label's alignment puts it in its layout (a leading one on the right under
// right to left), whichever way the text itself reads.
std::vector<Finding> placementRules(const QImage& image, const std::vector<ShownText>& texts);

} // namespace velquin::testing
