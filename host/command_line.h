#pragma once

// The link a start carries on its command line, handed to a running
// instance by a second start. Toolkit-free.

#include <string>
#include <vector>

namespace velquin::host {

// The first argument that is an absolute URL (a scheme of two or more
// characters, then ':'), or the empty text. Options ("--x") and Windows
// paths ("C:\...") are not links.
std::string commandLineLink(const std::vector<std::string>& arguments);

} // namespace velquin::host
