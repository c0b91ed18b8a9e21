#pragma once

// What a user reads, text by text: its ink and contrast, shortened only
// where it offers its whole text, painted runs read whole, sentences with
// every value.

#include "tools/testing/screen_rules.h"

#include <QImage>
#include <QString>

#include <vector>

class QWidget;

namespace velquin::testing {

class CatalogueTexts;

// A painted row's runs read like a label's text: none shortened to a stub.
std::vector<Finding> paintedRunRules(const std::vector<ShownText>& texts);
// Nor laid the wrong way round (directionRules reads them too).
std::vector<Finding> paintedRunDirection(const std::vector<ShownText>& texts);

// Rule 1 and 2 on the pixels: every text has ink in its rectangle, at its
// contrast; a shortened text offers its whole text.
std::vector<Finding> textRules(const QImage& image, const std::vector<ShownText>& texts);

// Texts that give way where the room is short read whole all the same: a
// number (a phone number, an amount, a count) is never shortened, in a
// label or in a row's painted run, nor is the one label of a control.
std::vector<Finding> elidedTextRules(const std::vector<ShownText>& texts);

// A sentence made with an empty argument: a double space between words, a
// space before a sentence's punctuation, empty brackets.
std::vector<Finding> emptyArgumentRules(const std::vector<ShownText>& texts, const QString& tag);

// Rule 8 too: a failure is read whole; no failure message is shortened.
std::vector<Finding> failureTextRules(const QWidget* layer, const CatalogueTexts& catalogue);

} // namespace velquin::testing
