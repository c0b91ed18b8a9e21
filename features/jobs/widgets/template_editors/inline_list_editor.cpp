/*
 * Draws and drives the rows of a list that is edited in place. Button clicks, Alt+arrow keys,
 * assistive actions and drops end in add(), remove() or reorder(), which change the row identities
 * first and then report through the derived class. When the host answers with its new items,
 * syncRows() pairs them with the identities by position and makes, drops or moves rows to match.
 * Widgets are kept per identity, so a row that moves takes its text and focus along. During a drag
 * only a floating picture moves; the order stays as it is until the drop.
 */
#include "features/jobs/widgets/template_editors/inline_list_editor.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/scrolled_accessibility.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_form_pieces.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin::jobs {

namespace {

// The handle reads as "Reorder" and offers only the moves its row allows.
class HandleAccessible : public QAccessibleWidget {
public:
    explicit HandleAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return localizationsOrEnglish(widget()).jobsListReorder();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        // The cast holds because handleFactory() makes this interface for InlineListHandle alone.
        const auto* h = static_cast<const InlineListHandle*>(widget());
        const AppLocalizations t = localizationsOrEnglish(widget());
        QStringList names;
        if (h->canMoveUp())
            names << t.jobsListMoveUp();
        if (h->canMoveDown())
            names << t.jobsListMoveDown();
        return names;
    }
    void doAction(const QString& name) override {
        auto* h = static_cast<InlineListHandle*>(widget());
        const AppLocalizations t = localizationsOrEnglish(widget());
        // Actions are matched by the translated text that actionNames() gives out. The allowed
        // moves are checked again, since a caller may have fetched the names before the row
        // changed its place.
        if (name == t.jobsListMoveUp() && h->canMoveUp() && h->onMoveUp)
            h->onMoveUp();
        else if (name == t.jobsListMoveDown() && h->canMoveDown() && h->onMoveDown)
            h->onMoveDown();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The dragged row's picture, lifted on the theme's card shadow.
class DragPreview : public QWidget {
public:
    DragPreview(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
        // The picture lies under the pointer, so mouse events have to pass through it to the
        // widgets below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A grabbed pixmap can hold more pixels than the widget has units; at a ratio of 2, a 400
        // pixel wide picture belongs on a 200 wide widget.
        resize(picture_.deviceIndependentSize().toSize());
        const AppColors& c = AppColors::of(parent);
        // A theme may define no card shadow, and front() needs at least one entry.
        if (!c.cardShadow.isEmpty()) {
            auto* shadow = new QGraphicsDropShadowEffect(this);
            shadow->setColor(c.cardShadow.front().color);
            shadow->setBlurRadius(c.cardShadow.front().blurRadius);
            shadow->setOffset(c.cardShadow.front().offset);
            setGraphicsEffect(shadow);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(QPoint(), picture_);
    }

private:
    QPixmap picture_;
};

QAccessibleInterface* handleFactory(const QString& className, QObject* object) {
    // The name must match the class with its namespaces. Null for other classes leaves them to
    // other factories.
    if (className == QLatin1String("velquin::jobs::InlineListHandle") && object && object->isWidgetType())
        return new HandleAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

int inlineListInsertPosition(int oldPosition, int newPosition) {
    // Taking the row out shifts the later places down by one: (0, 3) lands at 2, while (2, 1)
    // stays 1. For row 1 both 1 and 2 give 1, its own place.
    return newPosition > oldPosition ? newPosition - 1 : newPosition;
}

InlineListHandle::InlineListHandle(QWidget* parent) : QWidget(parent) {
    // The static makes the first handle register the factory, once for the whole process.
    static const bool installed = [] {
        installAccessibleFactory(handleFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(48, 48);
    setCursor(Qt::OpenHandCursor);
}

// These flags gate the keyboard and assistive moves, not the drag. No repaint is needed because
// paintEvent() reads neither.
void InlineListHandle::setMoves(bool up, bool down) {
    canUp_ = up;
    canDown_ = down;
}

void InlineListHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the 20 unit glyph in the 48 unit square: (48 - 20) / 2 = 14.
    const QRect glyph(QPoint(14, 14), QSize(20, 20));
    appIcon(icon_glyphs::drag, &AppColors::textSecondary).paint(&p, glyph);
    if (hasFocus()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
        InteractiveSurface::paintFocusRing(&p, shape, AppColors::of(this), false);
    }
}

void InlineListHandle::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    // A move the row does not allow falls through to QWidget, which ignores the event so that a
    // parent can handle it.
    if (alt && event->key() == Qt::Key_Up && canUp_ && onMoveUp) {
        onMoveUp();
        return;
    }
    if (alt && event->key() == Qt::Key_Down && canDown_ && onMoveDown) {
        onMoveDown();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InlineListHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
    // Points go out in window coordinates, which the handle and the editor share. Qt keeps sending
    // moves to the pressed widget, so later points may lie far outside the handle.
    if (onDragStart)
        onDragStart(mapTo(window(), event->position().toPoint()));
}

void InlineListHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return QWidget::mouseMoveEvent(event);
    if (onDragMove)
        onDragMove(mapTo(window(), event->position().toPoint()));
}

void InlineListHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before onDrop, which can reach the host and have the rows laid out again.
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    if (onDrop)
        onDrop(mapTo(window(), event->position().toPoint()));
}

// Makes no rows: itemCount() and makeBody() are pure virtual here, so the derived constructor
// calls syncRows() once its items are in place.
InlineListEditorBase::InlineListEditorBase(InlineListTexts texts, QWidget* parent)
    : QWidget(parent), texts_(std::move(texts)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    title_ = new JobFormLabel(texts_.title);
    title_->setVisible(texts_.showTitle);
    column->addWidget(title_);
    empty_ = new ElidedLabel(texts_.emptyText, settingsTextTheme(this).bodyMedium, &AppColors::textSecondary);
    empty_->setMaxLines(0);
    empty_->setContentsMargins(0, 0, 0, 8);
    column->addWidget(empty_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    column->addLayout(rowsLayout_);
    auto* add = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.list.add"),
                                     icon_glyphs::plus);
    add->setLabel(texts_.addLabel);
    // The explicit this-> is needed because the local button named add hides the method.
    connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    column->addWidget(add, 0, Qt::AlignLeading);
    add_ = add;
}

QWidget* InlineListEditorBase::rowBody(int position) const {
    if (position < 0 || position >= rowCount())
        return nullptr;
    // Goes from position to identity to row, since rows_ is keyed by identity and does not know
    // the order.
    return rows_.at(rowKeys_[size_t(position)]).body;
}

InlineListHandle* InlineListEditorBase::handle(int position) const {
    if (position < 0 || position >= rowCount())
        return nullptr;
    return rows_.at(rowKeys_[size_t(position)]).handle;
}

QToolButton* InlineListEditorBase::removeButton(int position) const {
    if (position < 0 || position >= rowCount())
        return nullptr;
    return rows_.at(rowKeys_[size_t(position)]).remove;
}

QAbstractButton* InlineListEditorBase::addButton() const {
    return add_;
}
QWidget* InlineListEditorBase::emptyLabel() const {
    return empty_;
}

// Gives -1 for an identity that is gone; remove() and reorder() ignore such a position.
int InlineListEditorBase::positionOf(int key) const {
    for (size_t i = 0; i < rowKeys_.size(); ++i) {
        if (rowKeys_[i] == key)
            return int(i);
    }
    return -1;
}

void InlineListEditorBase::add() {
    // The identity goes in before the report, because the host may call setItems() inside it.
    // syncRows() then finds as many keys as items and builds the row for this one.
    rowKeys_.push_back(nextRowKey_++);
    reportAdded();
}

void InlineListEditorBase::remove(int position) {
    if (position < 0 || position >= rowCount() || position >= itemCount())
        return;
    // Keys 0, 1, 2 without position 1 become 0, 2, so the host's two remaining items meet their
    // own rows. Otherwise syncRows() would trim the last key and the wrong widgets would go.
    rowKeys_.erase(rowKeys_.begin() + position);
    reportRemoved(position);
}

void InlineListEditorBase::reorder(int oldPosition, int newPosition) {
    // Identities and items can differ in number until the host answers, so the smaller count is
    // the limit. newPosition may equal it: that is the gap behind the last row.
    const int n = std::min(rowCount(), itemCount());
    if (oldPosition < 0 || oldPosition >= n || newPosition < 0 || newPosition > n)
        return;
    const int to = inlineListInsertPosition(oldPosition, newPosition);
    // Both gaps beside the row lead back to its own place, so nothing is reported.
    if (to == oldPosition)
        return;
    const int key = rowKeys_[size_t(oldPosition)];
    rowKeys_.erase(rowKeys_.begin() + oldPosition);
    rowKeys_.insert(rowKeys_.begin() + to, key);
    // Passes on the unconverted newPosition, because inlineListMoved() converts it itself. Handing
    // over `to` would convert twice: (0, 3) would become 2 and then 1.
    reportMoved(oldPosition, newPosition);
}

InlineListEditorBase::Row InlineListEditorBase::makeRow(int key, int position) {
    Row row;
    row.frame = new QWidget;
    auto* line = new QHBoxLayout(row.frame);
    line->setContentsMargins(0, 0, 0, 12);
    line->setSpacing(4);
    row.body = makeBody(key, position);
    line->addWidget(row.body, 1);
    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    row.remove = new QToolButton;
    row.remove->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
    row.remove->setIconSize(QSize(20, 20));
    row.remove->setAutoRaise(true);
    row.remove->setToolTip(texts_.removeTooltip);
    row.remove->setAccessibleName(texts_.removeTooltip);
    row.remove->setFixedSize(48, 48);
    // The callbacks capture the identity, not the position, which changes as rows are added,
    // removed and moved.
    connect(row.remove, &QToolButton::clicked, this, [this, key] { remove(positionOf(key)); });
    side->addWidget(row.remove);
    row.handle = new InlineListHandle;
    row.handle->onMoveUp = [this, key] { moveUp(positionOf(key)); };
    row.handle->onMoveDown = [this, key] { moveDown(positionOf(key)); };
    row.handle->onDragStart = [this, key](QPoint at) { startDrag(key, at); };
    row.handle->onDragMove = [this](QPoint at) { moveDrag(at); };
    row.handle->onDrop = [this, key](QPoint at) {
        // The picture goes first, since reorder() can lay out the rows. dropPosition() is worked
        // out before reorder() starts, so it still measures the old layout.
        endDrag();
        reorder(positionOf(key), dropPosition(at));
    };
    side->addWidget(row.handle);
    side->addStretch(1);
    line->addLayout(side);
    return row;
}

// The gap nearest to the drop point, counted before the row is taken out.
int InlineListEditorBase::dropPosition(QPoint windowPoint) const {
    const int y = mapFrom(window(), windowPoint).y();
    int position = 0;
    for (const int key : rowKeys_) {
        const QWidget* frame = rows_.at(key).frame;
        // With rows 100 high from the top, the centres are at 49, 149 and 249. A drop at 120 gives
        // 1 and one at 250 gives 3, behind the last row. The dragged row counts too.
        if (y > frame->geometry().center().y())
            ++position;
    }
    return position;
}

void InlineListEditorBase::startDrag(int key, QPoint windowPoint) {
    endDrag();
    const auto it = rows_.find(key);
    if (it == rows_.end())
        return;
    QWidget* frame = it->second.frame;
    dragPreview_ = new DragPreview(frame->grab(), this);
    dragPreview_->move(frame->mapTo(this, QPoint()));
    // Remembers how far below the picture's top the pointer took hold, so that the row does not
    // jump on the first move.
    dragGrab_ = mapFrom(window(), windowPoint).y() - dragPreview_->y();
    dragPreview_->raise();
    dragPreview_->show();
}

void InlineListEditorBase::moveDrag(QPoint windowPoint) {
    if (!dragPreview_)
        return;
    const int top = mapFrom(window(), windowPoint).y() - dragGrab_;
    // The inner max keeps the upper bound from going below 0 when the picture is taller than the
    // editor; std::clamp requires ordered bounds.
    dragPreview_->move(dragPreview_->x(), std::clamp(top, 0, std::max(0, height() - dragPreview_->height())));
}

void InlineListEditorBase::endDrag() {
    delete dragPreview_;
    dragPreview_ = nullptr;
}

void InlineListEditorBase::syncRows() {
    // Making or showing a body may signal a change. The flag stops a nested run here and makes
    // report() drop such signals.
    if (building_)
        return;
    building_ = true;
    const int n = itemCount();
    // A changed length is settled at the end: extra items get fresh identities, and surplus
    // identities are cut from the back.
    while (int(rowKeys_.size()) < n)
        rowKeys_.push_back(nextRowKey_++);
    if (int(rowKeys_.size()) > n)
        rowKeys_.resize(size_t(n));
    // Rows whose identity went are dropped; the others keep their widgets.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (positionOf(it->first) < 0) {
            it->second.frame->hide();
            // Deletion is deferred because the click that led here may come from the remove button
            // inside this very frame.
            it->second.frame->deleteLater();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < n; ++i) {
        const int key = rowKeys_[size_t(i)];
        auto it = rows_.find(key);
        if (it == rows_.end()) {
            it = rows_.emplace(key, makeRow(key, i)).first;
        } else {
            showItem(it->second.body, i);
        }
        Row& row = it->second;
        // A dropped frame keeps its layout place until it is deleted. After removing the middle of
        // three rows, the third is found at 2 and put at 1, ahead of the hidden one.
        if (rowsLayout_->indexOf(row.frame) != i) {
            rowsLayout_->removeWidget(row.frame);
            rowsLayout_->insertWidget(i, row.frame);
        }
        row.frame->show();
        // The first row cannot go up nor the last down; a single row gets neither move.
        row.handle->setMoves(i > 0, i < n - 1);
    }
    empty_->setVisible(n == 0);
    building_ = false;
}

} // namespace velquin::jobs
