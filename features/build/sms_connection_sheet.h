#pragma once

// How to connect an outside AI client to the account's text messages: the
// sender numbers, instructions per client, the endpoint address to copy,
// the apps already granted text-message access, and the way to the
// developer settings for apps and API keys.

#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/build/build_sources.h"
#include "features/build/workflow_readiness.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace velquin {

enum class SmsClient { claude, chatGpt, other };

// The API base followed by "/mcp/sms": what is shown and what is copied.
QString smsConnectionEndpoint();

class SMSConnectionSheet : public ScreenBase {
    Q_OBJECT
public:
    explicit SMSConnectionSheet(QWidget* parent = nullptr);

    SmsClient client() const { return client_; }
    void selectClient(SmsClient client);
    void copyEndpoint();
    // Closes the sheet, then pushes the route.
    void openSettings(const QString& route);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* grantsPart();

    SmsClient client_ = SmsClient::claude;
    AsyncValue<WorkflowReadiness> readiness_;
    AsyncValue<std::vector<OAuthGrant>> grants_;
    QVBoxLayout* root_ = nullptr;
    QPointer<QWidget> body_;
    RebuildFocus focus_{this};
};

// Shows the sheet titled "workflowSmsConnect"; completes when it closes.
QCoro::Task<void> showSMSConnectionSheet(QWidget* context);

} // namespace velquin
