#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace velquin {

// The application's router as the service layer sees it: the current
// location, its matched route pattern, and go.
class AppRouter : public QObject {
    Q_OBJECT
public:
    static AppRouter& instance();

    QString currentPath() const { return path_; }
    // The matched route's full path pattern ("/jobs/:id").
    QString currentRoutePattern() const { return pattern_.isEmpty() ? path_ : pattern_; }
    QVariant currentExtra() const { return extra_; }

    void go(const QString& location, const QVariant& extra = QVariant());
    void setCurrent(const QString& path, const QString& pattern, const QVariant& extra = QVariant());

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    QString path_;
    QString pattern_;
    QVariant extra_;
};

} // namespace velquin
