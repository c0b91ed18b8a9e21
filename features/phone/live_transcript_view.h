#pragma once

// What has been said so far in one call: the final turns with their
// speakers, the AI's tool activity between them and the text still being
// recognised, kept scrolled to the newest line. A painted list: a call of
// thousands of turns redraws only what changed.

#include "core/widgets/screen_base.h"
#include "features/phone/live_transcript_lines.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QStackedLayout;

namespace velquin {

class ElidedLabel;
class RoleLabel;
class TextAction;

class LiveTranscriptModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, GapRole, GlyphRole, ItalicRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The smallest change from the lines shown to these: rows that differ
    // are changed in place, the rest inserted or removed at the end.
    void setLines(std::vector<TranscriptLine> lines);
    const std::vector<TranscriptLine>& lines() const { return lines_; }

private:
    std::vector<TranscriptLine> lines_;
};

class LiveTranscriptDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Heights measured so far (one per text, width and style).
    int cachedHeights() const { return static_cast<int>(heights_.size()); }

private:
    // What a measured height depends on; the text is shared, not copied.
    struct HeightKey {
        QString text;
        int kind = 0;
        int pixelSize = 0;
        bool italic = false;
        int width = 0;
        bool operator==(const HeightKey&) const = default;
        friend size_t qHash(const HeightKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.text, k.kind, k.pixelSize, k.italic, k.width);
        }
    };
    QFont fontFor(const QWidget* view, TranscriptLine::Kind kind, bool italic) const;
    QRect textRect(const QRect& row, int gap, bool glyph) const;
    mutable QHash<HeightKey, int> heights_;
};

// Anchored at the bottom while the reader is there; the top edge fades out.
class LiveTranscriptList : public QListView {
    Q_OBJECT
public:
    static constexpr int kFade = 28;
    explicit LiveTranscriptList(QWidget* parent = nullptr);
    bool followsNewest() const { return followNewest_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool followNewest_ = true;
};

struct LiveTranscriptParams {
    QString callId;
    std::optional<QString> otherSpeaker;
    // The call is not recorded, so no transcript will come.
    bool recordingOff = false;
    std::function<void()> onTurnOnRecording;
    bool operator==(const LiveTranscriptParams& other) const {
        return callId == other.callId && otherSpeaker == other.otherSpeaker &&
               recordingOff == other.recordingOff &&
               static_cast<bool>(onTurnOnRecording) == static_cast<bool>(other.onTurnOnRecording);
    }
};

class LiveTranscriptView : public ScreenBase {
    Q_OBJECT
public:
    enum class Face { recordingOff, listening, lines };
    explicit LiveTranscriptView(LiveTranscriptParams params, QWidget* parent = nullptr);
    void setParams(LiveTranscriptParams params);

    Face face() const { return face_; }
    LiveTranscriptModel* model() const { return model_; }
    LiveTranscriptList* list() const { return list_; }
    TextAction* turnOnRecordingButton() const { return turnOn_; }
    RoleLabel* listeningLabel() const { return listening_; }

protected:
    void build() override;
    void retranslate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    LiveTranscriptParams params_;
    LiveTranscriptMap map_;
    Face face_ = Face::listening;
    QStackedLayout* faces_ = nullptr;
    QWidget* offBlock_ = nullptr;
    ElidedLabel* offText_ = nullptr;
    TextAction* turnOn_ = nullptr;
    RoleLabel* listening_ = nullptr;
    LiveTranscriptList* list_ = nullptr;
    LiveTranscriptModel* model_ = nullptr;
};

} // namespace velquin
