#pragma once

// Why a call the user wanted recorded is not: the service's notice, what it
// means for the record control, and the warning box the call view shows.

#include "core/calling/webrtc_call_service.h"
#include "core/widgets/screen_base.h"

#include <QStringList>

#include <optional>

namespace velquin {

class AppLocalizations;
class ElidedLabel;

// Manual recording may not start, unless only the credits were short.
bool blocksManualStart(const RecordingUnavailableNotice& notice);
// A banner for one of the calls, unless only the credits were short.
bool showsBannerFor(const RecordingUnavailableNotice& notice, const QStringList& callIds);
QString bannerMessage(const RecordingUnavailableNotice& notice, const AppLocalizations& l10n);

// Shows nothing unless the current notice is about one of its calls.
class RecordingUnavailableBanner : public ScreenBase {
    Q_OBJECT
public:
    explicit RecordingUnavailableBanner(QStringList callIds, QWidget* parent = nullptr);
    void setCallIds(QStringList callIds);
    // A held banner stays hidden whatever the notice (another one shows it).
    void setHeld(bool held);
    bool isShown() const { return shown_; }
    QString message() const;

protected:
    void build() override;
    void retranslate() override { refresh(); }
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QStringList callIds_;
    std::optional<RecordingUnavailableNotice> notice_;
    bool shown_ = false;
    bool held_ = false;
    QWidget* box_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* body_ = nullptr;
};

} // namespace velquin
