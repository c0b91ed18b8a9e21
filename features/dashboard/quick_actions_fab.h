#pragma once

// The quick-action button as the client offers it: entries gated by the
// services, the item and event sheets, "/job/create", "/chat", and the
// recorder and live-AI starts. The scaffold places one on Build and
// Activity; a conversation places its own with its call id and actor.

#include "core/widgets/chrome/actions_fab.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QWidget;

namespace velquin {

class ProviderContainer;

struct QuickActionsFabOptions {
    std::optional<QString> callSid;
    std::optional<QString> defaultActor;
    // Told about an item created from the sheet (none when only "saved").
    std::function<void(std::optional<QVariant> item)> onCreated;
    std::function<void()> onAskAi;
    QPointer<QAbstractScrollArea> scrollArea;
    bool inRail = false;
};

// The inputs of a button whose sheets open over owner; the container is
// read when an entry runs (the application's when null).
ActionsFabInputs quickActionsFabInputs(QWidget* owner, ProviderContainer* container,
                                       QuickActionsFabOptions options = {});

// Maps what the event sheet answered: true is a save, another value an item.
ItemSheetAnswer eventSheetAnswer(const std::optional<QVariant>& result);

} // namespace velquin
