#pragma once

// The acknowledgement sheet over a call screen: why recording is the user's
// responsibility, a check box, and Accept (which saves the consent on the
// profile) or Cancel. It covers its host whole and keeps the keyboard.

#include "core/providers/provider_container.h"
#include "core/utils/task_scope.h"
#include "core/widgets/screen_base.h"
#include "features/phone/in_call_recording_guards.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QScrollArea;

namespace velquin {

class ElidedLabel;
class ModalFocusTrap;

class InCallRecordingConsentSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;
    // The version written when the user accepts here.
    static inline const QString kVersion = QStringLiteral("2026-05-16");

    // onResult: true once the consent is saved, false when cancelled.
    InCallRecordingConsentSheet(std::function<void(bool)> onResult, ProviderContainer* container,
                                QWidget* parent);
    ~InCallRecordingConsentSheet() override;

    bool isSaving() const { return saving_; }
    bool isAcknowledged() const;
    QString errorText() const;
    QCheckBox* checkBox() const { return check_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* panel() const { return panel_; }

    void cancel();
    void accept();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place();
    void refresh();
    QCoro::Task<void> save(TaskScope::Guard guard);

    std::function<void(bool)> onResult_;
    ProviderContainer* container_;
    bool saving_ = false;
    // Placed on the window's bottom edge (a compact window), not inset.
    bool atEdge_ = true;
    QWidget* panel_;
    QScrollArea* scroll_;
    QCheckBox* check_;
    ElidedLabel* error_;
    QPushButton* cancel_;
    QPushButton* accept_;
    QWidget* spinner_;
    ModalFocusTrap* trap_ = nullptr;
    TaskScope tasks_{QStringLiteral("RecordingConsentSheet")};
};

// A call view's one consent sheet and its one open answer: a second asker
// gets the same answer, the answer closes the sheet, and an answer still
// open when the view goes completes false.
class InCallConsentPrompt {
public:
    explicit InCallConsentPrompt(ScreenBase* host) : host_(host) {}
    QCoro::Task<bool> request();
    void resolve(bool answer);
    InCallRecordingConsentSheet* sheet() const { return sheet_; }

private:
    ScreenBase* host_;
    RecordingConsentAsk ask_;
    QPointer<InCallRecordingConsentSheet> sheet_;
};

} // namespace velquin
