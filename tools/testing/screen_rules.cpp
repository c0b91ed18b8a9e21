#include "tools/testing/screen_rules.h"

#include "tools/testing/accessible_tree.h"
#include "tools/testing/screen_rule_parts.h"

#include "tools/testing/accessible_tree.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/router/router_view.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/text_direction.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/reading_margins.h"
#include "features/auth/auth_action_button.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velquin::testing {

using namespace parts;

namespace {

// How far around a control its ring is looked for, and how deep each
// side's band reaches inside it.
constexpr int kRingMargin = 4;
constexpr int kRingBand = 10;
// Presses a painted grid may keep the Tab key for (a month of day cells).
constexpr int kMaxCellsPerStop = 60;

bool largeText(const QFont& font) {
    const QFontInfo info(font);
    const int px = info.pixelSize();
    return px >= 24 || (px >= 19 && info.weight() >= QFont::DemiBold);
}

QString plainOf(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

} // namespace

namespace parts {

QString quoted(const QString& text) {
    QString t = text.simplified();
    if (t.size() > 60)
        t = t.left(57) + QStringLiteral("...");
    return QStringLiteral("'") + t + QStringLiteral("'");
}

QRect windowRect(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The scroll area whose viewport holds w, or null.
const QAbstractScrollArea* scrolledBy(const QWidget* w) {
    for (const QWidget* at = w; at && !at->isWindow(); at = at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        if (parent && parent->parentWidget()) {
            if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())) {
                if (area->viewport() == parent)
                    return area;
            }
        }
    }
    return nullptr;
}

// Faded out (an opacity effect at or near zero) or under such an ancestor,
// or in a page that the router's cover still fades in.
bool fadedOut(const QWidget* w) {
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(at->graphicsEffect())) {
            if (effect->isEnabled() && effect->opacity() < 0.99)
                return true;
        }
        if (const auto* router = qobject_cast<const RouterView*>(at->parentWidget())) {
            if (router->currentPage() == at && router->pageFade() && router->pageFade()->isVisible())
                return true;
        }
        if (at->isWindow())
            break;
    }
    return false;
}

// A scroll area that is only a container (not a list or an editor).
bool bareScrollArea(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QAbstractItemView*>(w) &&
           !qobject_cast<const QTextEdit*>(w) && !qobject_cast<const QPlainTextEdit*>(w);
}

bool isViewport(const QWidget* w) {
    const auto* area =
        w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// Every widget of the layer, the layer first.
QList<QWidget*> layerWidgets(const QWidget* layer) {
    QList<QWidget*> out{const_cast<QWidget*>(layer)};
    out += layer->findChildren<QWidget*>();
    return out;
}

QList<QPointer<QWidget>> guardedLayerWidgets(const QWidget* layer) {
    QList<QPointer<QWidget>> out;
    for (QWidget* w : layerWidgets(layer))
        out.push_back(w);
    return out;
}

// A text of icon-font glyphs only (the private use area): an icon, not words.
bool glyphsOnly(const QString& text) {
    bool any = false;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (!(c.category() == QChar::Other_PrivateUse || c.isSurrogate()))
            return false;
        any = true;
    }
    return any;
}

bool shownNow(const QWidget* w) {
    return w->isVisible() && !visibleRect(w).isEmpty() && !fadedOut(w);
}

// The entry of w that holds the keyboard, as its accessible focus child
// tells, in w's coordinates.
std::optional<QRect> focusedEntry(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleInterface* child = iface ? iface->focusChild() : nullptr;
    if (!child || child == iface)
        return std::nullopt;
    const QRect global = child->rect();
    const QRect inside = QRect(w->mapFromGlobal(global.topLeft()), global.size()) & w->rect();
    if (inside.isEmpty() || inside == w->rect())
        return std::nullopt;
    return inside;
}

// The commonest colour of px and how often each colour occurs there.
QRgb commonestColour(const QImage& image, QRect px, QHash<QRgb, int>& counts) {
    for (int y = px.top(); y <= px.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = px.left(); x <= px.right(); ++x)
            ++counts[line[x] | 0xff000000u];
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    return background;
}

bool hasStrongRtl(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        const auto d = c.direction();
        return d == QChar::DirR || d == QChar::DirAL;
    });
}

bool hasStrongLtr(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.direction() == QChar::DirL; });
}

} // namespace parts

QString describe(const QWidget* w) {
    if (!w)
        return QStringLiteral("(nothing)");
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        text = plainOf(l->text());
    else if (const auto* e = qobject_cast<const ElidedLabel*>(w))
        text = e->text();
    if (text.isEmpty())
        text = w->accessibleName();
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
        out += QStringLiteral(" #") + w->objectName();
    if (!text.isEmpty())
        out += QStringLiteral(" ") + quoted(text);
    // An unnamed widget is found by the nearest kit block or named widget around it.
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) {
        for (const QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
            const bool named =
                !up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"));
            const QString kind = QString::fromLatin1(up->metaObject()->className());
            if (named || kind.startsWith(QLatin1String("velquin::"))) {
                out += QStringLiteral(" in ") + kind +
                       (named ? QStringLiteral(" #") + up->objectName() : QString());
                break;
            }
        }
    }
    return out;
}

QWidget* focusTaker(QWidget* w) {
    while (w && w->focusProxy())
        w = w->focusProxy();
    return w;
}

QRect visibleRect(const QWidget* w) {
    if (!w || !w->isVisible())
        return {};
    QRect box = windowRect(w);
    // A window's parent (a menu's button) lies in another window.
    for (const QWidget* at = w; !at->isWindow() && at->parentWidget(); at = at->parentWidget())
        box &= windowRect(at->parentWidget());
    return box & w->window()->rect();
}

bool inLayer(const QWidget* w, const QWidget* layer) {
    return w && layer && (w == layer || layer->isAncestorOf(w));
}

bool noticeOver(const QWidget* window, const QRect& area, const QWidget* w) {
    const QList<QWidget*> notices = window->findChildren<QWidget*>(QStringLiteral("appNotification"));
    return std::any_of(notices.begin(), notices.end(), [&](const QWidget* notice) {
        return notice->isVisible() && !(w && (notice == w || notice->isAncestorOf(w))) &&
               visibleRect(notice).intersects(area);
    });
}

std::vector<ShownText> shownTexts(QWidget* window, const QWidget* layer) {
    std::vector<ShownText> out;
    // The tree's rows of the list at hand (whole rect, index in out), and
    // each painted run with the row it belongs to.
    std::vector<std::pair<QRect, size_t>> rows;
    std::vector<std::pair<size_t, size_t>> paintedFor;
    auto add = [&](QWidget* w, const QString& text, const QFont& font, QRect rect,
                   std::optional<Qt::LayoutDirection> direction = std::nullopt) {
        if (text.trimmed().isEmpty() || rect.isEmpty() || glyphsOnly(text))
            return;
        ShownText t;
        t.text = text;
        t.rect = rect;
        t.element = describe(w);
        t.large = largeText(font);
        t.disabled = !w->isEnabled();
        t.direction = direction.value_or(w->layoutDirection());
        t.widget = w;
        out.push_back(std::move(t));
    };
    for (QWidget* w : layerWidgets(layer)) {
        if (w->window() != window || !shownNow(w))
            continue;
        const QRect rect = visibleRect(w);
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            // QLabel lays its text out in the direction of its first strong
            // letter (outside isolates), whatever the layout's.
            if (label->pixmap().isNull()) {
                const QString plain = plainOf(label->text());
                add(w, plain, label->font(), rect, plain.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
            }
        } else if (const auto* elided = qobject_cast<const ElidedLabel*>(w)) {
            // The kit's label draws a text in its own direction (a Latin
            // sentence reads left to right in the Arabic layout).
            add(w, elided->text(), scaledFont(elided->textStyle(), textScaleOf(elided)), rect,
                textDirectionIn(elided->text(), w->layoutDirection()));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            add(w, button->text(), button->font(), rect);
        } else if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            if (line->echoMode() == QLineEdit::Normal)
                add(w, line->text(), line->font(), rect & windowRect(w).adjusted(2, 2, -2, -2));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // Painted rows, as the accessibility tree reports them.
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
            if (!list)
                continue;
            const QRect port = visibleRect(view->viewport());
            const QPoint origin = window->mapToGlobal(QPoint(0, 0));
            for (int i = 0, n = std::min(list->childCount(), 200); i < n; ++i) {
                QAccessibleInterface* row = list->child(i);
                if (!row || row->state().invisible)
                    continue;
                const QRect whole = row->rect().translated(-origin);
                const QRect at = whole & port;
                const QString text = row->text(QAccessible::Name);
                if (at.isEmpty() || text.trimmed().isEmpty())
                    continue;
                ShownText t;
                t.text = text;
                t.rect = at;
                t.element = describe(view) + QStringLiteral(" row ") + quoted(text);
                t.disabled = !view->isEnabled();
                t.row = true;
                t.rowHeight = whole.height();
                t.rowRect = whole;
                t.direction = view->layoutDirection();
                t.widget = view;
                rows.push_back({whole, out.size()});
                out.push_back(std::move(t));
            }
            // What the rows paint, run by run, where they paint it: a title
            // cut short or laid the wrong way round shows only here.
            const QPoint viewportAt = view->viewport()->mapTo(window, QPoint(0, 0));
            for (const PaintedRun& run : paintedRuns(view->viewport())) {
                const QRect full = run.rect.toAlignedRect().translated(viewportAt);
                const QRect at = full & port;
                if (at.isEmpty() || run.text.trimmed().isEmpty() || glyphsOnly(run.text))
                    continue;
                // A run the list's edge cuts through is read once scrolled to, as its row is.
                if (at.height() * 5 < full.height() * 3)
                    continue;
                const auto inRow = std::find_if(rows.begin(), rows.end(),
                                                [&](const auto& r) { return r.first.contains(at.center()); });
                if (inRow == rows.end())
                    continue;
                ShownText& whole = out[inRow->second];
                whole.painted = true;
                ShownText t;
                t.text = run.text;
                t.rect = at;
                t.element = whole.element + QStringLiteral(" text ") + quoted(run.text);
                t.disabled = whole.disabled;
                t.painted = true;
                t.paintedRightToLeft = run.rightToLeft;
                t.rowHeight = whole.rowHeight;
                t.rowRect = whole.rowRect;
                t.direction = whole.direction;
                t.widget = view;
                t.large = largeText(view->font());
                paintedFor.push_back({inRow->second, out.size()});
                out.push_back(std::move(t));
            }
            rows.clear();
        }
    }
    for (const auto& [row, run] : paintedFor)
        out[run].rowText = out[row].text;
    return out;
}

QRect pixelRect(const QImage& image, QRect rect) {
    const qreal dpr = image.devicePixelRatio();
    return QRect(QPoint(std::floor(rect.x() * dpr), std::floor(rect.y() * dpr)),
                 QSize(std::ceil(rect.width() * dpr), std::ceil(rect.height() * dpr)))
        .intersected(image.rect());
}

InkMeasure measureInk(const QImage& image, QRect rect) {
    InkMeasure m;
    const QRect px = pixelRect(image, rect);
    if (px.isEmpty())
        return m;
    QHash<QRgb, int> counts;
    const QRgb background = commonestColour(image, px, counts);
    const QColor bg = QColor::fromRgb(background);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() == background)
            continue;
        const double c = contrastRatio(bg, QColor::fromRgb(it.key()));
        m.contrast = std::max(m.contrast, c);
        if (c >= kInkStep)
            m.inkPixels += it.value();
    }
    return m;
}

std::string KeyboardRing::sides() const {
    return "sides " + std::to_string(ring.sides[0]) + "/" + std::to_string(ring.sides[1]) + "/" +
           std::to_string(ring.sides[2]) + "/" + std::to_string(ring.sides[3]);
}

KeyboardRing keyboardRing(QWidget* window, QWidget* w) {
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    // A page that fades in shows its rings once it is at rest.
    QElapsedTimer fading;
    fading.start();
    while (fadedOut(w) && fading.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // Once reached, a control stands where the Tab key brought it (scrolled
    // into view): the picture without the ring is taken there.
    window->setAttribute(Qt::WA_KeyboardFocusChange, true);
    w->setFocus(Qt::TabFocusReason);
    settle();
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    settle();
    const QImage unfocused = window->grab().toImage();
    KeyboardRing out;
    out.ring = measureRing(window, w, unfocused);
    out.held = w->hasFocus();
    w->clearFocus();
    settle();
    const QRect area = out.ring.area;
    const qreal dpr = unfocused.devicePixelRatio();
    out.gone = window->grab(area).toImage().convertToFormat(unfocused.format()) ==
               unfocused.copy(QRect(area.topLeft() * dpr, area.size() * dpr));
    return out;
}

RingMeasure measureRing(QWidget* window, QWidget* w, const QImage& unfocused, const QRect* entry) {
    // A text field's ring is its box's outline, below the floating label.
    QRect frame = entry ? *entry : QRect(QPoint(0, 0), w->size());
    QWidget* at = w;
    for (QWidget* up = w; !entry && up && up != window; up = up->parentWidget()) {
        // The field or its editor; its own buttons (the eye, the clear
        // button) ring themselves.
        if (auto* field = qobject_cast<AppTextField*>(up);
            field &&
            (field == w || (field->editor() && (field->editor() == w || field->editor()->isAncestorOf(w))))) {
            frame = field->decorator()->box().translated(field->decorator()->mapTo(field, QPoint(0, 0)));
            at = field;
            break;
        }
        // The signed-out forms' field outlines its whole box.
        if (auto* autofill = dynamic_cast<AutofillField*>(up); autofill && autofill->edit() == w) {
            frame = up->rect();
            at = up;
            break;
        }
        // A composer's pill rings its field along the pill's outline.
        if (auto* glass = qobject_cast<AppGlassContainer*>(up); glass && glass->ringedField() == w) {
            frame = glass->rect();
            at = glass;
            break;
        }
        if (auto* decorator = dynamic_cast<AppInputDecorator*>(up);
            decorator && decorator->editor() &&
            (decorator->editor() == w || decorator->editor()->isAncestorOf(w))) {
            frame = decorator->box();
            at = decorator;
            break;
        }
    }
    const qreal dpr = unfocused.devicePixelRatio();
    RingMeasure m;
    m.control = describe(w);
    // As the Tab key gives it: the window shows keyboard focus from now on.
    // A control that scrolls itself into view does so first.
    const auto focus = [window, w] {
        window->setAttribute(Qt::WA_KeyboardFocusChange, true);
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    };
    // A page may rebuild while the events run: a control gone on the way has no ring to measure.
    const QPointer<QWidget> alive(w);
    const QPointer<QWidget> atAlive(at);
    const auto gone = [&] {
        return !alive || !atAlive || !window->isAncestorOf(atAlive) || !window->isAncestorOf(alive);
    };
    if (!w->hasFocus())
        focus();
    // Of a control a scrolled page shows in part, the part in view.
    const auto areaNow = [&] {
        if (gone())
            return QRect();
        return QRect(at->mapTo(window, frame.topLeft()), frame.size())
            .adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin)
            .intersected(visibleRect(at).adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin))
            .intersected(window->rect());
    };
    m.area = areaNow();
    if (m.area.isEmpty())
        return m;
    // The page may have scrolled since the window's unfocused picture (the
    // walk brings each stop into view), and a ring may fade: the ring counts
    // against the unfocused picture or against the area unfocused where it
    // lies now, whichever shows it. A page that lays itself out by where the
    // focus came from may place the control elsewhere when the focus comes
    // back: it is measured again where it then stands.
    QImage before;
    QImage here;
    for (int pass = 0; pass < 2; ++pass) {
        before = unfocused.copy(QRect(m.area.topLeft() * dpr, m.area.size() * dpr));
        if (gone())
            return RingMeasure{.control = m.control};
        w->clearFocus();
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        QApplication::processEvents();
        here = window->grab(m.area).toImage().convertToFormat(before.format());
        if (gone())
            return RingMeasure{.control = m.control};
        focus();
        if (gone())
            return RingMeasure{.control = m.control};
        const QRect now = areaNow();
        if (now == m.area || now.isEmpty())
            break;
        m.area = now;
    }
    m.focused = window->grab(m.area).toImage().convertToFormat(before.format());
    // The strongest change on each side, the weakest side counting.
    const int band = static_cast<int>((kRingMargin + kRingBand) * dpr);
    for (const QImage* without : {&before, &here}) {
        const int width = std::min(without->width(), m.focused.width());
        const int height = std::min(without->height(), m.focused.height());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool top = y < band, bottom = y >= height - band, left = x < band,
                           right = x >= width - band;
                if (!(top || bottom || left || right))
                    continue;
                const QColor a = without->pixelColor(x, y);
                const QColor b = m.focused.pixelColor(x, y);
                if (a == b)
                    continue;
                const double c = contrastRatio(a, b);
                if (top)
                    m.sides[0] = std::max(m.sides[0], c);
                if (bottom)
                    m.sides[1] = std::max(m.sides[1], c);
                if (left)
                    m.sides[2] = std::max(m.sides[2], c);
                if (right)
                    m.sides[3] = std::max(m.sides[3], c);
            }
        }
    }
    m.contrast = *std::min_element(std::begin(m.sides), std::end(m.sides));
    if (const QString dump = qEnvironmentVariable("VELQUIN_RING_DUMP");
        !dump.isEmpty() && m.contrast < kMinRingContrast) {
        before.save(dump + QStringLiteral("/ring_before.png"));
        m.focused.save(dump + QStringLiteral("/ring_after.png"));
    }
    return m;
}

bool isTextField(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return false;
}

std::vector<QWidget*> keyboardControls(const QWidget* layer) {
    std::vector<QWidget*> out;
    for (QWidget* w : layerWidgets(layer)) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isEnabled() || !w->isVisible() ||
            fadedOut(w) || isViewport(w))
            continue;
        if (visibleRect(w).isEmpty() && !scrolledBy(w))
            continue;
        out.push_back(w);
    }
    return out;
}

QWidget* firstTextField(const QWidget* layer) {
    // The window's focus chain, from the layer on, is the Tab order.
    QWidget* start = const_cast<QWidget*>(layer);
    QWidget* at = start;
    for (int guard = 0; guard < 5000; ++guard) {
        at = at->nextInFocusChain();
        if (!at || at == start)
            break;
        if (inLayer(at, layer) && isTextField(at) && at->isVisible() && at->isEnabled() && !fadedOut(at))
            return at;
    }
    return nullptr;
}

namespace {

// Notes the controls of a layer that are disabled at any moment while it
// lives, even between two presses (their own work ran and ended between).
class DisabledWatch final : public QObject {
public:
    DisabledWatch(const QWidget* layer, QSet<const QWidget*>& seen) : layer_(layer), seen_(seen) {
        qApp->installEventFilter(this);
    }
    ~DisabledWatch() override { qApp->removeEventFilter(this); }
    void note(QWidget* w) {
        if (!w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && inLayer(w, layer_))
            seen_.insert(w);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && watched->isWidgetType())
            note(static_cast<QWidget*>(watched));
        return false;
    }

private:
    const QWidget* layer_;
    QSet<const QWidget*>& seen_;
};
} // namespace

TabWalk walkTab(QWidget* window, const QWidget* layer, int limit) {
    TabWalk walk;
    int stayed = 0;
    window->setAttribute(Qt::WA_KeyboardFocusChange, true);
    // The walk starts at the window's first stop, so that its one wrap from
    // the last stop back to the first is where it ends. The first Tab lets
    // the window put its chain in order first.
    auto firstStop = [window, layer]() -> QWidget* {
        for (QWidget* at = window->nextInFocusChain(); at && at != window; at = at->nextInFocusChain()) {
            if ((at->focusPolicy() & Qt::TabFocus) && !at->focusProxy() && at->isEnabled() &&
                at->isVisible() && at->window() == window && inLayer(at, layer))
                return at;
        }
        return nullptr;
    };
    DisabledWatch disabled(layer, walk.disabledOnTheWay);
    std::vector<QPointer<QWidget>> watched;
    for (QWidget* w : layerWidgets(layer)) {
        if (w->focusPolicy() & Qt::TabFocus)
            watched.emplace_back(w);
    }
    auto noteDisabled = [&] {
        for (const QPointer<QWidget>& w : watched) {
            if (w)
                disabled.note(w);
        }
    };
    noteDisabled();
    QWidget* from = QApplication::focusWidget();
    QTest::keyClick(from && from->window() == window ? from : window, Qt::Key_Tab);
    QApplication::processEvents();
    noteDisabled();
    if (QWidget* start = firstStop()) {
        start->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        walk.stops.emplace_back(start);
    }
    for (int i = 0; i < limit; ++i) {
        // As the platform delivers a key: through the window to its focus.
        if (QWindow* handle = window->windowHandle()) {
            QTest::keyClick(handle, Qt::Key_Tab);
        } else {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from && from->window() == window ? from : window, Qt::Key_Tab);
        }
        QApplication::processEvents();
        noteDisabled();
        QWidget* now = QApplication::focusWidget();
        if (!now || now->window() != window)
            break;
        // A painted grid moves its own focus from cell to cell; a control that
        // keeps the key far longer than a month of cells holds the keyboard.
        if (!walk.stops.empty() && walk.stops.back() == now && walk.stops.size() > 1) {
            if (++stayed >= kMaxCellsPerStop) {
                walk.stuckOn = now;
                break;
            }
            continue;
        }
        stayed = 0;
        const bool seen = std::any_of(walk.stops.begin(), walk.stops.end(),
                                      [now](const QPointer<QWidget>& s) { return s == now; });
        if (seen) {
            // Round the window comes back to where it started; back to
            // another stop, it goes round a loop the rest never joins.
            if (now == walk.stops.front())
                walk.cameRound = true;
            else
                walk.loopsAt = now;
            break;
        }
        walk.stops.emplace_back(now);
    }
    return walk;
}

std::vector<Finding> tabRules(QWidget* window, const QWidget* layer, const TabWalk& walk,
                              const QImage& unfocused, Qt::LayoutDirection direction) {
    std::vector<Finding> out;
    QSet<const QWidget*> reached;
    for (const QPointer<QWidget>& s : walk.stops) {
        if (s)
            reached.insert(s);
    }
    if (walk.stuckOn) {
        // What comes after it is unreachable because of it: one fault.
        out.push_back(
            {QStringLiteral("tab-trap"), describe(walk.stuckOn), QStringLiteral("the Tab key stays on it")});
    } else if (walk.loopsAt) {
        out.push_back({QStringLiteral("tab-trap"), describe(walk.loopsAt),
                       QStringLiteral("the Tab key goes round from here and never back to the first stop")});
    } else {
        for (QWidget* w : keyboardControls(layer)) {
            if (!reached.contains(w) && !walk.disabledOnTheWay.contains(w))
                out.push_back({QStringLiteral("tab-reach"), describe(w),
                               QStringLiteral("the Tab key never reaches it")});
        }
        // What the pointer presses, the keyboard reaches too (a caption
        // button aside): a control that takes no Tab focus at all.
        for (QWidget* w : layerWidgets(layer)) {
            if (w->window() != window || !isPressable(w) || isCaptionButton(w) || !w->isVisible() ||
                !w->isEnabled() || fadedOut(w) || (visibleRect(w).isEmpty() && !scrolledBy(w)) ||
                w->objectName().startsWith(QLatin1String("qt_")) ||
                QLatin1String(w->metaObject()->className()) == QLatin1String("QLineEditIconButton"))
                continue;
            QWidget* taker = focusTaker(w);
            if (taker->focusPolicy() & Qt::TabFocus)
                continue;
            // A row that hands the keyboard to a control inside it, or a part
            // of a control that is itself a stop.
            const bool coveredByStop = std::any_of(reached.begin(), reached.end(), [&](const QWidget* r) {
                return w->isAncestorOf(r) || r->isAncestorOf(w);
            });
            if (!coveredByStop)
                out.push_back({QStringLiteral("tab-reach"), describe(w),
                               QStringLiteral("pressable, but the Tab key cannot reach it")});
        }
    }
    // The window's minimise, maximise and close are no stops, as a native
    // caption's: a keyboard left in the title bar would meet them first.
    for (const QPointer<QWidget>& s : walk.stops) {
        if (s && isCaptionButton(s))
            out.push_back({QStringLiteral("caption-tab-stop"), describe(s),
                           QStringLiteral("a window button the Tab key stops on")});
    }
    // A shown widget that hands its focus to a hidden one takes the Tab key
    // and gives it to nobody: the keyboard stays where it was.
    for (QWidget* w : layerWidgets(layer)) {
        QWidget* proxy = focusTaker(w);
        if (proxy != w && w->isVisible() && w->isEnabled() && (proxy->focusPolicy() & Qt::TabFocus) &&
            proxy->isEnabled() && !proxy->isVisible()) {
            out.push_back({QStringLiteral("tab-trap"), describe(w),
                           QStringLiteral("hands its focus to the hidden ") + describe(proxy)});
        }
    }
    // Going up in the same column, or back along the same row, is out of
    // reading order. Both places are read with the later stop focused.
    for (size_t i = 1; i < walk.stops.size(); ++i) {
        QWidget* a = walk.stops[i - 1];
        QWidget* b = walk.stops[i];
        if (!a || !b || !inLayer(a, layer) || !inLayer(b, layer) || a->isAncestorOf(b) || b->isAncestorOf(a))
            continue;
        // A container that takes the focus is a fault of its own (no name), not of the order.
        if (bareScrollArea(a) || bareScrollArea(b))
            continue;
        const QRect ra = visibleRect(a);
        const QRect rb = visibleRect(b);
        if (ra.isEmpty() || rb.isEmpty())
            continue;
        const bool sameColumn = std::min(ra.right(), rb.right()) - std::max(ra.left(), rb.left()) > 0;
        const int rowOverlap = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
        const bool sameRow = rowOverlap * 2 >= std::min(ra.height(), rb.height());
        // A row the program keeps left to right for its digits (a dial pad)
        // is read left to right in every language.
        const auto keptLeftToRight = [layer](const QWidget* w) {
            for (; w; w = w->parentWidget()) {
                if (w->property(kDigitsLeftToRight).toBool())
                    return true;
                if (w == layer)
                    break;
            }
            return false;
        };
        const Qt::LayoutDirection along =
            keptLeftToRight(a) && keptLeftToRight(b) ? Qt::LeftToRight : direction;
        const bool back = along == Qt::RightToLeft ? rb.left() >= ra.right() : rb.right() <= ra.left();
        if (sameColumn && rb.bottom() < ra.top()) {
            out.push_back({QStringLiteral("tab-order"), describe(b),
                           QStringLiteral("comes after %1 below it").arg(describe(a))});
        } else if (sameRow && back) {
            out.push_back({QStringLiteral("tab-order"), describe(b),
                           QStringLiteral("comes after %1 further along its row").arg(describe(a))});
        }
    }
    // Each stop shows where the keyboard is.
    for (const QPointer<QWidget>& s : walk.stops) {
        if (!s || !inLayer(s, layer) || visibleRect(s).isEmpty() || walk.disabledOnTheWay.contains(s) ||
            !s->isEnabled())
            continue;
        // Its own work may disable it while the ring is measured: its look changes then.
        QSet<const QWidget*> changed;
        std::optional<DisabledWatch> watch(std::in_place, layer, changed);
        RingMeasure ring = measureRing(window, s, unfocused);
        // A painted list or grid rings the entry that holds the keyboard.
        if (s && !ring.area.isEmpty() && ring.contrast + 1e-6 < kMinRingContrast) {
            if (const std::optional<QRect> entry = focusedEntry(s)) {
                const RingMeasure inner = measureRing(window, s, unfocused, &*entry);
                if (!inner.area.isEmpty() && inner.contrast > ring.contrast)
                    ring = inner;
            }
        }
        watch.reset();
        if (changed.contains(s))
            continue;
        if (!ring.area.isEmpty() && ring.contrast + 1e-6 < kMinRingContrast &&
            !noticeOver(window, ring.area, s)) {
            out.push_back({QStringLiteral("focus-ring"), ring.control,
                           QStringLiteral("ring %1:1 (sides %2/%3/%4/%5)")
                               .arg(ring.contrast, 0, 'f', 2)
                               .arg(ring.sides[0], 0, 'f', 1)
                               .arg(ring.sides[1], 0, 'f', 1)
                               .arg(ring.sides[2], 0, 'f', 1)
                               .arg(ring.sides[3], 0, 'f', 1)});
        }
    }
    return out;
}

StrayWindowWatch::StrayWindowWatch(std::function<const QWidget*()> window) : window_(std::move(window)) {
    qApp->installEventFilter(this);
}

StrayWindowWatch::~StrayWindowWatch() {
    qApp->removeEventFilter(this);
}

bool StrayWindowWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // Popups, tool tips, dialogs and sheets are windows by design; a plain
    // window without a parent is a widget shown before it was placed.
    if (w->parentWidget() || w->windowType() != Qt::Window || w == window_())
        return false;
    QString element = describe(w);
    // A bare holder is named by the first named widget it holds.
    if (w->objectName().isEmpty()) {
        for (const QWidget* inner : w->findChildren<QWidget*>()) {
            if (!inner->objectName().isEmpty() && !inner->objectName().startsWith(QLatin1String("qt_"))) {
                element += QStringLiteral(" holding ") + describe(inner);
                break;
            }
        }
    }
    const bool seen =
        std::any_of(found_.begin(), found_.end(), [&](const Finding& f) { return f.element == element; });
    if (!seen)
        found_.push_back({QStringLiteral("own-window"), element,
                          QStringLiteral("shows as a window of its own before it is placed, and takes the "
                                         "keyboard from the program's window")});
    return false;
}

bool isPressable(const QWidget* w) {
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w))
        return true;
    const auto* surface = qobject_cast<const InteractiveSurface*>(w);
    return surface && surface->isTappable();
}

bool isCaptionButton(const QWidget* w) {
    static const QStringList names = {QStringLiteral("titleBar.minimize"),
                                      QStringLiteral("titleBar.maximize"), QStringLiteral("titleBar.close")};
    return w && names.contains(w->objectName());
}

bool isKeyboardControl(const QWidget* w) {
    if (!w || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled())
        return false;
    if (isPressable(w) || isTextField(w) || w->testAttribute(Qt::WA_InputMethodEnabled) ||
        qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
        qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    // A scroll area or its viewport only hands Tab on; so does a container.
    if (qobject_cast<const QAbstractScrollArea*>(w) || isViewport(w))
        return false;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    if (!iface)
        return false;
    // One that holds the keyboard for parts that take none of their own
    // (painted rows, a keypad's keys) is pressed through them.
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* part = iface->child(i);
        const QObject* object = part ? part->object() : nullptr;
        const bool painted = part && (!object || !object->isWidgetType());
        if (painted && part->role() != QAccessible::StaticText && part->role() != QAccessible::Heading)
            return true;
    }
    for (const QWidget* part : w->findChildren<QWidget*>()) {
        if (!isPressable(part) || (part->focusPolicy() & Qt::TabFocus) || !part->isVisible())
            continue;
        const QWidget* holder = part->parentWidget();
        while (holder != w && !(holder->focusPolicy() & Qt::TabFocus))
            holder = holder->parentWidget();
        if (holder == w)
            return true;
    }
    switch (iface->role()) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Window:
    case QAccessible::Border:
    case QAccessible::Separator:
    case QAccessible::StaticText:
    case QAccessible::Section:
    case QAccessible::Document:
        return false;
    default:
        return true;
    }
}

std::vector<Finding> focusOnOpenRules(const QWidget* layer, const QWidget* focused, bool startsOnBody) {
    if (!layer)
        return {};
    const std::vector<QWidget*> stops = keyboardControls(layer);
    if (stops.empty())
        return {};
    if (!inLayer(focused, layer))
        return {{QStringLiteral("focus-on-open"), describe(focused),
                 QStringLiteral("has the keyboard as %1 opens, outside it").arg(describe(layer))}};
    // Parked on a scroll area or the page itself, Tab goes on from there but
    // Enter and Space press nothing and no ring shows.
    const bool control = std::any_of(stops.begin(), stops.end(), isKeyboardControl);
    if (!control || startsOnBody || isKeyboardControl(focusTaker(const_cast<QWidget*>(focused))))
        return {};
    return {{QStringLiteral("focus-on-open"), describe(focused),
             QStringLiteral("has the keyboard as %1 opens, on no control of it").arg(describe(layer))}};
}

namespace {

// Whether focused is a control of the smallest block of the layer that now
// stands at the point and holds one (the opener's row that kept its other
// buttons): it stands where the opener stood, however near the next row is.
bool inBlockStandingAt(const QWidget* layer, QPoint point, const QWidget* focused) {
    for (const QWidget* at = layer->childAt(layer->mapFrom(layer->window(), point)); at && at != layer;
         at = at->parentWidget()) {
        if ((at->focusPolicy() & Qt::TabFocus) && at->isEnabled())
            return at == focused || at->isAncestorOf(focused);
        const std::vector<QWidget*> own = keyboardControls(at);
        if (!own.empty())
            return std::find(own.begin(), own.end(), focused) != own.end();
    }
    return false;
}

// The keyboard on a control, or with the control gone on the control of the
// layer nearest to where it stood; else a finding under rule, saying what
// happened first (why).
std::vector<Finding> keyboardStaysNear(const QString& rule, const QString& why, const QWidget* layer,
                                       const QWidget* opener, const QString& openerName, QRect openerWas,
                                       const QWidget* focused) {
    const auto* taker = opener ? focusTaker(const_cast<QWidget*>(opener)) : nullptr;
    if (opener && opener->isVisible() && !visibleRect(opener).isEmpty() && !opener->isEnabled()) {
        // Turned off by what the surface did (an order placed): it cannot
        // take the keyboard back, which stays in the page.
        if (focused && inLayer(focused, layer))
            return {};
        return {{rule, openerName,
                 why + QStringLiteral("it is turned off, and the focus went to ") + describe(focused)}};
    }
    if (opener && opener->isVisible() && !visibleRect(opener).isEmpty()) {
        // On it, inside it, or on the control that holds it (a chip's surface).
        if (focused &&
            (focused == opener || focused == taker || opener->isAncestorOf(focused) ||
             (focused != layer && focused->isAncestorOf(opener) && focused->focusPolicy() != Qt::NoFocus)))
            return {};
        return {{rule, openerName, why + QStringLiteral("the focus went to ") + describe(focused)}};
    }
    // The opener went with the surface (a row deleted, a form left): the
    // control that now stands nearest to where it stood.
    const QPoint was = openerWas.center();
    const auto distance = [&](const QWidget* w) {
        const QRect r = visibleRect(w).isEmpty() ? windowRect(w) : visibleRect(w);
        const int dx = std::max({r.left() - was.x(), 0, was.x() - r.right()});
        const int dy = std::max({r.top() - was.y(), 0, was.y() - r.bottom()});
        return std::hypot(dx, dy);
    };
    double nearest = -1;
    const QWidget* best = nullptr;
    for (const QWidget* w : keyboardControls(layer)) {
        if (visibleRect(w).isEmpty())
            continue;
        const double d = distance(w);
        if (nearest < 0 || d < nearest) {
            nearest = d;
            best = w;
        }
    }
    if (!best || (focused && inLayer(focused, layer) && distance(focused) <= nearest + 8))
        return {};
    if (focused && inLayer(focused, layer) && inBlockStandingAt(layer, was, focused))
        return {};
    return {{rule, openerName,
             why + QStringLiteral("it is gone, and the focus went to %1, not to %2 where it stood")
                       .arg(describe(focused), describe(best))}};
}

} // namespace

std::vector<Finding> focusAfterCloseRules(const QWidget* layer, const QWidget* opener,
                                          const QString& openerName, QRect openerWas,
                                          const QWidget* focused) {
    return keyboardStaysNear(QStringLiteral("focus-after-close"), QString(), layer, opener, openerName,
                             openerWas, focused);
}

std::vector<Finding> focusAfterCloseRules(const QWidget* layer, const QWidget* opener,
                                          const QString& openerName, QRect openerWas, const QWidget* focused,
                                          const QList<QPointer<QWidget>>& fieldsAtOpen) {
    const bool openerGone = !opener || !opener->isVisible() || visibleRect(opener).isEmpty();
    if (openerGone && focused) {
        QWidget* first = firstTextField(layer);
        const bool cameWithTheChoice = first && !fieldsAtOpen.contains(first);
        if (cameWithTheChoice && (focused == first || first->isAncestorOf(focused)))
            return {};
    }
    return focusAfterCloseRules(layer, opener, openerName, openerWas, focused);
}

std::vector<Finding> focusAfterReturnRules(const QWidget* layer, const QWidget* opener,
                                           const QString& openerName, QRect openerWas,
                                           const QWidget* focused) {
    return keyboardStaysNear(QStringLiteral("focus-after-return"),
                             QStringLiteral("Escape came back from the page it opened, and "), layer, opener,
                             openerName, openerWas, focused);
}

QList<QPointer<QWidget>> textFieldsOf(const QWidget* layer) {
    QList<QPointer<QWidget>> out;
    for (QWidget* w : layer ? layer->findChildren<QWidget*>() : QList<QWidget*>()) {
        if (isTextField(w))
            out << w;
    }
    return out;
}

std::vector<Finding> focusAfterFailedRequestRules(const QWidget* layer, const QWidget* pressed,
                                                  const QString& pressedName, QRect pressedWas,
                                                  const QWidget* focused) {
    return keyboardStaysNear(QStringLiteral("focus-after-failed-request"),
                             QStringLiteral("its request failed, and "), layer, pressed, pressedName,
                             pressedWas, focused);
}

std::vector<Finding> escapeRules(QWidget* window, const std::vector<QPointer<QWidget>>& from,
                                 const std::function<bool()>& left, const std::function<bool()>& back) {
    std::vector<Finding> out;
    for (size_t i = 0; i < from.size(); ++i) {
        const QPointer<QWidget>& at = from[i];
        if (!at || !at->isVisible())
            continue;
        QApplication::setActiveWindow(window);
        at->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const QString name = describe(QApplication::focusWidget());
        if (QWindow* handle = window->windowHandle(); handle && QApplication::focusWidget())
            QTest::keyClick(handle, Qt::Key_Escape);
        else
            QTest::keyClick(at.data(), Qt::Key_Escape);
        QElapsedTimer waited;
        waited.start();
        bool gone = left();
        while (!gone && waited.elapsed() < 500) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
            gone = left();
        }
        if (!gone) {
            out.push_back({QStringLiteral("escape"), name,
                           QStringLiteral("Escape pressed there does not leave the page")});
            continue;
        }
        if (i + 1 < from.size() && !back())
            break;
    }
    return out;
}

} // namespace velquin::testing
