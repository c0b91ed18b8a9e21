#pragma once

#include <QCoreApplication>
#include <QPointer>

namespace velquin {

// The one T of the running application, parented to it so that it goes with
// it; a later application gets one of its own instead of the one the last
// took with it. T is made from its parent, a QObject.
template <typename T> T* perApplication() {
    static QPointer<T> instance;
    if (!instance)
        instance = new T(QCoreApplication::instance());
    return instance;
}

} // namespace velquin
