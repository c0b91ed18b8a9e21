/*
 * Keeps a list of completions in step with a line edit. Typing or focus leads to refresh, which
 * asks for options, fills the model and shows or hides the view; the event filter turns keys into
 * highlight moves, picks and closing. shown_ and the model's rows share one order, so a row number
 * indexes both. The view is created at the first need and reused.
 */
#include "core/widgets/app_completion_field.h"

#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>

namespace velquin {

AppCompletionList::AppCompletionList(QLineEdit* editor, Options options,
                                     std::function<void(const AppCompletion&)> onPick, int maxWidth,
                                     int maxHeight)
    : QObject(editor), editor_(editor), options_(std::move(options)), onPick_(std::move(onPick)),
      maxWidth_(maxWidth), maxHeight_(maxHeight), model_(new QStandardItemModel(this)) {
    editor->installEventFilter(this);
    // textEdited fires for the user's edits only, so a setText made by onPick does not open the
    // list again.
    connect(editor, &QLineEdit::textEdited, this, [this] { refresh(); });
}

AppCompletionList::~AppCompletionList() {
    // The view belongs to the editor's window, not to this object, so it must be removed here.
    // view_ is null if the window went first.
    if (view_) {
        view_->deleteLater();
    }
}

bool AppCompletionList::isOpen() const {
    return view_ && view_->isVisible();
}

int AppCompletionList::highlighted() const {
    return view_ && view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
}

void AppCompletionList::refresh() {
    if (!editor_) {
        return;
    }
    shown_ = options_(editor_->text());
    model_->clear();
    for (const AppCompletion& c : shown_) {
        auto* item = new QStandardItem(c.detail.isEmpty() ? c.label : c.label + QLatin1Char('\n') + c.detail);
        item->setEditable(false);
        item->setData(c.value, Qt::UserRole);
        model_->appendRow(item);
    }
    if (shown_.empty() || !editor_->hasFocus()) {
        close();
        return;
    }
    if (!view_) {
        view_ = new QListView(editor_->window());
        view_->setObjectName(QStringLiteral("completionList"));
        view_->setModel(model_);
        // A click must not take the focus from the editor, because FocusOut hides the list before
        // the click could pick.
        view_->setFocusPolicy(Qt::NoFocus);
        view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view_->setUniformItemSizes(false);
        connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) { pick(index.row()); });
    }
    view_->setCurrentIndex(model_->index(0, 0));
    place();
    view_->show();
    view_->raise();
}

void AppCompletionList::place() {
    QWidget* window = editor_->window();
    QWidget* anchor = editor_->parentWidget() ? editor_->parentWidget() : editor_.data();
    const QPoint below = anchor->mapTo(window, QPoint(0, anchor->height()));
    // Three rows of 30 give 3 * 30 + 4 = 94, capped at maxHeight_. Only the first row is measured.
    const int rowHeight = std::max(view_->sizeHintForRow(0), 24);
    const int height = std::min(maxHeight_, rowHeight * static_cast<int>(shown_.size()) + 4);
    // A maxWidth_ of 0 or less means the anchor's width.
    const int width = std::min(maxWidth_ > 0 ? maxWidth_ : anchor->width(), anchor->width());
    int x = below.x();
    if (editor_->layoutDirection() == Qt::RightToLeft) {
        x = below.x() + anchor->width() - width;
    }
    view_->setGeometry(x, below.y() + DesignTokens::kSpace4, width, height);
}

void AppCompletionList::close() {
    if (view_) {
        view_->hide();
    }
}

void AppCompletionList::pick(int index) {
    if (index < 0 || index >= static_cast<int>(shown_.size())) {
        return;
    }
    // A copy, since onPick_ may cause a refresh that replaces shown_.
    const AppCompletion chosen = shown_[index];
    close();
    onPick_(chosen);
}

bool AppCompletionList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!isOpen()) {
            break;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int rows = static_cast<int>(shown_.size());
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            // The highlight stops at both ends. An open list has at least one row, so the upper
            // bound is never below 0.
            const int next = std::clamp(highlighted() + step, 0, rows - 1);
            view_->setCurrentIndex(model_->index(next, 0));
            // True keeps the key from the editor.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick(highlighted());
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        refresh();
        break;
    case QEvent::FocusOut:
        close();
        break;
    default:
        break;
    }
    return false;
}

} // namespace velquin
