/*
 * Fills the side of a call view with either a narrow rail or the full chat panel, replacing one
 * with the other as it collapses or expands. The panel comes from a factory registered at run
 * time, so this code needs no knowledge of its type and copes with there being none. The rail
 * draws its icons and its upright label itself.
 */
#include "features/phone/in_call_side_panel.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>

namespace velquin {

namespace {
// Created on first use, so a factory can be registered during static initialization whatever the
// order of the source files.
AskAiPanelFactory& factory() {
    static AskAiPanelFactory f;
    return f;
}
} // namespace

void setAskAiChatPanelFactory(AskAiPanelFactory f) {
    factory() = std::move(f);
}

bool hasAskAiChatPanel() {
    return static_cast<bool>(factory());
}

QWidget* createAskAiChatPanel(const AskAiPanelRequest& request) {
    return factory() ? factory()(request) : nullptr;
}

CollapsedChatRail::CollapsedChatRail(std::function<void()> onExpand, QWidget* parent)
    : InteractiveSurface(parent) {
    setObjectName(QStringLiteral("inCall.chatRail"));
    setOnTap(std::move(onExpand));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(kWidth);
    retranslate();
}

void CollapsedChatRail::retranslate() {
    const QString label = localizationsOrEnglish(this).dashboardAskaichatpanelAskAi2();
    setAccessibleName(label);
    setToolTip(label);
}

void CollapsedChatRail::changeEvent(QEvent* event) {
    InteractiveSurface::changeEvent(event);
    // The rail is built without a parent and gets one when it joins the layout. The texts are
    // looked up through the widget, so they are fetched again then.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void CollapsedChatRail::paintEvent(QPaintEvent* event) {
    const AppColors& c = AppColors::of(this);
    {
        // This painter must end before the base class paints, as a widget allows only one active
        // painter at a time.
        QPainter back(this);
        QColor surface = c.surface;
        surface.setAlphaF(0.7f);
        back.fillRect(rect(), surface);
    }
    InteractiveSurface::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont icons(icon_glyphs::ensureIconFontLoaded());
    icons.setPixelSize(20);
    p.setFont(icons);
    p.setPen(c.textSecondary);
    int y = 16;
    p.drawText(QRect(0, y, width(), 20), Qt::AlignCenter, icon_glyphs::glyph(icon_glyphs::forum));
    y += 20 + 16;
    p.setPen(c.tint);
    p.drawText(QRect(0, y, width(), 20), Qt::AlignCenter, icon_glyphs::glyph(icon_glyphs::autoFix));
    // The icons take rows 16 to 35 and 52 to 71, so the label starts at 80.
    y += 20 + 8;
    const AppThemeData* theme = AppTheme::of(this);
    const QFont font =
        scaledFont((theme ? theme->text : AppTheme::lightTheme().text).labelLarge, textScaleOf(this));
    p.setFont(font);
    p.setPen(c.textSecondary);
    const QString label = accessibleName();
    // The label's length becomes its height after the turn. Drawing starts at the lower end: a
    // label 60 long begins at 140 and reads up to 80.
    const int length = QFontMetrics(font).horizontalAdvance(label);
    // A quarter turn counter-clockwise: the label reads upwards.
    p.translate(width() / 2.0, y + length);
    p.rotate(-90);
    p.drawText(QRectF(0, -QFontMetricsF(font).height() / 2, length, QFontMetricsF(font).height()),
               Qt::AlignLeft | Qt::AlignVCenter, label);
}

// Can be called again in the same state: a rail or panel already there is kept, and the new
// callbacks and conversation id are then ignored. Collapsing deletes the panel, so expanding
// builds a new one. The side must already have a layout.
void fillAskAiSide(QWidget* side, QPointer<CollapsedChatRail>& rail, QPointer<QWidget>& panel, bool collapsed,
                   const QString& conversationId, std::function<void()> onExpand,
                   std::function<void()> onHide) {
    if (collapsed) {
        delete panel;
        if (!rail) {
            rail = new CollapsedChatRail(std::move(onExpand));
            side->layout()->addWidget(rail);
        }
        side->setFixedWidth(CollapsedChatRail::kWidth);
        return;
    }
    delete rail;
    if (!panel) {
        AskAiPanelRequest request;
        request.conversationId = conversationId;
        request.onHide = std::move(onHide);
        panel = createAskAiChatPanel(request);
        if (panel) {
            side->layout()->addWidget(panel);
        }
    }
    // A fixed width sets both the minimum and the maximum, so both are released here; otherwise
    // the panel would stay as narrow as the rail.
    side->setMinimumWidth(0);
    side->setMaximumWidth(QWIDGETSIZE_MAX);
}

} // namespace velquin
