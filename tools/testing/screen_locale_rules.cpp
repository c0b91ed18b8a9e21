#include "tools/testing/screen_locale_rules.h"

#include "tools/testing/screen_rule_parts.h"

#include "core/i18n/formats.h"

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

CatalogueTexts::CatalogueTexts(const QString& sourceDir, const QString& tag) {
    auto read = [&](const QString& t) {
        QFile f(sourceDir + QStringLiteral("/l10n/app_") + t + QStringLiteral(".json"));
        if (!f.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(f.readAll()).object();
    };
    const QJsonObject en = read(QStringLiteral("en"));
    const QJsonObject other = read(tag);
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    for (auto it = en.begin(); it != en.end(); ++it) {
        if (it.key().startsWith(u'@') || !it.value().isString())
            continue;
        const QString english = it.value().toString();
        const QString theirs = other.value(it.key()).toString();
        byKey_.insert(it.key(), theirs.isEmpty() ? english : theirs);
        if (!theirs.isEmpty())
            own_.insert(theirs.trimmed());
        static const QRegularExpression failureKey(QStringLiteral("(Failed|Error|Fail|Unavailable)"));
        if (!english.contains(u'{') && failureKey.match(it.key()).hasMatch())
            failures_.insert((theirs.isEmpty() ? english : theirs).trimmed());
        if (theirs.isEmpty() || theirs == english)
            continue;
        // Plural and choice messages are left aside; simple placeholders
        // stand for any text.
        if (english.contains(QLatin1String(", plural")) || english.contains(QLatin1String(", select")))
            continue;
        if (!english.contains(u'{')) {
            translated_.insert(english);
            continue;
        }
        QString pattern;
        qsizetype at = 0;
        for (auto m = placeholder.globalMatch(english); m.hasNext();) {
            const auto hit = m.next();
            pattern +=
                QRegularExpression::escape(english.mid(at, hit.capturedStart() - at)) + QStringLiteral(".+");
            at = hit.capturedEnd();
        }
        pattern += QRegularExpression::escape(english.mid(at));
        // A template of placeholders alone says nothing about the language.
        if (QString(english).remove(placeholder).trimmed().size() >= 4) {
            patterns_.push_back({english.left(english.indexOf(u'{')),
                                 QRegularExpression(QRegularExpression::anchoredPattern(pattern))});
        }
    }
}

bool CatalogueTexts::leftInEnglish(const QString& text) const {
    const QString t = text.trimmed();
    // A word the language itself uses for another text ("Persona" in Italian).
    if (accountTexts_.contains(t) || own_.contains(t))
        return false;
    if (translated_.contains(t))
        return true;
    for (const auto& [prefix, re] : patterns_) {
        if (t.startsWith(prefix) && re.match(t).hasMatch())
            return true;
    }
    return false;
}

namespace {

bool hasArabicDigits(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        return (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) ||
               (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9);
    });
}

bool hasLatinDigits(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A phone number, a time, a date or a code: digits and their separators only.
bool numberLike(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[+\\d\\s().:/\\-\u2013\u2066-\u2069\u200e\u200f]+$"));
    return hasLatinDigits(s) && re.match(s).hasMatch();
}

} // namespace

QString groupedOtherwise(const QString& text, QChar separator) {
    // Groups of three after the first, all parted by one mark; a number
    // that is part of a longer run (a date, an address) is none.
    static const QRegularExpression grouped(QStringLiteral(
        "(?<![\\d.,\u066b\u066c'])\\d{1,3}(?:([.,\u00a0\u202f\u066c'])\\d{3})(?:\\1\\d{3})*(?!\\d)"));
    for (auto m = grouped.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        if (hit.captured(1) != QString(separator))
            return hit.captured(0);
    }
    return {};
}

QChar groupSeparatorOf(const QString& tag) {
    // The language's own way with a number of seven digits, Latin digits as
    // the program writes them everywhere.
    for (const QChar c : formatCountForTag(1234567, tag)) {
        if (!c.isDigit())
            return c;
    }
    return {};
}

std::vector<Finding> localeRules(const std::vector<ShownText>& texts, const QString& tag,
                                 const CatalogueTexts& catalogue) {
    std::vector<Finding> out;
    if (tag == QLatin1String("en"))
        return out;
    const QChar separator = groupSeparatorOf(tag);
    // Amounts with a decimal point where the language writes a comma.
    static const QRegularExpression pointAmount(
        QStringLiteral("(\\d+\\.\\d{2}\\s*[$€£])|([$€£]\\s*\\d+\\.\\d{2}\\b)"));
    QStringList arabicDigits;
    QStringList latinDigits;
    for (const ShownText& t : texts) {
        if (t.painted && !t.row)
            continue;
        // A row is read as its texts joined with commas, the account's own among them.
        const QStringList pieces = t.row ? t.text.split(QStringLiteral(", ")) : QStringList{t.text};
        if (std::any_of(pieces.begin(), pieces.end(),
                        [&](const QString& p) { return catalogue.leftInEnglish(p); }))
            out.push_back(
                {QStringLiteral("untranslated"), t.element, QStringLiteral("is its English catalogue text")});
        if (tag == QLatin1String("de") && pointAmount.match(t.text).hasMatch())
            out.push_back(
                {QStringLiteral("digits"), t.element, QStringLiteral("an amount written the English way")});
        for (const QString& piece : pieces) {
            if (catalogue.isAccountText(piece))
                continue;
            if (const QString number = groupedOtherwise(piece, separator); !number.isEmpty()) {
                out.push_back(
                    {QStringLiteral("digits"), t.element,
                     QStringLiteral("%1 grouped otherwise than with %2").arg(quoted(number), separator)});
                break;
            }
        }
        if (hasArabicDigits(t.text))
            arabicDigits << t.element;
        // Phone numbers and codes keep the digits they are dialled with.
        else if (hasLatinDigits(t.text) && !numberLike(t.text) && hasStrongRtl(t.text))
            latinDigits << t.element;
    }
    if (!arabicDigits.isEmpty() && !latinDigits.isEmpty()) {
        out.push_back({QStringLiteral("digits"), arabicDigits.first(),
                       QStringLiteral("Arabic-Indic digits on the screen that writes %1 with Latin ones")
                           .arg(latinDigits.first())});
    }
    return out;
}

namespace {

// A row the program keeps left to right for its digits (a code's boxes),
// which holds no text with letters: a choice, not a row left unmirrored.
bool digitsOnly(const QWidget* w) {
    if (!w->property(kDigitsLeftToRight).toBool())
        return false;
    for (const QWidget* inside : w->findChildren<QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(inside))
            text = label->text();
        else if (const auto* elided = qobject_cast<const ElidedLabel*>(inside))
            text = elided->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(inside))
            text = button->text();
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
            return false;
    }
    return true;
}

} // namespace

std::vector<Finding> directionRules(QWidget* window, const QWidget* layer,
                                    const std::vector<ShownText>& texts) {
    std::vector<Finding> out;
    if (window->layoutDirection() != Qt::RightToLeft) {
        out.push_back(
            {QStringLiteral("mirrored"), describe(window), QStringLiteral("the window is not mirrored")});
        return out;
    }
    for (QWidget* w : layerWidgets(layer)) {
        // Fields of numbers and addresses may keep left to right, and a button
        // may turn its own direction to put its icon after its text; the rest mirror.
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if (button && !button->icon().isNull())
            continue;
        if (w->window() == window && shownNow(w) && w->layoutDirection() != Qt::RightToLeft &&
            !isTextField(w) && !digitsOnly(w) &&
            (!w->parentWidget() || w->parentWidget()->layoutDirection() == Qt::RightToLeft)) {
            out.push_back(
                {QStringLiteral("mirrored"), describe(w), QStringLiteral("lays out left to right")});
        }
    }
    // A phone number inside a sentence: a plus sign or a space between its
    // groups turns round in a right-to-left sentence unless it is isolated.
    static const QRegularExpression phoneNumber(QStringLiteral("[+(]?[0-9][0-9 ()\\-]*[0-9]"));
    // A painted row's runs, on their order as painted.
    for (Finding& f : paintedRunDirection(texts))
        out.push_back(std::move(f));
    for (const ShownText& t : texts) {
        if (t.row || t.painted || !t.widget)
            continue;
        const bool rightToLeft = hasStrongRtl(t.text);
        if (!rightToLeft && !numberLike(t.text) && !hasStrongLtr(t.text))
            continue;
        // The text as the widget lays it out.
        QTextLayout layout(t.text, t.widget->font());
        QTextOption option;
        option.setTextDirection(t.direction);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            continue;
        }
        line.setLineWidth(1e6);
        layout.endLayout();
        // Where a character's glyph stands: a cursor edge is shared with an
        // isolate's mark or with the character beside it.
        const auto centre = [&layout](int i) {
            const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
            return runs.isEmpty() ? 0.0 : runs.front().boundingRect().center().x();
        };
        if (rightToLeft) {
            for (auto it = phoneNumber.globalMatch(t.text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (PhoneNumberService::digitsOf(m.captured()).size() < 7)
                    continue;
                if (centre(static_cast<int>(m.capturedEnd()) - 1) <=
                    centre(static_cast<int>(m.capturedStart())))
                    out.push_back({QStringLiteral("direction"), t.element,
                                   QStringLiteral("the number %1 in it reads right to left")
                                       .arg(quoted(m.captured()))});
            }
            continue;
        }
        // Its first letter or digit must come before its last character
        // (a closing period too) when read left to right.
        int from = -1;
        int to = -1;
        for (int i = 0; i < static_cast<int>(t.text.size()); ++i) {
            const QChar c = t.text.at(i);
            if (from < 0 && c.isLetterOrNumber())
                from = i;
            if (!c.isSpace() && c.category() != QChar::Other_Format)
                to = i;
        }
        if (from < 0 || to <= from)
            continue;
        if (centre(to) <= centre(from)) {
            out.push_back(
                {QStringLiteral("direction"), t.element,
                 QStringLiteral("reads right to left although it is %1")
                     .arg(numberLike(t.text) ? QStringLiteral("a number") : QStringLiteral("Latin text"))});
        }
    }
    return out;
}

namespace {

// The first and last columns (window coordinates) where the ink of a
// text's last line shows in rect against its commonest colour: the last
// band of rows with ink, up to the blank rows above it; nothing when it
// shows none. A line of its own is the whole text; a paragraph's last line
// rarely fills its box.
std::optional<std::pair<int, int>> lastLineInk(const QImage& image, QRect rect) {
    const QRect px = pixelRect(image, rect);
    if (px.isEmpty())
        return std::nullopt;
    QHash<QRgb, int> counts;
    const QRgb background = commonestColour(image, px, counts);
    const QColor bg = QColor::fromRgb(background);
    int first = px.right() + 1;
    int last = px.left() - 1;
    bool inBand = false;
    for (int y = px.bottom(); y >= px.top(); --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        bool any = false;
        for (int x = px.left(); x <= px.right(); ++x) {
            const QRgb c = line[x] | 0xff000000u;
            if (c != background && contrastRatio(bg, QColor::fromRgb(c)) >= kInkStep) {
                first = std::min(first, x);
                last = std::max(last, x);
                any = true;
            }
        }
        if (any)
            inBand = true;
        else if (inBand)
            break;
    }
    if (last < first)
        return std::nullopt;
    const qreal dpr = image.devicePixelRatio();
    return std::pair<int, int>(int(std::floor(first / dpr)), int(std::ceil(last / dpr)));
}

} // namespace

std::vector<Finding> placementRules(const QImage& source, const std::vector<ShownText>& texts) {
    // Room a text may leave, and how far off the middle it must stand to count as placed.
    constexpr int kRoom = 16;
    constexpr int kOffside = 8;
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::vector<Finding> out;
    for (const ShownText& t : texts) {
        QWidget* w = t.widget.data();
        if (t.row || !w)
            continue;
        Qt::Alignment alignment;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            alignment = label->alignment();
        else if (const auto* elided = qobject_cast<const ElidedLabel*>(w))
            alignment = elided->alignment();
        else
            continue;
        // Where the alignment means in the layout: a leading (or non-absolute left) side mirrors.
        const Qt::Alignment side = alignmentIn(alignment, w->layoutDirection()) &
                                   (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
        if (side != Qt::AlignLeft && side != Qt::AlignRight)
            continue;
        const QRect whole(w->mapTo(w->window(), w->contentsRect().topLeft()), w->contentsRect().size());
        const QRect box = whole & t.rect;
        // A text its containers cut shows no last line of its own, and along
        // the cut their own edge shows through it (a sheet's outline): it is
        // placed in the looks that show it whole.
        if (box != whole)
            continue;
        const auto ink = lastLineInk(image, box);
        if (!ink || box.width() - (ink->second - ink->first + 1) < kRoom || noticeOver(w->window(), box, w))
            continue;
        const int leftGap = ink->first - box.left();
        const int rightGap = box.right() - ink->second;
        const bool onLeft = rightGap > leftGap + kOffside;
        const bool onRight = leftGap > rightGap + kOffside;
        if ((side == Qt::AlignRight && onLeft) || (side == Qt::AlignLeft && onRight)) {
            out.push_back(
                {QStringLiteral("placement"), t.element,
                 QStringLiteral("stands on the %1 of its box, aligned to its %2")
                     .arg(onLeft ? QStringLiteral("left") : QStringLiteral("right"),
                          side == Qt::AlignRight ? QStringLiteral("right") : QStringLiteral("left"))});
        }
    }
    return out;
}

} // namespace velquin::testing
