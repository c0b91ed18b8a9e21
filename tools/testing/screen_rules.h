#pragma once

// What a painted window shows a user, measured from its pixels, its widgets
// and its accessibility tree: the contrast and ink of every text, controls
// that overlap or are cut, the keyboard's way through it (Tab order, focus
// rings), words left in English and texts that read the wrong way round.
// The screen check and the kit preview both measure with these.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace velquin::testing {

// A fault of one element under one rule.
struct Finding {
    QString rule;
    QString element;
    QString detail;
};

// Body text needs 4.5:1 against what is behind it, large text 3:1, and a
// focus ring 3:1 against what the control showed without it.
inline constexpr double kMinTextContrast = 4.5;
inline constexpr double kMinLargeTextContrast = 3.0;
inline constexpr double kMinRingContrast = 3.0;

// "<class> '<text>'" (or its object name) for a message.
QString describe(const QWidget* w);
// The widget that takes the focus given to w: the last of its focus
// proxies, or w itself when it has none.
QWidget* focusTaker(QWidget* w);

// A text the user reads, where it is painted (window coordinates, clipped
// by every container up to the window) and how.
struct ShownText {
    QString text;
    QRect rect;
    QString element;
    bool large = false;
    bool disabled = false;
    // Set for a painted list row read from the accessibility tree.
    bool row = false;
    // Set for one run of a row's text as the row painted it (its visible
    // part, where it stands): read like a label's text. Set on a row too
    // when its runs are listed on their own.
    bool painted = false;
    // A painted run's row, as the tree reads it whole.
    QString rowText;
    // A painted run drawn right to left.
    bool paintedRightToLeft = false;
    // A row's whole height, of which rect may show only a part.
    int rowHeight = 0;
    // A row's (or a painted run's row's) whole box, as the tree places it.
    QRect rowRect;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QPointer<QWidget> widget;
};

// The part of w that its containers leave on screen, in window coordinates
// (empty when scrolled away or hidden).
QRect visibleRect(const QWidget* w);
// rect (window coordinates) in the image's pixels, inside the image.
QRect pixelRect(const QImage& image, QRect rect);
// Whether w is shown inside layer (layer itself counts).
bool inLayer(const QWidget* w, const QWidget* layer);
// Whether a notice of the window (shown, arriving or leaving) floats over
// part of area (window coordinates), other than one that holds w: the
// pixels there are the notice's, so a rule that reads w's pixels waits for
// another look.
bool noticeOver(const QWidget* window, const QRect& area, const QWidget* w = nullptr);

// Every text shown inside layer: labels, kit texts, buttons, fields, and the
// rows that list views paint, as the accessibility tree reports them.
std::vector<ShownText> shownTexts(QWidget* window, const QWidget* layer);

// One run of text a widget painted: what it shows (an elided text ends in
// its ellipsis), where (the widget's coordinates) and which way it was laid.
struct PaintedRun {
    QString text;
    QRectF rect;
    bool rightToLeft = false;
};
// The runs w paints itself (its children aside), in the order it paints them.
std::vector<PaintedRun> paintedRuns(QWidget* w);

// The strongest contrast of a pixel against the commonest colour of the
// rectangle, and how many pixels stand out from it at all.
struct InkMeasure {
    double contrast = 1;
    int inkPixels = 0;
};
InkMeasure measureInk(const QImage& image, QRect rect);

// The ring a control shows when the Tab key gives it the focus, against the
// window's image without it.
struct RingMeasure {
    QString control;
    // The weakest side's strongest change of colour (1: no ring there).
    double contrast = 1;
    // Top, bottom, left and right.
    double sides[4] = {1, 1, 1, 1};
    // What the area around the control looks like focused.
    QRect area;
    QImage focused;
};
// Gives w the focus as a Tab does and measures its ring against unfocused
// (the window's grab while w had no focus).
// entry: the part of w the ring goes round (an entry of a painted list),
// else w's box.
RingMeasure measureRing(QWidget* window, QWidget* w, const QImage& unfocused, const QRect* entry = nullptr);
// The ring w shows as the Tab key reaches it, from nothing focused, and
// what is left of it once w lets the focus go.
struct KeyboardRing {
    RingMeasure ring;
    // w held the focus while measured.
    bool held = false;
    // The ring's area is as it was unfocused again.
    bool gone = false;
    // "sides t/b/l/r", for a failure's message.
    std::string sides() const;
};
KeyboardRing keyboardRing(QWidget* window, QWidget* w);

// The controls the Tab key reaches from the first stop of the layer (the
// window's first stop inside it), in order, until it comes round again (at
// most limit presses).
struct TabWalk {
    std::vector<QPointer<QWidget>> stops;
    bool cameRound = false;
    // The control that kept the Tab key, press after press.
    QPointer<QWidget> stuckOn;
    // Where Tab went round a loop that leaves the walk's start behind.
    QPointer<QWidget> loopsAt;
    // Controls seen disabled at some step of the walk (a button busy with
    // its own periodic work): Tab rightly passed them by then, and their
    // look changed under the ring's measure.
    QSet<const QWidget*> disabledOnTheWay;
};
TabWalk walkTab(QWidget* window, const QWidget* layer, int limit = 200);
// The controls inside layer that a user can reach by keyboard.
std::vector<QWidget*> keyboardControls(const QWidget* layer);
// Rule 4: every control of the layer is reached, in reading order (right
// to left under that direction), each showing a ring.
std::vector<Finding> tabRules(QWidget* window, const QWidget* layer, const TabWalk& walk,
                              const QImage& unfocused, Qt::LayoutDirection direction);
// What a user can press: a button, a drop-down, a tappable kit surface.
bool isPressable(const QWidget* w);
// The window's own caption buttons (minimise, maximise, close): pressed with
// the pointer, never Tab stops, as a native caption's.
bool isCaptionButton(const QWidget* w);

// A widget that takes Tab focus and is pressable or editable (not a scroll
// area, its viewport or a container the keyboard was parked on).
bool isKeyboardControl(const QWidget* w);
// Where the keyboard is once a page or surface (layer) has opened: on one of
// its controls, unless it has none; anywhere inside it where its design
// starts on its body (startsOnBody) or it has Tab stops but no control.
std::vector<Finding> focusOnOpenRules(const QWidget* layer, const QWidget* focused,
                                      bool startsOnBody = false);
// Where the keyboard is once a surface closed: on the control that opened
// it (or the one it hands its focus to); with that one gone, on the control
// of the layer nearest to where it stood (openerWas, window coordinates).
std::vector<Finding> focusAfterCloseRules(const QWidget* layer, const QWidget* opener,
                                          const QString& openerName, QRect openerWas, const QWidget* focused);
// The same, knowing the layer's text fields as the surface opened
// (fieldsAtOpen): a choice that turned the page into a form, the opener
// gone with the old content, has the keyboard on the form's first field,
// as a page that opens does.
std::vector<Finding> focusAfterCloseRules(const QWidget* layer, const QWidget* opener,
                                          const QString& openerName, QRect openerWas, const QWidget* focused,
                                          const QList<QPointer<QWidget>>& fieldsAtOpen);
// Where the keyboard is once Escape came back from the page a control
// opened: on that control (or the one of its name the page built anew);
// with it gone, on the control nearest to where it stood.
std::vector<Finding> focusAfterReturnRules(const QWidget* layer, const QWidget* opener,
                                           const QString& openerName, QRect openerWas,
                                           const QWidget* focused);
// The text fields of the layer as it stands.
QList<QPointer<QWidget>> textFieldsOf(const QWidget* layer);
// Where the keyboard is once a request a control started has failed: where
// it was, on that control (pressed, or the one of the same name a rebuild
// put in its place); with it gone, on the control of the layer nearest to
// where it stood (pressedWas, window coordinates). Never outside the layer.
std::vector<Finding> focusAfterFailedRequestRules(const QWidget* layer, const QWidget* pressed,
                                                  const QString& pressedName, QRect pressedWas,
                                                  const QWidget* focused);
// Escape pressed from each of the places (the window's focus there, as the
// platform delivers the key) leaves: left() turns true within a moment.
// back() brings the page back before the next place (not after the last);
// false ends the walk.
std::vector<Finding> escapeRules(QWidget* window, const std::vector<QPointer<QWidget>>& from,
                                 const std::function<bool()>& left, const std::function<bool()>& back);

// The first text field of the layer in Tab order, or null.
QWidget* firstTextField(const QWidget* layer);
bool isTextField(const QWidget* w);

// Rule 9: nothing but the program's window (and its popups) shows as a
// window of its own. A widget shown before it is placed does, for a moment,
// and takes the keyboard from the window the user is in.
class StrayWindowWatch : public QObject {
public:
    // window names the program's window when it shows.
    explicit StrayWindowWatch(std::function<const QWidget*()> window);
    ~StrayWindowWatch() override;
    // What showed since the watch began, once a widget.
    std::vector<Finding> findings() const { return found_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<const QWidget*()> window_;
    std::vector<Finding> found_;
};

} // namespace velquin::testing

// The rules by what they judge.
#include "tools/testing/screen_accessibility_rules.h"
#include "tools/testing/screen_layout_rules.h"
#include "tools/testing/screen_locale_rules.h"
#include "tools/testing/screen_text_rules.h"
