#pragma once

// A page whose header floats over its scrolling body: the body fills the page
// and sees the header's height added to its top padding (topInset), so its
// content starts below the header and scrolls up under it. The measured
// height is remembered per page key for the whole run, so a page shown again
// is placed right in its first frame.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;

namespace velquin {

class ScrollEdgeWash;

class GlassHeaderPage : public QWidget {
public:
    GlassHeaderPage(QWidget* header, QWidget* body, QString heightKey, bool wash, QWidget* parent = nullptr);

    // The top padding of the metrics the context sees: inside the body of a
    // page the window's top padding plus the header's height.
    static qreal topInset(const QWidget* context);
    // The height remembered for a key, if any page measured one.
    static std::optional<qreal> rememberedHeight(const QString& heightKey);

    QWidget* header() const { return header_; }
    QWidget* body() const { return body_; }
    ScrollEdgeWash* wash() const { return wash_; }
    std::optional<qreal> headerHeight() const { return height_; }
    // The body is drawn only once a header height is known.
    bool isBodyShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();
    void onHeight(qreal height);
    void publishBodyMetrics();

    QPointer<QWidget> header_;
    QPointer<QWidget> body_;
    QWidget* bodyFrame_;
    QString key_;
    ScrollEdgeWash* wash_ = nullptr;
    std::optional<qreal> height_;
    // The last height the reporter saw (none before the first layout).
    std::optional<int> reported_;
    QGraphicsOpacityEffect* hidden_ = nullptr;
};

} // namespace velquin
