#pragma once

#include <QString>

namespace velquin::testing {

// How many QStrings share this one's text, from Qt's own reference count (0
// for literal text, which is never counted). A reference dropped twice shows
// here as one sharer too few, before the text is freed under a holder.
inline int sharersOf(QString text) {
    QArrayDataPointer<char16_t>& d = text.data_ptr();
    return d.d_ptr() ? d.d_ptr()->ref_.loadRelaxed() - 1 : 0;
}

} // namespace velquin::testing
