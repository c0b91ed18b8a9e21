#pragma once

// One conversation: title and date, the recording with its player, what the
// receptionist collected, the summary, the call's events and action items
// and the transcript; from the header it is copied, shared, deleted, or
// asked about. Shown by "/conversation/:id", pushed from the list on
// compact windows, or embedded in the list's detail pane.

#include "core/models/action_response.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"
#include "core/widgets/screen_base.h"
#include "features/conversations/recording_card.h"
#include "features/conversations/transcript_view.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

namespace velquin {

class AppSectionHeader;

class ActivityListAnchor;
class AppPageHeader;
class ConversationDetailNotifier;
class ElidedLabel;
class RecordingPlayer;
class ScrollVisibilityNotifier;
struct ConversationDetailState;
struct RecordingPlayerState;

struct ConversationDetailArgs {
    Json conversation = Json::object();
    bool embedded = false;
    std::function<void()> onClose;
    std::function<void()> onDeleted;
};

// The record "/conversation/:id" opens with: the navigation's extra when it
// names the id, else only the id.
Json conversationRouteRecord(const QString& id, const QVariant& extra);

class ConversationDetailScreen : public ScreenBase {
    Q_OBJECT
public:
    enum class View { loading, error, askAi, content };

    explicit ConversationDetailScreen(ConversationDetailArgs args, QWidget* parent = nullptr);
    ~ConversationDetailScreen() override;

    View view() const { return view_; }
    const Json& conversation() const { return conversation_; }
    const std::vector<ActionResponse>& actions() const { return actions_; }
    bool actionsLoaded() const { return actionsLoaded_; }
    bool isPlaying() const { return isPlaying_; }
    bool followPlayback() const { return followPlayback_; }
    qint64 positionMs() const { return positionMs_; }
    std::optional<int> currentTurnIndex() const { return currentTurnIndex_; }
    AppPageHeader* header() const { return header_; }
    TranscriptView* transcript() const { return transcript_; }
    RecordingCard* recordingCard() const { return recording_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* askAiPanel() const { return askAi_; }
    // The overflow menu's entries as they stand.
    QStringList menuLabels() const { return menuLabels_; }

    void enterAskAiMode();
    void goBack();
    QCoro::Task<void> togglePlay(QString url);
    void playFrom(qint64 seconds);
    void seekTo(qint64 seconds);
    QCoro::Task<void> deleteConversation();
    QCoro::Task<void> toggleStatus(QString id);
    QCoro::Task<void> deleteItem(QString id);
    void copyConversation();
    void shareConversation();
    void setFollowPlayback(bool follow);

protected:
    void build() override;
    void retranslate() override;
    void retheme() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString id() const;
    const Json& source() const;
    QCoro::Task<void> fetchDetails();
    QCoro::Task<void> fetchActions();
    void startFetchActions();
    void onDetailState(const ConversationDetailState& previous, const ConversationDetailState& next);
    void render();
    void renderHeader();
    void renderContent();
    void renderTranscript();
    QWidget* buildSummary(bool placeholder);
    QWidget* buildActions();
    QWidget* buildLoadingView();
    void setView(View view);
    void openItem(const ActionResponse& item);
    void handleHeaderAction(const QString& kind);
    void onPlayerState(const RecordingPlayerState& state);
    void onPosition(qint64 ms);
    void scrollToTurn(int index);
    void scrollToBottomIfSticky();
    void animateScrollTo(int value, int baseMs);
    // The action button of windows below the expanded class.
    void placeFab();
    // A floating button over the column (the window's, or the page's own)
    // keeps its corner: the scrolled column ends above it.
    void keepFloatingButtonCorner();
    bool ensurePlayer();

    ConversationDetailArgs args_;
    Json conversation_;
    bool isLoading_ = true;
    std::exception_ptr error_;
    std::vector<ActionResponse> actions_;
    bool actionsLoaded_ = false;
    quint64 actionsGeneration_ = 0;
    bool askAiMode_ = false;
    View view_ = View::loading;

    std::shared_ptr<ConversationDetailNotifier> detail_;
    quint64 detailListener_ = 0;
    std::optional<Json> detailRecord_;
    std::vector<ProviderSubscription> listens_;
    std::weak_ptr<ScrollVisibilityNotifier> scrollVisibility_;

    QVBoxLayout* frame_ = nullptr;
    AppPageHeader* header_ = nullptr;
    QString headerKey_;
    QStringList menuLabels_;
    QWidget* dateLine_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QPointer<QWidget> loadingView_;
    QPointer<QWidget> errorView_;
    QPointer<QWidget> askAi_;
    QPointer<RecordingCard> recording_;
    QPointer<QWidget> collected_;
    QPointer<QWidget> summary_;
    QPointer<QWidget> actionsBlock_;
    QPointer<QWidget> transcriptBlock_;
    QPointer<AppSectionHeader> transcriptHeader_;
    QPointer<TranscriptView> transcript_;
    QPointer<QWidget> transcriptPlaceholder_;
    std::unique_ptr<ActivityListAnchor> anchor_;
    QPointer<QVariantAnimation> scrollAnimation_;
    QPointer<QWidget> shareButton_;
    QPointer<QWidget> fab_;
    QPointer<QWidget> followedButton_;
    QWidget* buttonRoom_ = nullptr;

    // Transcript following.
    bool stickToBottom_ = true;
    bool followPlayback_ = true;
    std::optional<int> currentTurnIndex_;

    // The recording player: made at the first play.
    std::unique_ptr<RecordingPlayer> player_;
    bool playerReady_ = true;
    bool isPlaying_ = false;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
    std::optional<QString> loadedRecordingUrl_;
};

void registerConversationDetailScreen();

} // namespace velquin
