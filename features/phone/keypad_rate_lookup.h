#pragma once

// The per-minute rate under the keypad for accounts without a prepaid
// wallet: asked 500 ms after the last change, from seven digits, and shown
// only when no later change started another lookup.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

class ClockTimer;

class KeypadRateLookup : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDelayMs = 500;
    using Lookup =
        std::function<QCoro::Task<std::optional<double>>(QString digits, std::optional<QString> callerId)>;

    KeypadRateLookup(Lookup lookup, std::function<void()> changed, QObject* parent = nullptr);
    ~KeypadRateLookup() override;

    // After every change of the number, the caller id or the subscriptions.
    void update(const QString& raw, const std::optional<QString>& callerId, bool subscriptionsLoaded,
                bool hasWallet);
    std::optional<double> rate() const { return rate_; }
    bool isLoading() const { return loading_; }
    int lookups() const { return lookups_; }

private:
    QCoro::Task<void> ask(QString digits, std::optional<QString> callerId, quint64 generation);

    Lookup lookup_;
    std::function<void()> changed_;
    ClockTimer* timer_;
    quint64 generation_ = 0;
    std::optional<double> rate_;
    bool loading_ = false;
    int lookups_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin
