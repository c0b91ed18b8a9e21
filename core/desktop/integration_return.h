#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace velquin {

// The authorisation code of one connect flow, absent until the browser
// hands it back.
class IntegrationCodeHolder : public QObject {
    Q_OBJECT
public:
    const std::optional<QString>& value() const { return value_; }
    bool disposed() const { return disposed_; }
    void setValue(const QString& code);
    void dispose();

Q_SIGNALS:
    void valueChanged(const QString& code);

private:
    std::optional<QString> value_;
    bool disposed_ = false;
};

// Integration connect flows return through a link to
// "/settings/integration-return.html" (on the web app's origin or the app's
// own scheme, host "app"), whose fragment carries "code" and "state". The
// code goes to the holder that waits under that state.
struct IntegrationReturn {
    static constexpr int kMaxFragment = 128;

    // A new holder under state (any earlier one there is disposed).
    static std::shared_ptr<IntegrationCodeHolder> begin(const QString& state);
    static void end(const QString& state);
    // True when the link is an integration return (handled, whether or not
    // it carried a usable code); false lets the shell route it.
    static bool receive(const QUrl& link);
    static bool receive(const QString& link) { return receive(QUrl(link, QUrl::StrictMode)); }

    // The web app's origin that returns may come from; empty uses the build
    // setting (tests).
    static void setWebAppOriginForTests(const QUrl& origin);
};

} // namespace velquin
