#pragma once

// The way back to the workflow whose setup step the user is on: a button
// "Continue <workflow> setup" that returns to its workspace, and a close
// button that forgets it. Shows nothing without a signed-in profile or a
// remembered workflow. Making it early loads the remembered workflow.

#include "core/models/velquin_capability.h"
#include "core/widgets/screen_base.h"

#include <QPointer>

#include <optional>

class QToolButton;

namespace velquin {

class AppCard;
class ElidedLabel;
class KitGlyph;

class WorkflowReturnBanner : public ScreenBase {
    Q_OBJECT
public:
    explicit WorkflowReturnBanner(QWidget* parent = nullptr);

    std::optional<VelquinCapability> remembered() const { return remembered_; }
    // An outlined button whose label wraps, so a long workflow name fits
    // a compact window in every language.
    AppCard* continueButton() const { return continue_; }
    QToolButton* closeButton() const { return close_; }

    // What the two buttons do.
    void continueSetup();
    void dismiss();

protected:
    void build() override;
    void retranslate() override;

private:
    void follow(const QString& userId);
    void present(std::optional<VelquinCapability> capability);
    void applyTexts();

    QString userId_;
    std::optional<VelquinCapability> remembered_;
    ProviderSubscription memory_;
    AppCard* continue_ = nullptr;
    KitGlyph* arrow_ = nullptr;
    ElidedLabel* label_ = nullptr;
    QToolButton* close_ = nullptr;
};

} // namespace velquin
