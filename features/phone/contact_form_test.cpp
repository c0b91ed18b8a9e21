// The contact form's rules without a window: how a contact fills the form,
// when Save is offered, what a save refuses and what an answer yields.
#include "features/phone/contact_form.h"

#include "core/services/contacts_cache_models.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Whenever the name holds a blank, first part, blank and last part put together give the original
// text again, so opening the form loses nothing. " Lee" shows the price: its first name is empty,
// which validation refuses until one is typed.
TEST(ContactFormTest, ADisplayNameSplitsAtEachSingleBlank) {
    struct Case {
        const char* name;
        const char* first;
        const char* last;
    } const cases[] = {
        {"Mary Ann Lee", "Mary", "Ann Lee"},
        {"Cher", "Cher", ""},
        // Two blanks in a row keep the empty part between them.
        {"Mary  Lee", "Mary", " Lee"},
        {" Lee", "", "Lee"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The extra parentheses keep the macro from taking the comma inside the braces as the end
        // of an argument.
        EXPECT_EQ(splitContactDisplayName(QString::fromUtf8(c.name)),
                  (ContactNameParts{QString::fromUtf8(c.first), QString::fromUtf8(c.last)}))
            << c.name;
    }
}

TEST(ContactFormTest, AContactFillsTheFormWithItsFirstNumberAndEmail) {
    // Pairs that start with a string become an object, and a list of such objects an array, hence
    // the depth of braces around the two numbers. There is no "emails" key, which must read as no
    // e-mail rather than fail.
    ServerContact c = ServerContact::fromJson({{"contact_id", "c1"},
                                               {"display_name", "Mary Ann Lee"},
                                               {"phone_numbers",
                                                {{{"number", "+1 555 0100"}, {"label", "mobile"}},
                                                 {{"number", "+1 555 0199"}, {"label", "work"}}}}});
    // The second number, labelled "work", must not show up anywhere in the form.
    EXPECT_EQ(contactFormTextsOf(c), (ContactFormTexts{"Mary", "Ann Lee", "+1 555 0100", ""}));
    // Set on the contact directly; with two e-mails the first one has to win.
    c.emails = {{"mary@example.com", "personal"}, {"lee@example.com", "work"}};
    EXPECT_EQ(contactFormTextsOf(c).email, QStringLiteral("mary@example.com"));
    EXPECT_EQ(contactFormTextsOf(std::nullopt), ContactFormTexts{});
}

TEST(ContactFormTest, SaveIsOfferedWhenAddingAndOnlyForAChangeWhenEditing) {
    // The starting texts are passed for the adding rows too, where they must make no difference.
    const ContactFormTexts initial{"Mary", "Ann Lee", "+1 555 0100", ""};
    // Saving wins over everything else, so both rows with it set expect false, even the one with a
    // changed text. The row with "Mary " shows that texts are compared untrimmed: a single added
    // blank is a change. An empty new contact may press Save, as refusing it is left to
    // validation.
    struct Case {
        const char* what;
        bool editing, saving;
        ContactFormTexts current;
        bool canSave;
    } const cases[] = {
        {"adding, all empty", false, false, {}, true},
        {"adding while saving", false, true, {}, false},
        {"editing, unchanged", true, false, initial, false},
        {"editing, a text changed", true, false, {"Mary", "Lee", "+1 555 0100", ""}, true},
        {"editing, a blank added", true, false, {"Mary ", "Ann Lee", "+1 555 0100", ""}, true},
        {"editing, changed while saving", true, true, {"Mary", "Lee", "+1 555 0100", ""}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contactFormCanSave(c.editing, c.saving, initial, c.current), c.canSave) << c.what;
    }
}

TEST(ContactFormTest, AFirstNameIsRequiredAndAPhoneAndAnEmailMustBeOne) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // Written out instead of taken from the catalogue, so the rows without an "@" also pin this
    // wording.
    const QString noAt = QStringLiteral("Enter a valid email address");
    const QString incomplete = en.contactEmailIncomplete();
    const QString badPhone = en.contactPhoneInvalid();
    // Empty braces in the last three columns mean that no error is expected. The phone rows sit at
    // the limits: "12" has the right shape but two digits, "911" has the least allowed three, and
    // "+1234567890123456" has 16, one too many. "1+415" fails for a plus that is not in front.
    struct Case {
        const char* first;
        const char* phone;
        const char* email;
        std::optional<QString> firstError, phoneError, emailError;
    } const cases[] = {
        {"", "", "", en.phoneAddcontactscreenFirstNameIsRequired(), {}, {}},
        {"Ann", "", "", {}, {}, {}},
        {"Ann", "", "ann.example.com", {}, {}, noAt},
        {"Ann", "", "grace@", {}, {}, incomplete},
        {"Ann", "", "@", {}, {}, incomplete},
        {"Ann", "", "@example.com", {}, {}, incomplete},
        {"Ann", "", "grace@example", {}, {}, incomplete},
        {"Ann", "", "grace@example.", {}, {}, incomplete},
        {"Ann", "", "not really@an address.com", {}, {}, incomplete},
        {"Ann", "", "a@b@example.com", {}, {}, incomplete},
        {"Ann", "", "grace.hopper+work@mail.example.co.uk", {}, {}, {}},
        {"Ann", "12ab", "", {}, badPhone, {}},
        {"Ann", "12", "", {}, badPhone, {}},
        {"Ann", "+", "", {}, badPhone, {}},
        {"Ann", "555-0100-", "", {}, badPhone, {}},
        {"Ann", "1+415", "", {}, badPhone, {}},
        {"Ann", "+1234567890123456", "", {}, badPhone, {}},
        {"Ann", "911", "", {}, {}, {}},
        {"Ann", "+1 (415) 555-0100", "", {}, {}, {}},
        {"Ann", "(415) 555.0100", "", {}, {}, {}},
        {"Ann", "+44 20 7946 0958", "", {}, {}, {}},
        {"", "x", "nope", en.phoneAddcontactscreenFirstNameIsRequired(), badPhone, noAt},
    };
    for (const Case& c : cases) {
        // The last name is left empty in each row, which also shows that it is never required.
        const ContactFormErrors errors = validateContactForm(
            {QString::fromUtf8(c.first), {}, QString::fromUtf8(c.phone), QString::fromUtf8(c.email)}, en);
        EXPECT_EQ(errors.firstName, c.firstError) << c.first << " / " << c.phone << " / " << c.email;
        EXPECT_EQ(errors.phone, c.phoneError) << c.first << " / " << c.phone << " / " << c.email;
        EXPECT_EQ(errors.email, c.emailError) << c.first << " / " << c.phone << " / " << c.email;
    }
    // The rows above compare the catalogue with itself and would not notice a changed text; these
    // two checks pin the words.
    EXPECT_EQ(badPhone,
              QStringLiteral("That isn’t a valid phone number. Check the digits or add the country code."));
    EXPECT_EQ(incomplete, QStringLiteral("Enter the whole address, like name@example.com."));
    // Texts are checked as given: the screen trims them first.
    EXPECT_EQ((ContactFormTexts{"  ", " Lee ", " 555 ", " a@b "}).trimmed(),
              (ContactFormTexts{"", "Lee", "555", "a@b"}));
}

// The version is optional and a bad one is dropped quietly, while a bad contact throws.
TEST(ContactFormTest, TheAnswerGivesTheContactAndTheBooksVersion) {
    // 8.9 is cut to 8 and not rounded to 9. The text "8" is not parsed as a number, null counts as
    // no number, and 1e300 lies far outside 64 bits, where a cast would be undefined.
    struct Case {
        Json version;
        std::optional<qint64> expected;
    } const cases[] = {
        {8, 8}, {8.9, 8}, {"8", std::nullopt}, {nullptr, std::nullopt}, {1e300, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contactBookVersion({{"version", c.version}}), c.expected) << c.version.dump();
    }
    // An absent key gives the same result as a value of the wrong kind.
    EXPECT_EQ(contactBookVersion(Json::object()), std::nullopt);

    // Contact and version come from one flat object, so the contact's reader has to put up with
    // the extra "version" key.
    const SavedContact saved = savedContactOf(
        {{"contact_id", "c9"}, {"display_name", "Ann Lee"}, {"source", "manual"}, {"version", 12}});
    EXPECT_EQ(saved.contact.contactId, QStringLiteral("c9"));
    EXPECT_EQ(saved.contact.source, QStringLiteral("manual"));
    // The answer has no "phone_numbers" key, which means an empty list; the check below shows that
    // the key holding a plain text is an error instead.
    EXPECT_TRUE(saved.contact.phoneNumbers.empty());
    EXPECT_EQ(saved.version, 12);
    // An answer that is not a contact is a failure, not an empty contact.
    EXPECT_THROW(savedContactOf({{"contact_id", "c9"}, {"phone_numbers", "+1 555"}}), JsonTypeError);
    // An empty array has no wrong field to trip over, so this covers the kind of the answer
    // itself.
    EXPECT_THROW(savedContactOf(Json::array()), JsonTypeError);
}

TEST(ContactFormTest, AContactMadeByHandIsHandedToTheFormAsEntered) {
    CachedContact c;
    c.id = QStringLiteral("c1");
    c.displayName = QStringLiteral("Ann Lee");
    // The two lists differ on purpose: the digits alone here, the entered form in the next line.
    // Only the entered form may reach the edit form.
    c.phoneNumbers = {QStringLiteral("15550100")};
    c.originalPhoneNumbers = {QStringLiteral("+1 (555) 0100")};
    c.emails = {QStringLiteral("ann@example.com")};
    c.source = QStringLiteral("manual");
    // German is used so that labels fixed in English would fail the comparison further down.
    const ServerContact edited = editableContactOf(c, AppLocalizations(l10n::CatalogueLocale::De));
    EXPECT_EQ(edited.contactId, QStringLiteral("c1"));
    EXPECT_EQ(edited.source, QStringLiteral("manual"));
    // Stops the test here if the list is empty, since front() on an empty list is undefined.
    ASSERT_EQ(edited.phoneNumbers.size(), 1u);
    EXPECT_EQ(edited.primaryPhone(), QStringLiteral("+1 (555) 0100"));
    EXPECT_EQ(edited.primaryEmail(), QStringLiteral("ann@example.com"));
    const AppLocalizations de(l10n::CatalogueLocale::De);
    EXPECT_EQ(edited.phoneNumbers.front().label, de.phoneContactLabelMobile());
    EXPECT_EQ(edited.emails.front().label, de.phoneContactLabelPersonal());
    // Follows the whole way from cached contact to form: the name is split, and the number keeps
    // its brackets and blanks.
    EXPECT_EQ(contactFormTextsOf(edited),
              (ContactFormTexts{"Ann", "Lee", "+1 (555) 0100", "ann@example.com"}));
}

} // namespace
} // namespace velquin
