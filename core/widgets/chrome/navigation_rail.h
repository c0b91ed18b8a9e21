#pragma once

// The side rail of the signed-in frame: the logo and title, the four
// destinations with the sub-destinations of Phone and You always listed, and
// the signed-in user with settings, profile editing and sign-out. Narrow (72,
// icons with tooltips) or wide (260, labels); the width animates over 200 ms
// and labels show only once the width passes 130. It draws values and calls
// back; the navigation shell decides what the taps do.

#include "core/adaptive/window_size_class.h"
#include "core/widgets/interactive_surface.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace velquin {

class AppGlassContainer;
class AppLocalizations;
class ElidedLabel;
class RailUserAvatar;

struct NavigationRailUser {
    QString name;
    QString email;
    QString avatarAddress;
    QImage avatar; // the decoded picture of the address, once loaded
    bool operator==(const NavigationRailUser& other) const = default;
};

struct NavigationRailState {
    int selectedIndex = 0; // 0 Build, 1 Activity, 2 Phone, 3 You
    int phoneSubIndex = 0;
    int profileSubIndex = 0;
    bool narrow = false;
    // None while the profile loads or when it failed: the user's row is
    // left out, but sign-out stays within reach.
    std::optional<NavigationRailUser> user;
    // False until a profile editor exists to open: no edit entry then.
    bool canEditProfile = true;
    bool operator==(const NavigationRailState& other) const = default;
};

struct NavigationRailActions {
    std::function<void(int index)> onDestinationSelected;
    std::function<void(int position)> onPhoneSub;
    std::function<void(int position)> onProfileSub;
    std::function<void()> onOpenSettings;
    std::function<void()> onEditProfile;
    std::function<void()> onSignOut;
};

// Narrow when collapsed says so; without it, the remembered flag in
// expanded and wide windows and narrow in every other class.
bool navigationRailIsNarrow(std::optional<bool> collapsed, WindowSizeClass sizeClass, bool collapsedFlag);

// The rail's label of a key it knows (its thirteen), else the key itself.
QString navigationRailLabel(const AppLocalizations& catalogue, const QString& key);

// One entry of the rail: a single button node with the label, the selected
// flag and the entry's id; its tooltip is the label while no label shows.
class RailEntry : public InteractiveSurface {
    Q_OBJECT
public:
    enum class Kind { destination, sub, icon, signOut };
    RailEntry(Kind kind, char16_t glyph, QString labelKey, QString id, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    const QString& labelKey() const { return labelKey_; }
    QString label() const { return label_; }
    bool isSelected() const { return selected_; }
    bool showsLabel() const { return showLabel_; }
    bool showsCaret() const { return caret_; }

    void setLabel(const QString& label);
    void setSelected(bool selected);
    void setShowLabel(bool show);
    void setCaret(bool caret);

    QSize sizeHint() const override;

protected:
    void paintBackground(QPainter* painter) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshSemantics();

    Kind kind_;
    char16_t glyph_;
    QString labelKey_;
    QString label_;
    bool selected_ = false;
    bool showLabel_ = false;
    bool caret_ = false;
};

class GlassNavigationRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowWidth = 72;
    static constexpr int kWideWidth = 260;
    static constexpr int kAnimationMs = 200;
    static constexpr int kLabelThreshold = 130;
    static constexpr int kOuterInset = 12;

    explicit GlassNavigationRail(NavigationRailActions actions, QWidget* parent = nullptr);

    // Changing narrow animates the width; everything else shows at once.
    void setState(NavigationRailState state);
    const NavigationRailState& state() const { return state_; }

    // The width the rail has right now (72..260 while animating).
    int railWidth() const { return railWidth_; }
    bool showsLabels() const { return labels_; }
    // The entry with the id ("nav.phone.contacts", "rail.signOut"), or null.
    RailEntry* entry(const QString& id) const;
    QWidget* userBlock() const { return userBlock_; }
    // The avatar, name and e-mail row of the user block; shown with a profile only.
    QWidget* userRow() const { return userRow_; }
    QVariantAnimation* widthAnimation() const { return animation_; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* buildBranding();
    QWidget* buildDestinations();
    QWidget* buildUserBlock();
    RailEntry* addEntry(RailEntry::Kind kind, char16_t glyph, const QString& key, const QString& id,
                        std::function<void()> onTap);
    void setRailWidth(int width);
    void refresh();
    void retranslate();

    NavigationRailActions actions_;
    NavigationRailState state_;
    bool hasState_ = false;
    int railWidth_ = kWideWidth;
    bool labels_ = true;
    AppGlassContainer* glass_ = nullptr;
    QWidget* title_ = nullptr;
    QWidget* userBlock_ = nullptr;
    QWidget* userRow_ = nullptr;
    QWidget* userText_ = nullptr;
    RailUserAvatar* avatar_ = nullptr;
    ElidedLabel* userName_ = nullptr;
    ElidedLabel* userEmail_ = nullptr;
    std::vector<RailEntry*> entries_;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace velquin
