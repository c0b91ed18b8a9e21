#pragma once

#include "core/adaptive/window_size_class.h"
#include "core/widgets/app_page_header.h"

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
    // header: the page header of the narrow form; the wide form shows the
    // same header, neither primary nor glass, whose leading content is the
    // header's own, else a back button running onBack, else the default.
    AuthSplitLayout(QWidget* child, std::optional<AppPageHeaderParams> header = std::nullopt,
                    std::function<void()> onBack = {}, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    AppPageHeader* header() const { return header_; }
    // True while the form stands in the card of the wide form.
    bool inCard() const { return wide_; }
    // The wide form asks for its card's width and the padding beside it.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild(bool wide);
    void applyInsets();
    // Keeps the screen's header parts alive while the header is rebuilt.
    void keepHeaderParts();

    QPointer<QWidget> child_;
    std::optional<AppPageHeaderParams> headerParams_;
    std::function<void()> onBack_;
    QVBoxLayout* column_;
    QPointer<AppPageHeader> header_;
    QPointer<QWidget> body_;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> card_;
    bool wide_ = false;
    bool built_ = false;
};

} // namespace velquin
