#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/content_rebuild.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace velquin {

class AppLocalizations;

// A title or sentence of a failure view: a catalogue entry, read again in
// each language the view is shown in, or a text fixed by the caller.
class RecoveryText {
public:
    using Entry = QString (AppLocalizations::*)() const;
    RecoveryText(Entry entry) : entry_(entry) {}
    RecoveryText(QString fixed) : fixed_(std::move(fixed)) {}
    QString in(const AppLocalizations& catalogue) const;

private:
    Entry entry_ = nullptr;
    QString fixed_;
};

// The kit's one Retry: a text button with the clockwise arrow and the
// catalogue's "Retry" (or label) in the label-large style at the window's
// text scale. Failed loads everywhere offer it in this look.
QPushButton* retryButton(QWidget* parent, const QString& objectName = QStringLiteral("recovery.retry"),
                         const std::optional<QString>& label = std::nullopt);

// A failed load in place: an optional title, the error's public sentence
// (never the service's wording; the fallback for a failure the error display
// does not name) and a Retry button. Screen readers announce it when shown.
class RecoveryErrorView : public QWidget {
    Q_OBJECT
public:
    RecoveryErrorView(std::exception_ptr error, std::function<void()> retry,
                      std::optional<RecoveryText> errorTitle = std::nullopt,
                      std::optional<RecoveryText> fallbackMessage = std::nullopt, QMargins padding = {},
                      QWidget* parent = nullptr);

    QString message() const;
    QPushButton* retryButton() const { return retry_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();
    void reword();

    std::exception_ptr error_;
    std::function<void()> onRetry_;
    std::optional<RecoveryText> title_, fallback_;
    QLabel* titleLabel_ = nullptr;
    QLabel* messageLabel_;
    QPushButton* retry_;
};

// The child, or with an error the error view in its place; with
// keepContent the error view stands above the child, which keeps the rest
// of the height. setError may be called from the view's own Retry handler:
// the old view goes once the handler is done, and a Retry that fails again
// at once keeps the keyboard on the new view's Retry.
class RecoverableContent : public QWidget {
    Q_OBJECT
public:
    RecoverableContent(QWidget* child, std::function<void()> retry,
                       std::optional<RecoveryText> errorTitle = {}, bool keepContent = false,
                       QWidget* parent = nullptr);

    void setError(std::exception_ptr error);
    RecoveryErrorView* errorView() const { return errorView_; }
    QWidget* child() const { return child_; }

private:
    QPointer<QWidget> child_;
    std::function<void()> retry_;
    std::optional<RecoveryText> title_;
    bool keep_;
    QPointer<RecoveryErrorView> errorView_;
    RebuildFocus focus_{this};
};

// A column of the error view over the data a failed refresh or reload kept.
QWidget* recoveryOverKeptData(RecoveryErrorView* error, QWidget* data, QWidget* parent);

// What a screen shows for an asynchronous value: the data (also while the
// same value refreshes), the loading view (first load, and a reload after
// something it watches changed), or on a failure the error view, above the
// data it had when there was some. The error builder is kept for callers
// that pass one; failures always show the error view.
template <typename T>
QWidget* recoverableWhen(const AsyncValue<T>& value, QWidget* parent,
                         const std::function<QWidget*(const T&, QWidget*)>& data,
                         const std::function<QWidget*(std::exception_ptr, QWidget*)>& /*error*/,
                         const std::function<QWidget*(QWidget*)>& loading, std::function<void()> retry,
                         std::optional<RecoveryText> errorTitle = std::nullopt) {
    if (!value.hasError()) {
        if (value.value && !(value.isLoading() && value.reloading))
            return data(*value.value, parent);
        return loading(parent);
    }
    auto* view = new RecoveryErrorView(value.error, std::move(retry), std::move(errorTitle), std::nullopt,
                                       QMargins(16, 16, 16, 16), parent);
    if (!value.value)
        return view;
    return recoveryOverKeptData(view, data(*value.value, nullptr), parent);
}

} // namespace velquin
