/*
 * Declares the screen that holds the typed number, the chosen caller id, the registered numbers
 * and the call state in one widget. Keys, keyboard, mouse and clipboard have entry points here,
 * and the private refresh methods are split by area: display, price, buttons and arrangement. The
 * getters expose that state and the child widgets without handing over ownership. The caller-id
 * sheet and the call run as coroutines, so their state has to live in members that outlast a
 * single event.
 */
#pragma once

// The dial pad: the number as typed with a matching contact's name or one
// suggestion, the caller-id card and sheet, the rate or price of the call,
// the keys, and the call button. The hardware keyboard types digits, "+",
// "*" and "#"; Enter calls; Control or Command with V pastes.

#include "core/models/registered_numbers.h"
#include "core/widgets/screen_base.h"
#include "features/phone/keypad_rules.h"

#include <QPointer>

#include <optional>
#include <vector>

// Forward declarations are enough here because the header holds these types through pointers. A
// source file that calls into one of them needs its own include. KeypadSuggestion and KeypadLayout
// are used by value, so their full definitions must come from an include above.
class QScrollArea;
class QVBoxLayout;

namespace velquin {

class CallQuotePreview;
class CallerIdSelector;
class DialKey;
class KeypadNumberLine;
class KeypadRateLookup;
class KeypadRoundButton;
class KeypadSuggestions;
class PhoneNumberText;
class RoleLabel;

class KeypadView : public ScreenBase {
    Q_OBJECT
public:
    explicit KeypadView(QWidget* parent = nullptr);
    ~KeypadView() override;

    // The operations behind the keys, the keyboard and the clipboard.
    void pressKey(QChar key);
    void backspace();
    void paste();
    void placeCall();
    void selectSuggestion(const KeypadSuggestion& suggestion);
    void chooseCallerId(const QString& number);

    // Returns a reference to the member, so it follows later changes and is valid while the view
    // lives. Copy it to keep a number as it was.
    const QString& rawNumber() const { return raw_; }
    QString displayedNumber() const;
    // An unset value is distinct from an empty string, so test the optional itself before reading
    // the text.
    const std::optional<QString>& selectedCallerId() const { return selected_; }
    const std::optional<QString>& savedRefusedCallerId() const { return savedRefused_; }
    bool canCall() const;
    // Hides QWidget::layout() for callers holding a KeypadView. Write QWidget::layout() to reach
    // the Qt layout object.
    KeypadLayout layout() const { return layout_; }
    KeypadNumberLine* numberLine() const { return numberLine_; }
    KeypadSuggestions* suggestions() const { return suggestions_; }
    PhoneNumberText* detailNumber() const { return detailNumber_; }
    CallerIdSelector* callerIdSelector() const { return selector_; }
    KeypadRoundButton* callButton() const { return call_; }
    KeypadRoundButton* deleteButton() const { return erase_; }
    DialKey* key(QChar character) const;
    KeypadRateLookup* rateLookup() const { return rate_; }
    // The price area's text (a rate), empty otherwise.
    QString priceText() const;
    bool priceLoading() const;
    CallQuotePreview* quotePreview() const;
    // Ends when the call sheet or the call it started ends (tests).
    bool callInFlight() const { return callInFlight_; }

protected:
    void build() override;
    void retranslate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onNumbers(const AsyncValue<RegisteredNumbersData>& value);
    void applySelector();
    void loadPreferredCallerId();
    void savePreferredCallerId(const QString& id);
    QCoro::Task<void> openCallerIdSheet();
    // A member coroutine goes on using the view's members when it resumes after a suspension, so
    // the view must still exist at that point.
    QCoro::Task<void> call();
    void numberChanged();
    void updateRate();
    void refreshDisplay();
    void refreshPrice();
    void refreshButtons();
    void arrange();
    void ensureFocus();
    void showPasteMenu(QPoint globalPos);

    QString raw_;
    std::optional<QString> selected_;
    std::optional<QString> savedRefused_;
    bool preferenceLoadStarted_ = false;
    bool suggestionTaken_ = false;
    std::optional<qreal> callerIdHeight_;
    bool callInFlight_ = false;
    bool arranged_ = false;
    KeypadLayout layout_;

    // Unset and set to an empty list are two different states, so a check for numbers has to look
    // at both.
    std::optional<std::vector<ProfileRegisteredNumber>> numbers_;
    bool numbersFailed_ = false;
    std::exception_ptr numbersError_;
    bool subscriptionsLoaded_ = false;
    bool hasWallet_ = false;
    qint64 walletRevision_ = 0;

    // The raw widget pointers start null, so code that may run before they are assigned has to
    // test them. Clearing one does not delete its widget.
    QWidget* secondary_ = nullptr;
    CallerIdSelector* selector_ = nullptr;
    QWidget* price_ = nullptr;
    RoleLabel* rateText_ = nullptr;
    QWidget* rateRing_ = nullptr;
    // Unlike the raw pointers around it, this one turns null by itself when the preview is
    // destroyed. Test it at each use instead of keeping a plain copy.
    QPointer<CallQuotePreview> quote_;
    QWidget* numberBlock_ = nullptr;
    KeypadNumberLine* numberLine_ = nullptr;
    QWidget* detail_ = nullptr;
    PhoneNumberText* detailNumber_ = nullptr;
    KeypadSuggestions* suggestions_ = nullptr;
    QWidget* grid_ = nullptr;
    QList<DialKey*> keys_;
    KeypadRoundButton* call_ = nullptr;
    KeypadRoundButton* erase_ = nullptr;
    QWidget* reserve_ = nullptr;
    QScrollArea* bodyScroll_ = nullptr;
    QWidget* bodyContent_ = nullptr;
    QScrollArea* secondaryScroll_ = nullptr;
    QWidget* fitted_ = nullptr;
    KeypadRateLookup* rate_ = nullptr;
    // Held by value, so it is destroyed with the other members, before the QWidget base destructor
    // deletes the remaining child widgets.
    ProviderSubscription nameWatch_;
    QString nameDigits_;
    std::vector<KeypadSuggestion> nameSuggestions_;
};

} // namespace velquin
