#pragma once

#include "core/adaptive/window_size_class.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace velquin {

// The frame of one sign-in form. On compact and medium windows a page with
// the header as its bar; on expanded and wide windows (the hero panel then
// stands beside it) the form in a card, centred below the header.
class AuthSplitLayout : public QWidget {
public:
    // Builds the page header for the form in use: wide is true for the
    // expanded and wide form, whose header is neither primary nor glass.
    using HeaderBuilder = std::function<QWidget*(bool wide)>;

    AuthSplitLayout(QWidget* child, HeaderBuilder header = {}, std::function<void()> onBack = {},
                    QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    QWidget* header() const { return header_; }
    // True while the form stands in the card of the wide form.
    bool inCard() const { return wide_; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild(bool wide);
    void applyInsets();

    QPointer<QWidget> child_;
    HeaderBuilder headerBuilder_;
    std::function<void()> onBack_;
    QVBoxLayout* column_;
    QPointer<QWidget> header_;
    QPointer<QWidget> body_;
    QScrollArea* scroll_ = nullptr;
    bool wide_ = false;
    bool built_ = false;
};

} // namespace velquin
