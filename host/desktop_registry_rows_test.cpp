/*
 * Checks the exact rows built for a program path with a space in it, and the inputs for which no
 * row may be built. Nothing touches the registry, as the functions only return data.
 */
#include "host/desktop_registry_rows.h"

#include <gtest/gtest.h>

namespace velquin::host {
namespace {

TEST(DesktopRegistryRowsTest, SchemeRowsQuoteTheProgramAndItsArgument) {
    const auto rows = schemeRegistryRows(L"Velquin", L"velquin", L"C:\\Program Files\\Velquin\\Velquin.exe");
    // Stops the test here when there is no value, since the comparison below dereferences it.
    ASSERT_TRUE(rows);
    const std::vector<RegistryRow> expected{
        {L"Software\\Classes\\velquin", L"", L"URL:Velquin"},
        {L"Software\\Classes\\velquin", L"URL Protocol", L""},
        {L"Software\\Classes\\velquin\\DefaultIcon", L"", L"C:\\Program Files\\Velquin\\Velquin.exe,0"},
        {L"Software\\Classes\\velquin\\shell\\open\\command", L"",
         L"\"C:\\Program Files\\Velquin\\Velquin.exe\" \"%1\""},
    };
    // Compares the whole list, so the writing order is checked along with the texts.
    EXPECT_EQ(*rows, expected);
}

TEST(DesktopRegistryRowsTest, StartAtLoginValueIsQuoted) {
    const auto row = launchAtLoginRow(L"C:\\Program Files\\Velquin\\Velquin.exe");
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (RegistryRow{L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Velquin",
                                 L"\"C:\\Program Files\\Velquin\\Velquin.exe\""}));
}

TEST(DesktopRegistryRowsTest, RefusesWhatCannotBeQuotedOrIsNoScheme) {
    EXPECT_FALSE(launchAtLoginRow(L""));
    // The path holds a double quote here and a line break in the next case; quotedProgram refuses
    // both.
    EXPECT_FALSE(launchAtLoginRow(L"C:\\a\" --evil \"b.exe"));
    EXPECT_FALSE(launchAtLoginRow(L"C:\\a\nb.exe"));
    // The program is fine in these three cases, so the refusal comes from the scheme: a backslash,
    // an empty text, a leading digit.
    EXPECT_FALSE(schemeRegistryRows(L"Velquin", L"velquin\\shell", L"C:\\v.exe"));
    EXPECT_FALSE(schemeRegistryRows(L"Velquin", L"", L"C:\\v.exe"));
    EXPECT_FALSE(schemeRegistryRows(L"Velquin", L"1abc", L"C:\\v.exe"));
}

} // namespace
} // namespace velquin::host
