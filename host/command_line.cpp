/*
 * Picks the link out of a start's arguments by syntax alone, returning the first match unchanged.
 */
#include "host/command_line.h"

namespace velquin::host {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLink(const std::string& text) {
    const std::size_t colon = text.find(':');
    // The colon's index is the scheme's length: "C:\a" gives 1 and is refused, "ab:c" gives 2 and
    // goes on to the character check.
    if (colon == std::string::npos || colon < 2 || !isAlpha(text[0])) {
        return false;
    }
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

} // namespace

std::string commandLineLink(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (isLink(argument)) {
            return argument;
        }
    }
    return {};
}

} // namespace velquin::host
