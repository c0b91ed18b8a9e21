#pragma once

// The browser part of an integration's sign-in: open the provider's page in
// the system browser, wait for the one-time code (from the return link, or
// typed by the user), and hand it to the service with the state.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin {

class ApiClient;
class AppTextField;
class IntegrationCodeHolder;

// True once the code reached the service; false when the user closed the
// dialog without one or the screen went first. Throws UserFacingException
// for a bad address or state; when no browser opens, the dialog shows the
// address to open by hand. A failure of the completion passes through. The
// pending return is gone in every case.
QCoro::Task<bool> authorizeIntegration(QWidget* context, std::shared_ptr<ApiClient> api, QString url,
                                       QString state);

// Whether a sign-in address may be opened: https with a host, or the
// service's own origin when that is a plain-http one on this machine (a
// development service serving its own sign-in page).
bool integrationAddressUsable(const QUrl& address, const QUrl& serviceBase);

// The 43-character state and the 16-character code of the flow.
bool validIntegrationState(const QString& state);
bool validIntegrationCode(const QString& code);
// The start of a code: nothing yet outside its alphabet and length.
bool integrationCodeCanGrow(const QString& code);

// The waiting dialog: closes with the code from the return link, or with
// the code the user typed, at most once and only while it is on top. With
// an address (no browser opened it) it shows that address to copy.
class IntegrationReturnDialog : public QWidget {
    Q_OBJECT
public:
    explicit IntegrationReturnDialog(std::shared_ptr<IntegrationCodeHolder> pending,
                                     QWidget* parent = nullptr, std::optional<QUrl> unopened = std::nullopt);

    // The trimmed, upper-cased text typed so far.
    const QString& typedCode() const { return typed_; }
    AppTextField* codeField() const { return field_; }
    QWidget* confirmButton() const { return confirm_; }
    QWidget* cancelButton() const { return cancel_; }
    // The address shown to copy, and its copy button; null while a browser has it.
    AppTextField* addressField() const { return address_; }
    QWidget* copyButton() const { return copy_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finish(std::optional<QString> code);
    bool onTop() const;

    std::shared_ptr<IntegrationCodeHolder> pending_;
    QString typed_;
    bool finished_ = false;
    bool looked_ = false;
    AppTextField* field_ = nullptr;
    QWidget* confirm_ = nullptr;
    QWidget* cancel_ = nullptr;
    AppTextField* address_ = nullptr;
    QWidget* copy_ = nullptr;
};

} // namespace velquin
