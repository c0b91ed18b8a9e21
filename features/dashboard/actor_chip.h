#pragma once

// The pill that names the person an item or a job concerns: a small avatar
// and the contact's name (looked up for a phone number) or the actor as
// written. Nothing shows for the user's own items.

#include "core/widgets/screen_base.h"

#include <QString>

#include <optional>

namespace velquin {

class ContactAvatar;
class ContactsCacheService;
class NameOrNumberText;

// Absent, empty or "personal" in any letter case: no chip.
bool actorChipHidden(const std::optional<QString>& actor);
// A phone number (7 to 15 digits once every other sign is dropped) reads
// as the contacts cache names it; anything else as written.
QString actorChipLabel(const QString& actor, const ContactsCacheService* contacts);

class ActorChip : public ScreenBase {
    Q_OBJECT
public:
    explicit ActorChip(std::optional<QString> actor, QWidget* parent = nullptr);

    void setActor(std::optional<QString> actor);
    QString label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void build() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::optional<QString> actor_;
    QString label_;
    ContactAvatar* avatar_ = nullptr;
    NameOrNumberText* text_ = nullptr;
};

} // namespace velquin
