#pragma once

#include <QChar>
#include <QString>

// Code points of the program's line-icon font, Material Design Icons
// (SIL Open Font License; Debian package fonts-materialdesignicons-webfont).
// Every glyph the program draws from the font is named here, nowhere else.
namespace velquin::icon_glyphs {

// The installed font file, loaded at run time.
inline const QString kFontPath =
    QStringLiteral("/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf");
inline const QString kFontFamily = QStringLiteral("Material Design Icons");

inline constexpr char16_t headset = 0xF2CE;            // receptionist
inline constexpr char16_t assistant = 0xF064;          // AI assistant
inline constexpr char16_t noteText = 0xF39E;           // live call notes
inline constexpr char16_t microphoneOutline = 0xF36E;  // recordings
inline constexpr char16_t bullhorn = 0xF0E6;           // outreach campaigns
inline constexpr char16_t phone = 0xF3F2;              // calls
inline constexpr char16_t messageTextOutline = 0xF36A; // text messages
inline constexpr char16_t phoneIncoming = 0xF3F7;
inline constexpr char16_t phoneOutgoing = 0xF3FB;
inline constexpr char16_t phoneMissed = 0xF3FA;
inline constexpr char16_t voicemail = 0xF57D;
inline constexpr char16_t messageProcessing = 0xF366; // AI chat
inline constexpr char16_t close = 0xF156;
inline constexpr char16_t alertCircleOutline = 0xF5D6; // warning-circle
inline constexpr char16_t checkCircleOutline = 0xF5E1;
inline constexpr char16_t chevronLeft = 0xF141;
inline constexpr char16_t chevronRight = 0xF142;
inline constexpr char16_t arrowLeft = 0xF04D;    // back, left to right
inline constexpr char16_t arrowRight = 0xF054;   // back, right to left
inline constexpr char16_t openInNew = 0xF3CC;    // opens outside the app
inline constexpr char16_t dotsVertical = 0xF1D9; // overflow menu
inline constexpr char16_t eye = 0xF208;          // show password
inline constexpr char16_t eyeOff = 0xF209;       // hide password

// Tool activities of a call transcript.
inline constexpr char16_t checkboxMarkedOutline = 0xF135;
inline constexpr char16_t playlistCheck = 0xF5C7;
inline constexpr char16_t calendarPlus = 0xF0F3;
inline constexpr char16_t calendarCheck = 0xF0EF;
inline constexpr char16_t calendarRemove = 0xF0F4;
inline constexpr char16_t calendarBlank = 0xF0EE;
inline constexpr char16_t calendar = 0xF0ED;   // due date
inline constexpr char16_t repeat = 0xF456;     // recurring series
inline constexpr char16_t tagOutline = 0xF4FC; // category
inline constexpr char16_t drag = 0xF1DB;       // drag handle
inline constexpr char16_t forum = 0xF28C;
inline constexpr char16_t accountBoxOutline = 0xF007; // address book
inline constexpr char16_t emailOutline = 0xF1F0;
inline constexpr char16_t emailOpenOutline = 0xF5EF;
inline constexpr char16_t pencilBoxOutline = 0xF3ED; // draft
inline constexpr char16_t send = 0xF48A;
inline constexpr char16_t noteOutline = 0xF39B;
inline constexpr char16_t clipboardText = 0xF14E;
inline constexpr char16_t briefcase = 0xF0D6;
inline constexpr char16_t web = 0xF59F;
inline constexpr char16_t powerSocket = 0xF427; // integration tools
inline constexpr char16_t linkVariant = 0xF339; // a connected tool
inline constexpr char16_t clock = 0xF150;
inline constexpr char16_t phoneHangup = 0xF3F5;
inline constexpr char16_t wrench = 0xF5B7;

// Identity, sign-in and search blocks.
inline constexpr char16_t account = 0xF004;                     // person (avatar without initials)
inline constexpr char16_t magnify = 0xF349;                     // search
inline constexpr char16_t lockOutline = 0xF341;                 // password field
inline constexpr char16_t textToSpeech = 0xF50A;                // call summaries
inline constexpr char16_t checkboxMarkedCircleOutline = 0xF134; // action items
// Provider logos, and the one glyph for a provider without its own.
inline constexpr char16_t google = 0xF2AD;
inline constexpr char16_t microsoft = 0xF372;
inline constexpr char16_t apple = 0xF035;
inline constexpr char16_t note = 0xF39A;    // Notion (the font has no mark of its own for it)
inline constexpr char16_t apps = 0xF03B;    // any other provider
inline constexpr char16_t refresh = 0xF450; // retry
// Sign-up, codes and the second factor.
inline constexpr char16_t dialpad = 0xF61C;       // code fields
inline constexpr char16_t circleOutline = 0xF130; // a password rule not met
inline constexpr char16_t keyVariant = 0xF30B;    // passkey
// Devices, consents and data export.
inline constexpr char16_t cellphoneIphone = 0xF120; // an iOS device
inline constexpr char16_t android = 0xF032;
inline constexpr char16_t laptop = 0xF322;        // a desktop device
inline constexpr char16_t cellphoneLink = 0xF121; // any other device
inline constexpr char16_t deleteBin = 0xF1C0;     // remove
inline constexpr char16_t timerSand = 0xF51F;     // waiting
inline constexpr char16_t checkCircle = 0xF5E0;
inline constexpr char16_t alert = 0xF026;
// Navigation chrome: destinations, the rail's entries, the title bar.
inline constexpr char16_t viewGrid = 0xF570;           // four squares: Build
inline constexpr char16_t layers = 0xF328;             // stacked layers: Activity
inline constexpr char16_t history = 0xF2DA;            // clock turning back: recents
inline constexpr char16_t message = 0xF361;            // chat bubble: messages
inline constexpr char16_t formatListBulleted = 0xF279; // overview
inline constexpr char16_t creditCard = 0xF19B;         // plan
inline constexpr char16_t pencil = 0xF3EB;             // edit profile
inline constexpr char16_t cog = 0xF493;                // settings
inline constexpr char16_t logout = 0xF343;             // sign out
inline constexpr char16_t sidebar = 0xF35C;            // collapse or expand the rail
inline constexpr char16_t chevronDown = 0xF140;        // an open group
inline constexpr char16_t chevronUp = 0xF143;          // a group to close
inline constexpr char16_t windowMinimize = 0xF5B0;
inline constexpr char16_t windowMaximize = 0xF5AF;
inline constexpr char16_t windowRestore = 0xF5B2;
inline constexpr char16_t windowClose = 0xF5AD;
// The island's tray and the quick actions.
inline constexpr char16_t dotsHorizontal = 0xF1D8; // "more" of the duo bar
inline constexpr char16_t filter = 0xF232;         // filters on
inline constexpr char16_t check = 0xF12C;          // checked menu entry
inline constexpr char16_t playlistPlus = 0xF412;   // new action item
inline constexpr char16_t phonePlus = 0xF659;      // new call task
inline constexpr char16_t record = 0xF44A;         // start recording
inline constexpr char16_t flash = 0xF241;          // quick actions
// The "You" page: photo sources, the daily code and custom password, the
// AI numbers' copy and other countries, the full history.
inline constexpr char16_t camera = 0xF100;      // take photo
inline constexpr char16_t image = 0xF2E9;       // choose photo
inline constexpr char16_t security = 0xF483;    // daily code, second factor
inline constexpr char16_t key = 0xF306;         // custom password
inline constexpr char16_t contentCopy = 0xF18F; // copy
inline constexpr char16_t earth = 0xF1E7;       // other countries
inline constexpr char16_t arrowExpand = 0xF616; // show all history

// Account security: the hub's tiles and the actions of its pages.
inline constexpr char16_t keyChange = 0xF307;          // password
inline constexpr char16_t at = 0xF065;                 // e-mail address
inline constexpr char16_t monitorMultiple = 0xF37A;    // signed-in devices
inline constexpr char16_t codeBraces = 0xF169;         // apps and API keys
inline constexpr char16_t plus = 0xF415;               // add
inline constexpr char16_t minusCircleOutline = 0xF377; // remove from a list
inline constexpr char16_t alertOutline = 0xF02A;       // a warning mark
// Calls: the dial pad, the in-call controls and their audio devices.
inline constexpr char16_t alertCircle = 0xF028; // an error notice
inline constexpr char16_t autoFix = 0xF068;     // the AI, and adding it to a call
inline constexpr char16_t backspace = 0xF06E;
inline constexpr char16_t bluetooth = 0xF0AF;
inline constexpr char16_t car = 0xF10B;
inline constexpr char16_t headphones = 0xF2CB;
inline constexpr char16_t menuDown = 0xF35D; // opens a list
inline constexpr char16_t microphone = 0xF36C;
inline constexpr char16_t microphoneOff = 0xF36D;
inline constexpr char16_t monitor = 0xF379; // the computer's own audio
inline constexpr char16_t pause = 0xF3E4;
inline constexpr char16_t play = 0xF40A;
inline constexpr char16_t stop = 0xF4DB;
inline constexpr char16_t volumeHigh = 0xF57E;   // loudspeaker
inline constexpr char16_t voice = 0xF5CB;        // the AI in the call
inline constexpr char16_t phoneHandset = 0xF602; // earpiece

// Call tasks: the statuses without a glyph of their own elsewhere, and the
// meta items of job rows.
inline constexpr char16_t closeCircleOutline = 0xF15A; // failed
inline constexpr char16_t blockHelper = 0xF0AD;        // cancelled, blocking a number
inline constexpr char16_t helpCircleOutline = 0xF625;  // an unrecognised status
inline constexpr char16_t accountMultiple = 0xF00E;    // recipients

// Receptionist templates.
inline constexpr char16_t contentCut = 0xF190;   // salons
inline constexpr char16_t weatherNight = 0xF594; // after hours
inline constexpr char16_t shield = 0xF498;       // screening

inline QString glyph(char16_t codePoint) {
    return QString(QChar(codePoint));
}

// Registers the font with the application once; the family to draw with, or
// an empty text when the file is missing (icons then fall back to no glyph).
QString ensureIconFontLoaded();

} // namespace velquin::icon_glyphs
