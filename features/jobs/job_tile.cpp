/*
 * Turns one feed item into a tappable card that can be deleted by swipe, by the Delete key or by
 * an accessible action. jobTileContent() reduces the item to display values, refresh() builds the
 * body widgets from them, and the body sits in a card, which sits in the swipe frame. The delete
 * routes differ in who asks: the frame asks for a swipe and then calls runDelete(), while key and
 * accessible action go through requestDelete(), which asks by itself. Both end in the host's
 * onDelete, run in the tile's task scope.
 */
#include "features/jobs/job_tile.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/scrolled_accessibility.h"
#include "core/widgets/swipe_to_dismiss_frame.h"
#include "features/dashboard/actor_chip.h"
#include "features/jobs/job_status_badge.h"
#include "features/jobs/job_view_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace velquin::jobs {

namespace {

// The tile's card: read as one item with the tap and the delete as actions;
// the Delete key stands in for the swipe.
class JobTileCard final : public AppCard {
public:
    JobTileCard(JobTile* tile, QWidget* child, AppCardParams params)
        : AppCard(child, std::move(params)), tile_(tile) {}
    JobTile* tile() const { return tile_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Delete with a modifier, such as Shift+Delete, is passed on to AppCard like other keys.
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            tile_->requestDelete();
            event->accept();
            return;
        }
        AppCard::keyPressEvent(event);
    }

private:
    JobTile* tile_;
};

// Presents the card as a single list item. The name is the title and the description joins what
// the badge, count, category and actor chip show, because the child widgets themselves are not
// exposed.
class JobTileAccessible final : public QAccessibleWidget {
public:
    explicit JobTileAccessible(JobTileCard* card) : QAccessibleWidget(card, QAccessible::ListItem) {}

    // These three overrides must agree: no children, no child interface, no index. Otherwise a
    // client could walk into the labels and read the same words twice.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        // Read from the tile at each query, so a rebuild in another language needs no update here.
        const JobTileContent& c = card()->tile()->content();
        if (t == QAccessible::Name)
            return c.title;
        if (t == QAccessible::Description) {
            // The status word is translated now, while the count was already worded in refresh().
            // A draft with 1 of 3 targets done reads "Draft, 1 of 3 finished".
            QStringList parts{jobStatusLabel(localizationsOrEnglish(widget()), c.status)};
            if (c.count)
                parts << *c.count;
            if (c.category)
                parts << *c.category;
            if (c.actor)
                parts << *c.actor;
            return parts.join(QStringLiteral(", "));
        }
        return QAccessibleWidget::text(t);
    }
    // The delete action is identified by its translated label, so listing and dispatching must
    // both take it from deleteName().
    QStringList actionNames() const override { return {pressAction(), deleteName()}; }
    QString localizedActionName(const QString& name) const override {
        return name == deleteName() ? name : QAccessibleWidget::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return localizedActionName(name);
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            card()->tap();
        } else if (name == deleteName()) {
            // Returns without waiting for the answer; the dialog and the delete run in the tile's
            // scope.
            card()->tile()->requestDelete();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor accepts nothing but a JobTileCard.
    JobTileCard* card() const { return static_cast<JobTileCard*>(widget()); }
    QString deleteName() const { return localizationsOrEnglish(widget()).jobsDetailDeleteCampaign(); }
};

// JobTileCard has no Q_OBJECT and so no class name of its own in the meta-object system. The cast,
// not the key string, recognises it.
QAccessibleInterface* tileFactory(const QString&, QObject* object) {
    if (auto* card = dynamic_cast<JobTileCard*>(object))
        return new JobTileAccessible(card);
    return nullptr;
}

// Two or more targets: the recipients glyph and a count, else nothing.
KitGlyph* metaGlyph(char16_t glyph) {
    return new KitGlyph(glyph, 16, [](const AppColors& c) { return c.textTertiary; });
}

// The new item has no parent yet, so the text theme is looked up through the context widget.
QWidget* metaItem(const QWidget* context, char16_t glyph, const QString& text) {
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace4);
    row->addWidget(metaGlyph(glyph));
    row->addWidget(new ElidedLabel(text, textTheme(context).bodySmall, &AppColors::textTertiary));
    return item;
}

} // namespace

JobTileContent jobTileContent(const AppLocalizations& t, const ActionResponse& item) {
    JobTileContent c;
    c.title = item.title.isEmpty() ? t.jobDetailScreenJobDefaultTitle() : item.title;
    // A missing status counts as empty in the checks below and becomes "draft" only for the badge.
    // With 3 targets and none done, no status gives "0 of 3 finished", an explicit draft "3
    // recipients".
    const QString status = item.status.value_or(QString());
    c.muted = jobStatusIsTerminal(status);
    c.status = item.status ? status : QStringLiteral("draft");
    // One target or none gets no count. Completed targets matter too: a draft with 1 of 3 done
    // shows progress, not recipients.
    if (item.totalTargets >= 2)
        c.count = jobNotStarted(status, item.completedTargets)
                      ? t.jobsDetailRecipientCount(item.totalTargets)
                      : t.jobsHomeProgress(item.completedTargets, item.totalTargets);
    if (!item.category.isEmpty())
        c.category = item.category;
    if (!actorChipHidden(item.actor))
        c.actor = item.actor;
    return c;
}

JobDeleteTexts jobDeleteTexts(const AppLocalizations& t) {
    return {t.jobsJobdetailscreenDeleteJob(), t.jobsDetailDeleteConfirmBody(), t.jobsDetailDeleteCampaign()};
}

QCoro::Task<bool> confirmJobDelete(QWidget* context) {
    // Kept as a local so that the strings live in the coroutine frame until the dialog is
    // answered.
    const JobDeleteTexts texts = jobDeleteTexts(localizationsOrEnglish(context));
    co_return co_await showAppConfirmDialog(context, texts.title, texts.message, texts.confirm, true);
}

JobTile::JobTile(JobTileParams params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    // Registered once per process, by the first tile, and before its card exists.
    static const bool installed = [] {
        installAccessibleFactory(tileFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("jobs.tile.") + params_.item.id);
    body_ = new QWidget;
    card_ =
        new JobTileCard(this, body_, {.padding = {}, .radius = 16, .onTap = [this] {
                                          // The release that ends a swipe is not a tap.
                                          if (frame_ && frame_->phase() != SwipeToDismissFrame::Phase::idle)
                                              return;
                                          if (params_.onTap)
                                              params_.onTap();
                                      }});
    card_->setObjectName(QStringLiteral("jobs.tile.card"));
    frame_ = new SwipeToDismissFrame(card_,
                                     {.id = params_.item.id,
                                      .confirmDismiss = [this]() { return confirmJobDelete(this); },
                                      .onDismissed = [this] { runDelete(); },
                                      .glyph = icon_glyphs::deleteBin},
                                     this);
    // The title and the meta row wrap, so the card's height follows its
    // width. A fixed vertical policy would cap the frame at the card's
    // one-line hint and leave the card standing out of it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    frame_->setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame_);
    // Built now, and again in the language of the place it is put in.
    followLocalizationScope(this, [this] { refresh(); });
}

void JobTile::refresh() {
    const AppLocalizations t = localizationsOrEnglish(this);
    content_ = jobTileContent(t, params_.item);
    // A widget holds one layout at a time, so the old one must go before a new one is installed.
    // Deleting it leaves the widgets alive, hence the next line. On the first run both find
    // nothing.
    delete body_->layout();
    // Direct children only: each deletes its own descendants, and a recursive list would delete
    // those a second time.
    qDeleteAll(body_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    const AppTextTheme& text = textTheme(this);
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 4, 8, 4);
    row->setSpacing(DesignTokens::kSpace8);
    auto* glyph = new KitGlyph(icon_glyphs::phonePlus, 24,
                               [this](const AppColors&) { return appIconToneOf(AppIconTone::amber, this); });
    glyph->setBoxSize({48, 48});
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    QVBoxLayout* col = plain(texts, DesignTokens::kSpace4);
    auto* title = new ElidedLabel(content_.title, text.titleSmall,
                                  content_.muted ? &AppColors::textSecondary : &AppColors::textPrimary);
    title->setObjectName(QStringLiteral("jobs.tile.title"));
    title->setMaxLines(2);
    col->addWidget(title);
    auto* meta = new QWidget;
    meta->setObjectName(QStringLiteral("jobs.tile.meta"));
    auto* flow = new FlowLayout(meta, DesignTokens::kSpace8, DesignTokens::kSpace4);
    flow->addWidget(newJobStatusBadge(t, content_.status));
    if (content_.count)
        flow->addWidget(metaItem(this, icon_glyphs::accountMultiple, *content_.count));
    if (content_.category)
        flow->addWidget(metaItem(this, icon_glyphs::tagOutline, *content_.category));
    if (content_.actor)
        flow->addWidget(new ActorChip(content_.actor));
    col->addWidget(meta);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    auto* chevron =
        new KitGlyph(icon_glyphs::chevronRight, 20, [](const AppColors& c) { return c.textTertiary; });
    // Right-to-left layouts get the left chevron, so it still points to the end edge.
    chevron->setMirroredGlyph(icon_glyphs::chevronLeft);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // The 48 pixel glyph box plus the 4 pixel margins above and below.
    body_->setMinimumHeight(56);
    // The card and the frame measured the former content.
    card_->layout()->invalidate();
    frame_->updateGeometry();
    card_->setAccessibleName(content_.title);
}

QCoro::Task<void> JobTile::deleteConfirmed() {
    // The tile may be destroyed while the dialog is open. After the await, self has to be checked
    // before a member is touched.
    QPointer<JobTile> self(this);
    const bool ok = co_await confirmJobDelete(this);
    if (!ok || !self || !self->params_.onDelete)
        co_return;
    // A copy in the coroutine frame, because the host may delete the tile, and params_ with it,
    // while its own callback is still running.
    std::function<QCoro::Task<void>()> onDelete = self->params_.onDelete;
    co_await onDelete();
}

// Callable from plain event handlers: it starts the coroutine and returns.
void JobTile::requestDelete() {
    QPointer<JobTile> self(this);
    tasks_.start([self](TaskScope::Guard guard) -> QCoro::Task<void> {
        if (guard && self)
            co_await self->deleteConfirmed();
    });
}

// The swipe's confirmDismiss has already asked, so this must not ask again.
void JobTile::runDelete() {
    if (!params_.onDelete)
        return;
    // The task captures the callback and not the tile, so it does not reach into params_ while the
    // host removes the tile.
    std::function<QCoro::Task<void>()> onDelete = params_.onDelete;
    tasks_.start([onDelete](TaskScope::Guard) -> QCoro::Task<void> { co_await onDelete(); });
}

} // namespace velquin::jobs
