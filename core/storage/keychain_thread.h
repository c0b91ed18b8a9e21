#pragma once

#include <QFuture>
#include <QString>

#include <qt6keychain/keychain.h>

namespace velquin {

// qtkeychain's jobs all run on one thread of their own, whose event loop
// takes each of the Secret Service's answers as it comes: a keychain request
// is not held up, round trip after round trip, by whatever the UI thread is
// doing. No other thread uses qtkeychain.
enum class KeychainJob { Read, Write, Remove };

struct KeychainJobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text; // what a read found
};

// Runs one job on the keychain's thread; the future finishes with its outcome.
QFuture<KeychainJobOutcome> runKeychainJob(KeychainJob kind, QString service, QString key,
                                           QString value = {});

} // namespace velquin
