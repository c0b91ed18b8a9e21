#pragma once

// The browser sign-in page of the tool servers and of the calendar and notes
// providers (Google, Microsoft, Notion), served at the stand-in's own
// address: the name with "Allow" and "Deny" for one issued state. Allow gives
// the one-time code the client completes the sign-in with, through the app's
// return link or typed in; Deny spends the state. These are its answers; the
// integrations stand-in keeps the states and serves it.

#include "tools/fake_service/fake_service.h"

#include <string>

namespace velquin::fake {

inline constexpr const char* kSignInPagePath = "/oauth/authorize";

// The page asking whether `account` lets Velquin use `name`.
ScriptedResponse signInPrompt(const std::string& name, const std::string& account, const std::string& state);
// Deny pressed.
ScriptedResponse signInRefused(const std::string& name);
// Allow pressed: the return link with the code and the state, and the code to type.
ScriptedResponse signInAllowed(const std::string& name, const std::string& code, const std::string& state);
// A state never issued or already answered, or a decision of another kind.
ScriptedResponse signInNotValid();

// One field of an "application/x-www-form-urlencoded" body ("" when absent).
std::string signInFormField(const std::string& body, const std::string& name);
// Sixteen random characters of the base32 alphabet, as the client's code field takes them.
std::string signInCode();

} // namespace velquin::fake
