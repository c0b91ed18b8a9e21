#pragma once

// The blocks every in-call screen is made of: the round control button, the
// computer-audio status line, the notice card with its notice and tone, and
// the card surface the picker and the notice share. They hold no call state:
// each action is a callback of the screen that uses them.

#include "core/theme/app_colors.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace velquin {

class ElidedLabel;
class KitGlyph;
class TextAction;

// A colour role of the theme in force when the colour is read.
inline ThemedColor roleColor(QColor AppColors::*role) {
    return [role](const AppColors& c) { return c.*role; };
}

enum class InCallNoticeTone { warning, error };

struct InCallNotice {
    QString title;
    std::optional<QString> body;
    // A system settings page; only the screen-recording notice has one.
    std::optional<QUrl> settingsLink;
    InCallNoticeTone tone = InCallNoticeTone::error;
    bool operator==(const InCallNotice&) const = default;
};

struct InCallControlParams {
    char16_t icon = 0;
    QString label;
    // None: the button is disabled.
    std::function<void()> onTap;
    // Read instead of the label; the value after it (a running clock).
    std::optional<QString> semanticLabel;
    QString spokenValue;
    bool isActive = false;
    ThemedColor activeColor;     // primary text by default
    ThemedColor activeIconColor; // the page background by default
    // A filled action (hang-up, accept, a running recording).
    ThemedColor background;
    ThemedColor foreground; // white content on the danger and success colours by default
    std::optional<bool> toggled;
    std::optional<bool> expanded;
    int diameter = 64;
    bool labelShown = true;
    bool tabularLabel = false;
};

class InCallControlButton : public InteractiveSurface {
    Q_OBJECT
public:
    static constexpr int kIconSize = 28;
    static constexpr int kLabelGap = 8;

    explicit InCallControlButton(InCallControlParams params, QWidget* parent = nullptr);
    void setParams(InCallControlParams params);
    const InCallControlParams& params() const { return params_; }

    QColor fillColor() const;
    QColor iconColor() const;
    bool hasBorder() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF circle() const;
    void apply();

    InCallControlParams params_;
};

// A close button of 48 by 48 with the close glyph.
class InCallCloseButton : public InteractiveSurface {
    Q_OBJECT
public:
    InCallCloseButton(int glyphSize, std::function<void()> onClose, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {48, 48}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int glyphSize_;
};

// The surface of the device picker and the notice: surface colour, a
// hairline, 16-pixel corners and the theme's card shadow around it.
class InCallCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShadowMargin = 12;
    explicit InCallCard(QWidget* parent = nullptr);
    // The card's own rectangle inside the shadow's margin.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class InCallComputerAudioStatus : public QWidget {
    Q_OBJECT
public:
    explicit InCallComputerAudioStatus(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ElidedLabel* label_;
};

class InCallNoticeCard : public InCallCard {
    Q_OBJECT
public:
    // onSettings: offered only when the notice has a settings link.
    InCallNoticeCard(InCallNotice notice, std::function<void()> onClose,
                     std::function<void()> onSettings = {}, QWidget* parent = nullptr);
    void setNotice(InCallNotice notice);
    const InCallNotice& notice() const { return notice_; }
    TextAction* settingsButton() const { return settings_; }
    InCallCloseButton* closeButton() const { return close_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply();

    InCallNotice notice_;
    std::function<void()> onSettings_;
    KitGlyph* icon_;
    ElidedLabel* title_;
    ElidedLabel* body_;
    TextAction* settings_;
    QWidget* settingsGap_;
    InCallCloseButton* close_;
};

// Puts notice on card, made in parent the first time; with none, hides the
// card and lets it go. True when the card shows a notice.
bool showInCallNotice(QPointer<InCallNoticeCard>& card, const std::optional<InCallNotice>& notice,
                      QWidget* parent, std::function<void()> onClose, std::function<void()> onSettings);

} // namespace velquin
