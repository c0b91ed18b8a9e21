#include "tools/testing/screen_text_rules.h"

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

std::vector<Finding> textRules(const QImage& source, const std::vector<ShownText>& texts) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::vector<Finding> out;
    for (const ShownText& t : texts) {
        // A text the scrolled view shows only in part is read once scrolled to.
        if (t.widget && !t.row && !t.painted && t.rect.height() * 5 < t.widget->height() * 3)
            continue;
        // A row whose runs are listed is read on them, not over its icons.
        if (t.row && t.painted)
            continue;
        // A lone mark between runs is too small to read its ink on.
        if (t.painted && !t.row &&
            std::count_if(t.text.begin(), t.text.end(), [](QChar c) { return c.isLetterOrNumber(); }) < 2)
            continue;
        // So is a row the list's edge cuts.
        if (t.row && t.rect.height() * 5 < t.rowHeight * 3)
            continue;
        const InkMeasure m = measureInk(image, t.rect);
        if (m.inkPixels < kMinInkPixels) {
            out.push_back({QStringLiteral("ink"), t.element, QStringLiteral("no ink in its rectangle")});
            continue;
        }
        const double wanted = t.large ? kMinLargeTextContrast : kMinTextContrast;
        if (!t.disabled && m.contrast + 1e-6 < wanted) {
            out.push_back({QStringLiteral("contrast"), t.element,
                           QStringLiteral("%1:1 (needs %2:1)").arg(m.contrast, 0, 'f', 2).arg(wanted)});
        }
        if (const auto* elided = qobject_cast<const ElidedLabel*>(t.widget.data())) {
            if (elided->isElided() && elided->toolTip() != elided->text() &&
                !elided->accessibleName().contains(elided->text())) {
                out.push_back({QStringLiteral("ink"), t.element,
                               QStringLiteral("shortened without offering the text")});
            }
        }
    }
    // A kit button holds its whole label whenever its column has the room.
    for (const ShownText& t : texts) {
        if (const auto* button = qobject_cast<const AuthActionButton*>(t.widget.data())) {
            if (!button->label().isEmpty() && button->text() != button->label())
                out.push_back({QStringLiteral("ink"), t.element,
                               QStringLiteral("shows %1 of its label %2")
                                   .arg(quoted(button->text()), quoted(button->label()))});
        }
    }
    return out;
}

std::vector<Finding> failureTextRules(const QWidget* layer, const CatalogueTexts& catalogue) {
    std::vector<Finding> out;
    for (const QWidget* w : layerWidgets(layer)) {
        const auto* label = qobject_cast<const ElidedLabel*>(w);
        if (label && shownNow(label) && label->isElided() && catalogue.isFailure(label->text()))
            out.push_back(
                {QStringLiteral("failure-cut"), describe(label),
                 QStringLiteral("the failure ") + quoted(label->text()) + QStringLiteral(" is shortened")});
    }
    return out;
}

namespace {

// A paint engine that keeps the text runs drawn through it and nothing else.
class RunRecorder : public QPaintEngine {
public:
    RunRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QString text = item.text();
        if (text.isEmpty())
            return;
        const QTransform transform = painter()->combinedTransform();
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        runs.push_back({text, transform.mapRect(box), bool(item.renderFlags() & QTextItem::RightToLeft)});
    }
    Type type() const override { return QPaintEngine::User; }
    std::vector<PaintedRun> runs;
};

class RunDevice : public QPaintDevice {
public:
    explicit RunDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RunRecorder engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        }
        return 0;
    }

private:
    QSize size_;
};

// Letters and digits of a text, the ellipsis, spaces and marks left out:
// what a run's order is compared on.
QString lettersOf(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Format || c == QChar(0x2026) ||
            c.category() == QChar::Other_PrivateUse || c.isSurrogate())
            continue;
        out += c;
    }
    return out;
}

// The painted runs of t's row on t's baseline that touch it, one another
// in turn, left to right: the line a user reads t in.
QString lineOfRuns(const std::vector<ShownText>& texts, const ShownText& t) {
    std::vector<const ShownText*> line{&t};
    for (bool grew = true; grew;) {
        grew = false;
        for (const ShownText& o : texts) {
            if (!o.painted || o.row || o.rowText != t.rowText ||
                std::abs(o.rect.bottom() - t.rect.bottom()) > 1 ||
                std::find(line.begin(), line.end(), &o) != line.end())
                continue;
            // A space between two runs may be painted as a run of its own,
            // which is not listed: runs a space apart still touch.
            const bool touches = std::any_of(line.begin(), line.end(), [&](const ShownText* g) {
                const int space = std::max(2, std::min(o.rect.height(), g->rect.height()) / 4 + 1);
                return o.rect.left() <= g->rect.right() + space && g->rect.left() <= o.rect.right() + space;
            });
            if (touches) {
                line.push_back(&o);
                grew = true;
            }
        }
    }
    std::sort(line.begin(), line.end(),
              [](const ShownText* a, const ShownText* b) { return a->rect.left() < b->rect.left(); });
    QString out;
    for (const ShownText* g : line)
        out += g->text;
    return out;
}

} // namespace

std::vector<PaintedRun> paintedRuns(QWidget* w) {
    if (!w || w->size().isEmpty())
        return {};
    RunDevice device(w->size());
    w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return std::move(device.engine.runs);
}

std::vector<Finding> paintedRunRules(const std::vector<ShownText>& texts) {
    std::vector<Finding> out;
    // A run shortened to a stub of its text: fewer letters than a word's
    // worth before the ellipsis.
    constexpr int kStub = 8;
    for (const ShownText& t : texts) {
        if (!t.painted || t.row)
            continue;
        const QString shown = t.text.trimmed();
        if (shown.endsWith(QChar(0x2026))) {
            const QString kept = lettersOf(shown);
            // A run of the ellipsis alone ends a text whose other runs show.
            // A line painted run by run (a number or a name in its own
            // direction) is read as the line: its last run alone is no stub.
            if (!kept.isEmpty() && kept.size() < kStub && lettersOf(t.rowText).size() > kept.size() &&
                lettersOf(lineOfRuns(texts, t)).size() < kStub)
                out.push_back({QStringLiteral("cut"), t.element,
                               QStringLiteral("shows only %1 of %2").arg(quoted(shown), quoted(t.rowText))});
        }
    }
    return out;
}

std::vector<Finding> paintedRunDirection(const std::vector<ShownText>& texts) {
    std::vector<Finding> out;
    // A text without right-to-left letters painted as runs that read in the
    // row's order only backwards: laid in the row's direction, not its own.
    std::vector<const ShownText*> runs;
    for (const ShownText& t : texts) {
        if (t.painted && !t.row)
            runs.push_back(&t);
    }
    std::vector<bool> used(runs.size(), false);
    for (size_t i = 0; i < runs.size(); ++i) {
        if (used[i])
            continue;
        // The runs on one baseline that touch, left to right.
        std::vector<const ShownText*> group{runs[i]};
        used[i] = true;
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t j = 0; j < runs.size(); ++j) {
                if (used[j] || runs[j]->rowText != runs[i]->rowText ||
                    std::abs(runs[j]->rect.bottom() - runs[i]->rect.bottom()) > 1)
                    continue;
                const bool touches = std::any_of(group.begin(), group.end(), [&](const ShownText* g) {
                    return runs[j]->rect.left() <= g->rect.right() + 6 &&
                           g->rect.left() <= runs[j]->rect.right() + 6;
                });
                if (touches) {
                    group.push_back(runs[j]);
                    used[j] = true;
                    grew = true;
                }
            }
        }
        if (group.size() < 2)
            continue;
        std::sort(group.begin(), group.end(),
                  [](const ShownText* a, const ShownText* b) { return a->rect.left() < b->rect.left(); });
        QString forward;
        QString backward;
        QString whole;
        for (const ShownText* g : group) {
            forward += lettersOf(g->text);
            backward.prepend(lettersOf(g->text));
            whole += g->text;
        }
        if (hasStrongRtl(whole))
            continue;
        // The row's text the runs show (its title, its subtitle): one with
        // right-to-left words in it reads right to left, though the part
        // left after a cut may have none.
        const ShownText* longest =
            *std::max_element(group.begin(), group.end(), [](const ShownText* a, const ShownText* b) {
                return lettersOf(a->text).size() < lettersOf(b->text).size();
            });
        const QString marker = lettersOf(longest->text);
        const QStringList pieces = group.front()->rowText.split(QStringLiteral(", "));
        if (std::any_of(pieces.begin(), pieces.end(),
                        [&](const QString& p) { return lettersOf(p).contains(marker) && hasStrongRtl(p); }))
            continue;
        const QString row = lettersOf(group.front()->rowText);
        // Or its closing mark (a full stop, the ellipsis of a cut text),
        // laid right to left, stands before its first letter.
        const QString& first = group.front()->text;
        const bool markFirst =
            group.front()->paintedRightToLeft &&
            std::any_of(first.begin(), first.end(),
                        [](QChar c) { return !c.isSpace() && c.category() != QChar::Other_Format; }) &&
            std::none_of(first.begin(), first.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (markFirst || (forward != backward && !row.contains(forward) && row.contains(backward)))
            out.push_back({QStringLiteral("direction"), group.back()->element,
                           QStringLiteral("reads right to left although it is Latin text or a number: %1")
                               .arg(quoted(whole))});
    }
    return out;
}

std::vector<Finding> emptyArgumentRules(const std::vector<ShownText>& texts, const QString& tag) {
    std::vector<Finding> out;
    static const QRegularExpression doubleSpace(QStringLiteral("\\S[ \\x{00a0}]{2,}\\S"));
    static const QRegularExpression spaceBefore(
        QStringLiteral("\\w[ \\x{00a0}]+[.,;:!?\\x{060c}\\x{061b}\\x{061f}](\\s|$)"));
    static const QRegularExpression emptyBrackets(
        QStringLiteral("\\(\\s*\\)|\\[\\s*\\]|\"\\s*\"|\\x{201c}\\s*\\x{201d}|\\x{00ab}\\s*\\x{00bb}|\\x{"
                       "201e}\\s*\\x{201c}"));
    static const QRegularExpression startsBare(QStringLiteral("^[,.;:]\\s"));
    // French spaces its high punctuation.
    const bool spacedPunctuation = tag == QLatin1String("fr");
    QSet<QString> seen;
    for (const ShownText& t : texts) {
        if (t.painted && !t.row)
            continue;
        if (t.widget && isTextField(t.widget))
            continue;
        for (const QString& line : t.text.split(u'\n')) {
            const bool hit = doubleSpace.match(line).hasMatch() ||
                             (!spacedPunctuation && spaceBefore.match(line).hasMatch()) ||
                             emptyBrackets.match(line).hasMatch() ||
                             startsBare.match(line.trimmed()).hasMatch();
            if (hit && !seen.contains(t.element)) {
                seen.insert(t.element);
                out.push_back(
                    {QStringLiteral("empty-argument"), t.element,
                     QStringLiteral("reads %1: a sentence with an empty value in it").arg(quoted(line))});
            }
        }
    }
    return out;
}

} // namespace velquin::testing

namespace velquin::testing {

namespace {

// The texts a control shows of its own (its labels, however deep).
int ownTexts(const QWidget* control) {
    int n = 0;
    for (const QWidget* w : control->findChildren<QWidget*>()) {
        if (const auto* elided = qobject_cast<const ElidedLabel*>(w))
            n += w->isVisibleTo(control) && !elided->text().trimmed().isEmpty();
        else if (const auto* label = qobject_cast<const QLabel*>(w))
            n += w->isVisibleTo(control) && !label->text().trimmed().isEmpty();
    }
    return n;
}

// The pressable control whose label w is: its parent, or the parent's
// parent (a label in the control's own row of parts).
const QWidget* controlOf(const QWidget* w) {
    const QWidget* at = w->parentWidget();
    for (int i = 0; at && i < 2 && !at->isWindow(); ++i, at = at->parentWidget()) {
        if (isPressable(at))
            return at;
    }
    return nullptr;
}

// Digits and what numbers are written with: a phone number, an amount, a
// count, a time (its ellipsis and spaces aside).
bool numberText(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^[-+\\d\\s().,:/\u00a0\u202f\u066b\u066c\u2066-\u2069\u200e\u200f$€£%]+$"));
    QString t = text;
    t.remove(QChar(0x2026));
    if (t.endsWith(QLatin1String("...")))
        t.chop(3);
    t = t.trimmed();
    const bool digits = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    return digits && re.match(t).hasMatch();
}

} // namespace

std::vector<Finding> elidedTextRules(const std::vector<ShownText>& texts) {
    std::vector<Finding> out;
    for (const ShownText& t : texts) {
        // A row's run drawn shortened: what it paints ends in the ellipsis.
        if (t.painted && !t.row) {
            const QString shown = t.text.trimmed();
            if ((shown.endsWith(QChar(0x2026)) || shown.endsWith(QLatin1String("..."))) && numberText(shown))
                out.push_back({QStringLiteral("number-elided"), t.element,
                               QStringLiteral("a number painted shortened, as ") + quoted(t.text)});
            continue;
        }
        const auto* elided = qobject_cast<const ElidedLabel*>(t.widget.data());
        if (!elided || !elided->isElided())
            continue;
        if (numberText(elided->text())) {
            out.push_back({QStringLiteral("number-elided"), t.element,
                           QStringLiteral("a number shortened to fit its box")});
            continue;
        }
        // A control's one label reads whole; a row's name among its other
        // texts may give way.
        if (const QWidget* control = controlOf(elided); control && ownTexts(control) == 1)
            out.push_back({QStringLiteral("label-elided"), t.element,
                           QStringLiteral("the label of %1 is shortened").arg(describe(control))});
    }
    return out;
}

} // namespace velquin::testing
