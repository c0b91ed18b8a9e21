/*
 * Puts the editor's sections on the page in one of two layouts, fixed at construction. Unguided,
 * addSection makes a titled card at once, and later work only renews the headings. Guided,
 * addSection just stores the contents; the first refresh with an agent settles the priorities, and
 * buildGuided then makes the rows and moves the stored contents into their bodies. From then on
 * expanded_ and showMore_ hold what is open, and relayout and refreshRow bring the widgets in line
 * with them. Code that opens something changes that state first, then calls shown(), then updates
 * the widgets, so the callback already gets the new answer from isShowing.
 */
#include "features/inbound_agents/sections/receptionist_sections_view.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/section_labels.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {
constexpr int kDividerIndent = 60;
constexpr int kCaretSize = 18;

// There is no default case, so a compiler that checks enum switches can point out a missing
// enumerator. A value that matches no case gets the dots glyph, the same one the "More settings"
// row uses.
char16_t sectionGlyph(SetupSection s) {
    namespace g = icon_glyphs;
    switch (s) {
    case SetupSection::business:
        return g::accountBoxOutline;
    case SetupSection::instructions:
        return g::messageProcessing;
    case SetupSection::hours:
        return g::clock;
    case SetupSection::routing:
        return g::phone;
    case SetupSection::answers:
        return g::noteText;
    case SetupSection::services:
        return g::viewGrid;
    case SetupSection::staff:
        return g::account;
    case SetupSection::calendar:
        return g::calendar;
    case SetupSection::tools:
        return g::linkVariant;
    case SetupSection::limits:
        return g::blockHelper;
    case SetupSection::transfers:
        return g::phonePlus;
    case SetupSection::outcomes:
        return g::textToSpeech;
    }
    return g::dotsHorizontal;
}

// Gives a row the role of a button with an open or closed state. Both callers run it right after
// setParams, with the same flag that chose the caret, so what is announced and what is drawn
// agree.
void announce(AppListTile* tile, bool open, const QString& title) {
    SurfaceSemantics s;
    s.role = QAccessible::Button;
    s.merged = true;
    s.expanded = open;
    tile->setSemantics(s);
    tile->setAccessibleName(title);
}

// Makes a new widget on each call. refreshRow therefore asks for one only after it has found that
// the row really changes.
QWidget* caret(bool open) {
    return new AppIconLabel(open ? icon_glyphs::chevronUp : icon_glyphs::chevronDown,
                            &AppColors::textTertiary, kCaretSize);
}
} // namespace

ReceptionistSectionsView::ReceptionistSectionsView(bool guided, QWidget* parent)
    : ScreenBase(parent), guided_(guided) {
    setObjectName(QStringLiteral("receptionistSections"));
    // The page scrolls: the sections keep their full height rather than squeeze into the window,
    // the height their width wraps their summaries to.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(DesignTokens::kSpace16);
}

void ReceptionistSectionsView::build() {
    // Templates affect only the guided header and summaries, so the plain cards don't watch them.
    if (!guided_) {
        return;
    }
    watch(inboundAgentTemplatesProvider(std::nullopt),
          [this](const AsyncValue<std::vector<InboundAgentTemplate>>& v) {
              // The list may arrive before the first refresh. relayout then stops because header_
              // is still null, and the stored list is used once buildGuided calls relayout itself.
              templates_ = v.value;
              relayout();
          });
}

void ReceptionistSectionsView::addSection(const QString& sectionId, QWidget* content) {
    contents_.emplace_back(sectionId, content);
    // Guided contents can't be placed yet, because their order depends on the agent. They wait in
    // contents_ for buildGuided, which runs once, so a section added after that gets no row
    // content.
    if (guided_) {
        return;
    }
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(DesignTokens::kSpace12);
    auto* heading = new ElidedLabel(plainTitle(sectionId), text.titleMedium, &AppColors::textPrimary);
    heading->setHeading(true);
    // Kept by id so that relayout can set the title again when the language changes.
    headings_[sectionId] = heading;
    v->addWidget(heading);
    v->addWidget(content);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("section.") + sectionId);
    column_->addWidget(card);
}

// The two ids tested first win over whatever the setup section lookup would give for them. An id
// unknown to the lookup is shown as it is.
QString ReceptionistSectionsView::plainTitle(const QString& id) const {
    const AppLocalizations t = l10n();
    if (id == QLatin1String("persona")) {
        return t.inboundAgentSectionPersona();
    }
    if (id == QLatin1String("knowledge")) {
        return t.inboundAgentSectionKB();
    }
    const std::optional<SetupSection> s = setupSectionForEditorId(id);
    return s ? setupSectionTitle(*s, t) : id;
}

void ReceptionistSectionsView::refresh(const InboundAgent& agent) {
    // Read before agent_ is assigned; afterwards the first call could not be told from later ones.
    const bool first = !agent_;
    agent_ = agent;
    if (!guided_) {
        if (first) {
            relayout();
        }
        return;
    }
    // The flag is separate from priorities_ because an empty list can't show whether the
    // priorities were computed.
    if (!prioritiesKnown_) {
        // Computed once: later edits never reorder the rows.
        priorities_ = setupPriorities(agent);
        prioritiesKnown_ = true;
        buildGuided();
    }
    // On the first call buildGuided has already filled the rows, so this pass finds nothing to
    // change and refreshRow returns early.
    for (const auto& [section, row] : rows_) {
        refreshRow(section);
    }
}

// Runs once, from the first guided refresh. It needs priorities_ and agent_ to be set, and ends
// with relayout, which fills in the header and row texts left blank here.
void ReceptionistSectionsView::buildGuided() {
    const std::map<QString, QWidget*> byId(contents_.begin(), contents_.end());
    // A row is a holder with the tile on top and the body below it. The body starts hidden, and
    // refreshRow shows it if the section is already in expanded_, as after an early reveal.
    const auto makeRow = [&](SetupSection s) {
        Row r;
        r.holder = new QWidget;
        auto* v = new QVBoxLayout(r.holder);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        r.tile = new AppListTile;
        r.tile->setObjectName(QStringLiteral("setup.") + setupSectionEditorId(s));
        v->addWidget(r.tile);
        r.body = new QWidget;
        auto* b = new QVBoxLayout(r.body);
        b->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, DesignTokens::kSpace16);
        const auto it = byId.find(setupSectionEditorId(s));
        // A section for which no content was added still gets its row, with an empty body.
        if (it != byId.end()) {
            b->addWidget(it->second);
        }
        r.body->setVisible(false);
        v->addWidget(r.body);
        rows_[s] = r;
        return r.holder;
    };
    header_ = new AppSectionHeader(QString());
    column_->addWidget(header_);
    QList<QWidget*> first;
    for (SetupSection s : priorities_) {
        first << makeRow(s);
    }
    AppCard* priorityCard = AppCard::group(first, kDividerIndent);
    priorityCard->setObjectName(QStringLiteral("setup.priorities"));
    column_->addWidget(priorityCard);
    column_->addSpacing(DesignTokens::kSpace16 - column_->spacing());

    moreRow_ = new AppListTile;
    moreRow_->setObjectName(QStringLiteral("setup.more"));
    QList<QWidget*> second = {moreRow_};
    // The further rows share one container, so a single setVisible shows or hides them together
    // while the state of each row stays in expanded_.
    moreRows_ = new QWidget;
    QList<QWidget*> further;
    for (SetupSection s : furtherSetupSections(priorities_)) {
        further << makeRow(s);
    }
    auto* moreColumn = new QVBoxLayout(moreRows_);
    moreColumn->setContentsMargins(0, 0, 0, 0);
    moreColumn->addWidget(AppCardDivider::divided(further, kDividerIndent));
    moreRows_->setVisible(false);
    second << moreRows_;
    AppCard* moreCard = AppCard::group(second, kDividerIndent);
    moreCard->setObjectName(QStringLiteral("setup.further"));
    column_->addWidget(moreCard);
    relayout();
}

// Sets the texts that depend on language, template or showMore_. The headings come before the
// guided check because they exist only in the plain layout, where the rest does not apply.
void ReceptionistSectionsView::relayout() {
    const AppLocalizations t = l10n();
    for (auto& [id, heading] : headings_) {
        heading->setText(plainTitle(id));
    }
    if (!guided_ || !header_) {
        return;
    }
    // Loading, failed or not listed: no template, and the rules fall back.
    template_.reset();
    if (templates_ && agent_ && agent_->templateId) {
        for (const InboundAgentTemplate& each : *templates_) {
            if (each.templateId == *agent_->templateId) {
                template_ = each;
                break;
            }
        }
    }
    header_->titleLabel()->setText(setupHeaderTitle(template_, t));
    for (const auto& [section, row] : rows_) {
        refreshRow(section);
    }
    AppListTileParams more;
    more.icon = icon_glyphs::dotsHorizontal;
    more.title = t.inboundAgentMoreSettings();
    // Section names are listed under the row only while it is closed; once open, the sections
    // themselves are in view.
    if (!showMore_) {
        QStringList names;
        for (SetupSection s : moreSettingsNamed(furtherSetupSections(priorities_))) {
            names << setupSectionTitle(s, t);
        }
        if (!names.isEmpty()) {
            more.subtitle = names.join(QStringLiteral(" · "));
            more.subtitleMaxLines = 2;
        }
    }
    more.trailing = caret(showMore_);
    more.onTap = [this] { toggleMore(); };
    moreRow_->setParams(more);
    announce(moreRow_, showMore_, more.title);
    moreRows_->setVisible(showMore_);
}

// Brings one row in line with expanded_ and the agent. It does nothing for a section without a row
// or before the first agent, so toggle and reveal may call it early.
void ReceptionistSectionsView::refreshRow(SetupSection s) {
    const auto it = rows_.find(s);
    if (it == rows_.end() || !agent_) {
        return;
    }
    const AppLocalizations t = l10n();
    const bool open = expanded_.contains(s);
    AppListTileParams p;
    p.icon = sectionGlyph(s);
    p.title = setupSectionTitle(s, t);
    const QString summary = setupSectionSummary(s, *agent_, t, template_);
    // An open row drops its summary. Typing in its body therefore leaves title and subtitle equal,
    // and the check below ends the call.
    if (!open && !summary.isEmpty()) {
        p.subtitle = summary;
        p.subtitleMaxLines = 2;
    }
    // isVisibleTo asks about the body relative to its holder, so the answer is right even while
    // the page or the further rows are hidden. The test for a trailing widget makes the first call
    // go through, since a new tile has no caret yet.
    if (it->second.tile->params().title == p.title && it->second.tile->params().subtitle == p.subtitle &&
        it->second.body->isVisibleTo(it->second.holder) == open && it->second.tile->params().trailing) {
        return; // nothing to change: keystrokes in the open body stay cheap
    }
    p.trailing = caret(open);
    p.onTap = [this, s] { toggle(s); };
    it->second.tile->setParams(p);
    announce(it->second.tile, open, p.title);
    it->second.body->setVisible(open);
}

// The set is changed before shown(), so isShowing already counts the section as open when the
// callback asks.
void ReceptionistSectionsView::toggle(SetupSection s) {
    if (expanded_.contains(s)) {
        expanded_.erase(s);
    } else {
        expanded_.insert(s);
        // Made while the body is still hidden, so the fields show with it.
        shown();
    }
    refreshRow(s);
}

void ReceptionistSectionsView::toggleMore() {
    showMore_ = !showMore_;
    if (showMore_) {
        shown();
    }
    relayout();
}

// In the guided layout two things must hold: the row is open, and it is either a priority or under
// an open "More settings". A further row left open under a closed "More settings" therefore gives
// false.
bool ReceptionistSectionsView::isShowing(const QString& sectionId) const {
    if (!guided_) {
        return true;
    }
    const std::optional<SetupSection> s = setupSectionForEditorId(sectionId);
    if (!s || !prioritiesKnown_ || !expanded_.contains(*s)) {
        return false;
    }
    return showMore_ || std::find(priorities_.begin(), priorities_.end(), *s) != priorities_.end();
}

void ReceptionistSectionsView::followRow(const QString& sectionId) {
    const std::optional<SetupSection> s = setupSectionForEditorId(sectionId);
    const auto row = s ? rows_.find(*s) : rows_.end();
    if (row == rows_.end()) {
        return;
    }
    QWidget* tile = row->second.tile;
    QWidget* body = row->second.body;
    // Collected first and linked afterwards, because setTabOrder changes the very chain this loop
    // walks.
    std::vector<QWidget*> inBody;
    for (QWidget* w = tile->nextInFocusChain(); w && w != tile; w = w->nextInFocusChain()) {
        if (body->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) {
            inBody.push_back(w);
        }
    }
    QWidget* previous = tile;
    for (QWidget* w : inBody) {
        setTabOrder(previous, w);
        previous = w;
    }
}

void ReceptionistSectionsView::shown() {
    if (onShown_) {
        onShown_();
    }
}

// Only opens, never closes. For example, if a further row is open but "More settings" is closed,
// opening is false and showMore_ turns true, so shown() and relayout() run without refreshRow. If
// the section is already in view, nothing runs, not even the callback.
void ReceptionistSectionsView::reveal(const QString& sectionId) {
    const std::optional<SetupSection> s = setupSectionForEditorId(sectionId);
    if (!guided_ || !s) {
        return;
    }
    const bool wasMore = showMore_;
    // Before the first refresh it isn't known whether the section is a priority, so "More
    // settings" opens as well. No rows exist then; the state is kept and applied when buildGuided
    // calls relayout.
    if (!prioritiesKnown_ || std::find(priorities_.begin(), priorities_.end(), *s) == priorities_.end()) {
        showMore_ = true;
    }
    const bool opening = !expanded_.contains(*s);
    if (opening || wasMore != showMore_) {
        expanded_.insert(*s);
        shown();
    }
    if (opening) {
        refreshRow(*s);
    }
    if (wasMore != showMore_) {
        relayout();
    }
}

// Gives null for a section without a row, which includes any section in the plain layout or before
// the first guided refresh.
AppListTile* ReceptionistSectionsView::row(SetupSection section) const {
    const auto it = rows_.find(section);
    return it == rows_.end() ? nullptr : it->second.tile;
}

} // namespace velquin
