#pragma once

// The caller-id block over the keypad: a loading shape, the load error with
// its retry, or one card (the chosen number, a refused number, or no number
// that can call), and the sheet to choose another caller id.

#include "core/models/registered_numbers.h"
#include "features/phone/keypad_rules.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace velquin {

class AppCard;

class CallerIdSelector : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> retry;
        std::function<void()> openSheet;
        std::function<void()> openNumbers;
    };
    explicit CallerIdSelector(Actions actions, QWidget* parent = nullptr);

    void setView(CallerIdSelectorView view, std::optional<std::vector<ProfileRegisteredNumber>> numbers,
                 std::exception_ptr error);
    CallerIdSelectorView::Kind kind() const { return view_.kind; }
    // The card's text, empty without a card.
    QString cardText() const;
    AppCard* card() const { return card_; }

Q_SIGNALS:
    // After each layout in which the block's height changed.
    void heightChanged(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    Actions actions_;
    CallerIdSelectorView view_;
    std::optional<std::vector<ProfileRegisteredNumber>> numbers_;
    std::exception_ptr error_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    AppCard* card_ = nullptr;
    QString cardText_;
    // The catalogue the texts were built in: one built before the block
    // reached its window is built again when shown.
    QString builtLocale_;
    int reported_ = -1;
};

// The sheet of selectable numbers, the blocked ones under them; answers the
// chosen row's number, none when dismissed.
QCoro::Task<std::optional<QString>> chooseCallerId(QWidget* context,
                                                   std::vector<ProfileRegisteredNumber> selectable,
                                                   std::vector<ProfileRegisteredNumber> blocked,
                                                   std::optional<QString> selected);

} // namespace velquin
