#pragma once

// The process's command line as the module's UTF-8 arguments, and the
// developer console.

#include <string>
#include <vector>

namespace velquin::host::win {

// The arguments without the program path; empty when the line cannot be split.
std::vector<std::string> ReadCommandLineArguments();

// Invalid UTF-16 (an unpaired surrogate) and null give the empty text.
std::string WideToUtf8(const wchar_t* text);

// A console of its own with standard output and error routed to it.
void OpenDebugConsole();

} // namespace velquin::host::win
