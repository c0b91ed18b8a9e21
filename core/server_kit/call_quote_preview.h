#pragma once

// What a paid call may cost, asked of the service before the call starts:
// a debounced, verified quote of one target, refreshed when the target or
// the wallet changes, dropped when it expires or the app leaves the front.

#include "core/models/call_quote.h"
#include "core/utils/cancel_token.h"
#include "core/utils/clock.h"
#include "core/utils/task_scope.h"
#include "core/widgets/content_rebuild.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/widgets/interactive_surface.h"

#include <QPushButton>

namespace velquin {

using CallQuoteLoader = std::function<QCoro::Task<CallQuote>(CallQuoteTarget, CancelTokenPtr)>;

// The quote request of the shared API client.
QCoro::Task<CallQuote> loadSharedCallQuote(CallQuoteTarget target, CancelTokenPtr cancelToken);

struct CallQuotePreviewParams {
    // None shows an empty box of the reserved height and asks nothing.
    std::optional<CallQuoteTarget> target;
    // One line (the dialler) instead of three.
    bool compact = false;
    CallQuoteLoader loadQuote = loadSharedCallQuote;
    std::function<QDateTime()> clock = [] { return Clock::instance().now(); };
    // A change asks again.
    qint64 walletRevision = 0;
};

class CallQuotePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 500;

    explicit CallQuotePreview(CallQuotePreviewParams params, QWidget* parent = nullptr);
    ~CallQuotePreview() override;

    // The height to reserve for a preview under context.
    static qreal reservedHeight(const QWidget* context, bool compact);

    // New parameters from the screen: asks again unless the target and the
    // wallet revision are unchanged.
    void setParams(CallQuotePreviewParams params);

    enum class Shown { empty, loading, refused, unavailable, expired, quote };
    Shown shown() const;
    const std::optional<CallQuote>& quote() const { return quote_; }
    bool requestRunning() const { return cancel_ != nullptr; }
    // The retry or refresh button, the tappable quote block (null when not shown).
    QPushButton* actionButton() const { return action_; }
    InteractiveSurface* quoteBlock() const { return block_; }
    // Opens the breakdown sheet of the shown quote.
    void openDetails();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clear();
    void schedule();
    void request(quint64 generation);
    void rebuild();
    void keepHeight();
    void onSession(std::optional<bool> present);
    void onForegroundLost();

    CallQuotePreviewParams params_;
    TaskScope tasks_{QStringLiteral("CallQuotePreview")};
    // A press rebuilds the content under the keyboard: it stays on the element.
    RebuildFocus focus_{this};
    quint64 generation_ = 0;
    Clock::TimerId timer_ = 0;
    CancelTokenPtr cancel_;
    std::optional<CallQuote> quote_;
    bool loading_ = false;
    bool expired_ = false;
    bool refused_ = false;
    int keptHeight_ = 0;
    QWidget* content_ = nullptr;
    QPointer<QPushButton> action_;
    QPointer<InteractiveSurface> block_;
};

// The breakdown sheet's content for a quote.
QWidget* callQuoteDetailsContent(const CallQuote& quote, QWidget* context);

} // namespace velquin
