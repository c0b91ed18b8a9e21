#pragma once

// The model and voice fields of every form that stores an AI choice, and the
// retry row under the model field when the catalogue of its service id
// failed. Both fields offer "Use my default" first, so a stored choice may
// stay empty and follow the account's (or a template's) default. They never
// reconcile one choice with the other: a form that changes the model calls
// AIModelsResponse::reconcileVoice itself.

#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/screen_base.h"
#include "features/settings/ai_model_options.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velquin {

class AppLocalizations;

// The model field's entries: the default entry naming the model it stands
// for, one entry per option in catalogue order (the default one marked), and
// a current id the catalogue does not offer, kept last.
std::vector<AppDropdownEntry> aiModelEntries(const AppLocalizations& l10n,
                                             const std::optional<AIModelsResponse>& catalogue,
                                             const QString& currentModel, const QString& inheritedModel);
// The voice field's entries: the default entry, the voices, and a current
// voice none of them carries.
std::vector<AppDropdownEntry> aiVoiceEntries(const AppLocalizations& l10n,
                                             const std::vector<AIVoiceOption>& voices,
                                             const QString& currentVoice);

struct AIModelDropdownParams {
    QString serviceId;
    QString label;
    QString currentModel;   // empty: the default entry
    QString inheritedModel; // what an enclosing object supplies for an empty choice
    std::function<void(const QString&)> onChanged;
};

// "Couldn't load AI models." with a retry that asks for the catalogue of
// the service id again; the retry is disabled while it loads.
class AIModelOptionsRetry : public ScreenBase {
    Q_OBJECT
public:
    explicit AIModelOptionsRetry(QString serviceId, QWidget* parent = nullptr);

    QPushButton* retryButton() const { return retry_; }

protected:
    void build() override;
    void retranslate() override;

private:
    QString serviceId_;
    QLabel* text_ = nullptr;
    QPushButton* retry_ = nullptr;
};

// What both fields are: a drop-down over the catalogue of one service id,
// rebuilt whenever the catalogue or the form's inputs change.
class AICatalogueField : public ScreenBase {
    Q_OBJECT
public:
    AppDropdownField* field() const { return field_; }

protected:
    AICatalogueField(QString serviceId, const char* objectName, QWidget* parent);

    void build() override;
    void retranslate() override { refresh(); }
    // Sets the field from the catalogue and the inputs as they are now.
    void refresh();

    const QString& serviceId() const { return serviceId_; }
    const std::optional<AIModelsResponse>& catalogueValue() const { return catalogue_.value; }
    bool catalogueFailed() const { return catalogue_.hasError(); }

private:
    virtual QString label() const = 0;
    virtual std::vector<AppDropdownEntry> entries() const = 0;
    virtual QString current() const = 0;
    // The user picked the entry with this value.
    virtual void picked(const QString& value) = 0;
    // What stands under the field, and how it follows a refresh.
    virtual void addBelow(QVBoxLayout*) {}
    virtual void refreshed() {}

    QString serviceId_;
    AsyncValue<AIModelsResponse> catalogue_;
    AppDropdownField* field_ = nullptr;
};

class AIModelDropdown : public AICatalogueField {
    Q_OBJECT
public:
    explicit AIModelDropdown(AIModelDropdownParams params, QWidget* parent = nullptr);

    // New inputs from the form; the service id stays the one it was made with.
    void setParams(AIModelDropdownParams params);

    // Shown while the catalogue failed.
    AIModelOptionsRetry* retryRow() const { return retry_; }

private:
    QString label() const override { return params_.label; }
    std::vector<AppDropdownEntry> entries() const override;
    QString current() const override { return params_.currentModel; }
    void picked(const QString& model) override;
    void addBelow(QVBoxLayout* column) override;
    void refreshed() override;

    AIModelDropdownParams params_;
    AIModelOptionsRetry* retry_ = nullptr;
};

struct AIVoiceDropdownParams {
    QString serviceId;
    QString label;
    QString currentModel; // the two models only decide which voices are offered
    QString inheritedModel;
    QString currentVoice; // empty: the default entry
    std::function<void(const QString&)> onChanged;
};

class AIVoiceDropdown : public AICatalogueField {
    Q_OBJECT
public:
    explicit AIVoiceDropdown(AIVoiceDropdownParams params, QWidget* parent = nullptr);

    void setParams(AIVoiceDropdownParams params);

    // The voices of the resolved model; without a catalogue (loading,
    // failed, no options) the fallback voices for an empty or "gemini"
    // model (the inherited one when the model is empty), else none.
    static std::vector<AIVoiceOption> voicesFor(const std::optional<AIModelsResponse>& catalogue,
                                                const QString& modelId, const QString& inheritedModel);

private:
    QString label() const override { return params_.label; }
    std::vector<AppDropdownEntry> entries() const override;
    QString current() const override { return params_.currentVoice; }
    void picked(const QString& voice) override;

    AIVoiceDropdownParams params_;
};

} // namespace velquin
