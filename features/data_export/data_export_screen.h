#pragma once

#include "core/widgets/screen_base.h"
#include "features/consents/consent_page.h"
#include "features/data_export/data_export_state.h"

#include <QPointer>

#include <memory>

class QVBoxLayout;

namespace velquin {

class ElidedLabel;

// "/legal/data-export": asks for an archive of the account's data, follows
// its preparation while shown and opens the download link in the browser.
class DataExportScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit DataExportScreen(QWidget* parent = nullptr);
    ~DataExportScreen() override;

    const DataExportState& state() const;
    bool isPolling() const { return notifier_ && notifier_->isPolling(); }
    // A status read the poll started has not ended yet.
    bool isReading() const { return notifier_ && notifier_->tasks().running() > 0; }
    QWidget* statusArea() const { return status_; }
    // The status area's button, or null when it shows none.
    BusyButton* primaryButton() const { return button_; }

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void runRequest();
    void runDownload();

    std::shared_ptr<DataExportNotifier> notifier_;
    ElidedLabel* intro_ = nullptr;
    QVBoxLayout* statusHost_ = nullptr;
    QPointer<QWidget> status_;
    QPointer<BusyButton> button_;
    QString shownStatus_;
};

} // namespace velquin
