#pragma once

#include "core/auth/security_models.h"

#include <QMetaType>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

Q_DECLARE_METATYPE(velquin::MFAChangeProof)

namespace velquin {

struct MFAChangeDialogText {
    QString title;
    QString message;
    QString confirmLabel;
    bool destructive = false;
};

// The proof dialog's body: password, then an authenticator or backup code,
// the switch between the two, cancel and confirm. Confirm (and Enter in the
// code field) closes it with the MFAChangeProof once it can be sent.
QWidget* buildMFAChangeDialog(QWidget* context, const MFAChangeDialogText& text);

// The proof, or none when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<MFAChangeProof>> askForMFAChangeProof(QWidget* context, MFAChangeDialogText text);

// The codes once, one per line, with "Copy codes" and "I've saved my codes";
// only its button closes it.
QWidget* buildBackupCodesDialog(QWidget* context, const QStringList& codes);
QCoro::Task<void> showBackupCodes(QWidget* context, QStringList codes);

} // namespace velquin
