#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace velquin {

// Cancels the requests and waits that carry it. Cancelling is sticky.
class CancelToken : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }

    void cancel(const QString& reason = QString());
    bool isCancelled() const { return cancelled_; }
    QString reason() const { return reason_; }

Q_SIGNALS:
    void cancelled();

private:
    bool cancelled_ = false;
    QString reason_;
};

using CancelTokenPtr = std::shared_ptr<CancelToken>;

} // namespace velquin
