/*
 * Caches avatar pictures by key and hands them out cut to circles, loading each on first request.
 * A request for an unknown key adds a loading entry and calls the loader; the answer arrives in
 * loaded(), which stores the picture and signals pictureReady, so that a repaint can ask again and
 * have the circle drawn. The hash holds the entries while a list orders their keys by recency, and
 * an entry keeps its iterator into that list, so the two must change together.
 */
#include "core/widgets/rich_row_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace velquin {

RichRowPictures::RichRowPictures(Loader loader, QObject* parent)
    : QObject(parent), loader_(std::move(loader)) {}

void RichRowPictures::setCapacity(int capacity) {
    capacity_ = std::max(1, capacity);
    trim();
}

void RichRowPictures::touch(Entry& entry, const QString& key) {
    recent_.erase(entry.recent);
    recent_.push_front(key);
    entry.recent = recent_.begin();
}

// Walks from the least recent key towards the front. The number held can exceed the capacity while
// loads are running, which is why loaded() trims again as they end.
void RichRowPictures::trim() {
    // Loads still running stay: their answers would only start them again.
    auto it = recent_.end();
    while (static_cast<int>(entries_.size()) > capacity_ && it != recent_.begin()) {
        --it;
        auto entry = entries_.find(*it);
        if (entry != entries_.end() && !entry->loading) {
            entries_.erase(entry);
            it = recent_.erase(it);
        }
    }
}

QPixmap RichRowPictures::circle(const QString& key, int side, qreal devicePixelRatio) {
    if (key.isEmpty() || side <= 0) {
        return {};
    }
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        recent_.push_front(key);
        Entry fresh;
        fresh.recent = recent_.begin();
        it = entries_.insert(key, std::move(fresh));
        ++loadsStarted_;
        trim();
        if (loader_) {
            QPointer<RichRowPictures> self(this);
            loader_(key, [self, key](QImage image) {
                if (self) {
                    self->loaded(key, std::move(image));
                }
            });
        } else {
            loaded(key, QImage());
        }
        // The loader may answer before it returns, and loaded() can then trim entries or run slots
        // that change the hash, so the iterator from the insert is not reused.
        it = entries_.find(key);
        if (it == entries_.end()) {
            return {};
        }
    }
    Entry& entry = *it;
    touch(entry, key);
    if (entry.loading || entry.image.isNull()) {
        return {};
    }
    // Rounded up so that the circle covers its logical side: 33 at a ratio of 1.5 is 49.5, which
    // gives 50 pixels.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    if (entry.circle.isNull() || entry.circle.width() != pixels) {
        // The centred square of the picture, scaled and cut round in one
        // filtered draw.
        const int s = std::min(entry.image.width(), entry.image.height());
        const QRectF square((entry.image.width() - s) / 2.0, (entry.image.height() - s) / 2.0, s, s);
        QImage round(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        round.fill(Qt::transparent);
        QPainter p(&round);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addEllipse(QRectF(0, 0, pixels, pixels));
        p.setClipPath(clip);
        p.drawImage(QRectF(0, 0, pixels, pixels), entry.image, square);
        p.end();
        QPixmap circle = QPixmap::fromImage(std::move(round));
        circle.setDevicePixelRatio(devicePixelRatio);
        entry.circle = circle;
    }
    return entry.circle;
}

void RichRowPictures::loaded(const QString& key, QImage image) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // The entry may have been trimmed after an earlier answer; a late answer must not bring it
        // back.
        return;
    }
    it->loading = false;
    it->image = std::move(image);
    it->circle = QPixmap();
    const bool shown = !it->image.isNull();
    trim();
    if (shown) {
        Q_EMIT pictureReady(key);
    }
}

} // namespace velquin
