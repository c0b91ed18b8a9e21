#pragma once

// What the consent screens and the feature gates do beyond drawing: open a
// legal document, sign out, and the three gates other features await.

#include "core/i18n/countries.h"
#include "core/providers/provider_container.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velquin {

class AuthService;

namespace consent_routes {
inline const QString legalConsent = QStringLiteral("/legal/consent");
inline const QString jobCalling = QStringLiteral("/legal/job-calling");
inline const QString recordingResponsibility = QStringLiteral("/legal/recording-responsibility");
inline const QString biometric = QStringLiteral("/legal/biometric-consent");
inline const QString manageConsents = QStringLiteral("/legal/manage-consents");
} // namespace consent_routes

// Opens the document for the context's locale in the browser through the
// container's legal-link launcher; a refusal or failure while the context
// is shown becomes the link-failure notification.
QCoro::Task<void> openLegalDocument(QPointer<QWidget> context, ProviderContainer* container,
                                    LegalDocument document, QString fragment = {});

// Signs out through the authentication service and, while the context is
// shown, goes to "/login". A failure the service does not swallow leaves
// the session and the screen as they were.
QCoro::Task<void> signOutToLogin(QPointer<QWidget> context, std::shared_ptr<AuthService> auth);

// The feature gates: true when the profile holds the consent, else the
// consent screen is pushed and its result answered (none counts as false).
// A profile that cannot be read counts as a missing consent; a context gone
// by then answers false without pushing.
QCoro::Task<bool> ensureJobCallingConsent(QWidget* context, ProviderContainer& container);
QCoro::Task<bool> ensureRecordingResponsibilityAccepted(QWidget* context, ProviderContainer& container);
QCoro::Task<bool> ensureBiometricConsent(QWidget* context, ProviderContainer& container);

} // namespace velquin
