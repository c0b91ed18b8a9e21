#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"
#include "features/inbound_agents/inbound_agent_providers.h"

#include <QPointer>

class QPushButton;
class QVBoxLayout;

namespace velquin {

class AppListTile;

// The row's second line: the opt-out date and the note, either, or none.
std::optional<QString> optOutSubtitle(const RecordingOptOutEntry& entry, const AppLocalizations& l10n,
                                      const QString& localeTag);

// "/inbound-agents/recording-optouts": callers who asked not to be recorded;
// a number is removed only after a confirmation.
class RecordingOptOutsScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit RecordingOptOutsScreen(QWidget* parent = nullptr);

    QList<AppListTile*> rows() const;
    QWidget* body() const { return body_; }
    void remove(const RecordingOptOutEntry& entry);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void retry();

    AsyncValue<std::vector<RecordingOptOutEntry>> entries_;
    QVBoxLayout* page_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* bodyHost_ = nullptr;
    QPointer<QWidget> body_;
};

} // namespace velquin
