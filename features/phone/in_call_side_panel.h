#pragma once

// The side of a call view in large windows: the ask-AI chat about the call's
// conversation, or the narrow rail it collapses to. The chat comes from the
// conversation screens, which register how it is made; without it the call
// views show no side at all.

#include "core/widgets/interactive_surface.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace velquin {

struct AskAiPanelRequest {
    QString conversationId;
    // The call form: hints and the empty text speak of the call.
    bool callForm = true;
    bool showHeader = true;
    std::function<void()> onHide;
    bool autofocus = false;
};
using AskAiPanelFactory = std::function<QWidget*(const AskAiPanelRequest& request)>;

void setAskAiChatPanelFactory(AskAiPanelFactory factory);
bool hasAskAiChatPanel();
// Null without a registered factory.
QWidget* createAskAiChatPanel(const AskAiPanelRequest& request);

// 48 wide: the chat and AI glyphs and "Ask AI" turned a quarter
// counter-clockwise; one button that opens the chat.
class CollapsedChatRail : public InteractiveSurface {
    Q_OBJECT
public:
    static constexpr int kWidth = 48;
    explicit CollapsedChatRail(std::function<void()> onExpand, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kWidth, 200}; }
    QSize minimumSizeHint() const override { return {kWidth, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
};

// Fills side with the rail while collapsed (onExpand opens the chat), else
// with the chat about conversationId (onHide collapses it); each is made
// once and the other goes. The row's stretch is the caller's.
void fillAskAiSide(QWidget* side, QPointer<CollapsedChatRail>& rail, QPointer<QWidget>& panel, bool collapsed,
                   const QString& conversationId, std::function<void()> onExpand,
                   std::function<void()> onHide);

} // namespace velquin
