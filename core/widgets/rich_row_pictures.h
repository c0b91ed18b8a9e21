#pragma once

// The avatar pictures of a long list, loaded only for the rows that are
// painted, kept round and scaled, a bounded number at a time.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <functional>
#include <list>

namespace velquin {

class RichRowPictures : public QObject {
    Q_OBJECT
public:
    // Starts the load of one picture and calls done with it, now or later,
    // on this thread; a null image when there is none. done may be called
    // after the pictures have gone: it then does nothing.
    using Loader = std::function<void(const QString& key, std::function<void(QImage)> done)>;

    explicit RichRowPictures(Loader loader, QObject* parent = nullptr);

    // The picture of key as a circle of side logical pixels, or a null
    // pixmap while it loads or when it has none. The first ask starts its load.
    QPixmap circle(const QString& key, int side, qreal devicePixelRatio);

    // Loads started so far, and pictures held now.
    int loadsStarted() const { return loadsStarted_; }
    int held() const { return static_cast<int>(entries_.size()); }
    // At most this many pictures are kept; the least recently shown go first.
    void setCapacity(int capacity);

Q_SIGNALS:
    // A picture arrived: rows that show it should be painted again.
    void pictureReady(const QString& key);

private:
    struct Entry {
        QImage image;
        QPixmap circle; // the last one drawn, for its side and ratio
        bool loading = true;
        std::list<QString>::iterator recent;
    };
    void loaded(const QString& key, QImage image);
    void touch(Entry& entry, const QString& key);
    void trim();

    Loader loader_;
    QHash<QString, Entry> entries_;
    std::list<QString> recent_; // most recent first
    int capacity_ = 300;
    int loadsStarted_ = 0;
};

} // namespace velquin
