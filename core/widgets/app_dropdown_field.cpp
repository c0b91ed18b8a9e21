#include "core/widgets/app_dropdown_field.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/popup_placement.h"
#include "core/widgets/scrolled_accessibility.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velquin {

namespace {
// A wheel turned while scrolling past the field goes on to the page instead
// of changing the field.
class FieldComboBox final : public QComboBox {
protected:
    void wheelEvent(QWheelEvent* event) override {
        if (hasFocus()) {
            QComboBox::wheelEvent(event);
        } else {
            event->ignore();
        }
    }

public:
    // The list opens inside the window, as menus do: above the field where
    // below it would pass the window's bottom (Qt keeps it only inside the
    // screen).
    void showPopup() override {
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        if (!popup || popup == window() || !popup->isVisible()) {
            return;
        }
        const QRect bounds = popupBounds(this);
        const QRect at = popup->geometry();
        if (bounds.isEmpty() || bounds.contains(at)) {
            return;
        }
        const QRect field(mapToGlobal(QPoint(0, 0)), size());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        popup->setGeometry(at.width() <= bounds.width() && at.height() <= bounds.height()
                               ? popupUnder(field, at.size(), bounds, rtl)
                               : popupPlaceFor(this, at));
    }
    // However the list closes (a choice, Escape, a click outside), the
    // keyboard goes back to the field, its window active again as a desktop
    // makes it once a popup closes.
    void hidePopup() override {
        const bool held = view()->hasFocus();
        QComboBox::hidePopup();
        if (!held || !isVisible()) {
            return;
        }
        if (!window()->isActiveWindow()) {
            window()->activateWindow();
        }
        setFocus(Qt::PopupFocusReason);
    }
};

} // namespace

AppDropdownList::AppDropdownList(QComboBox* combo) : combo_(combo) {
    setObjectName(QStringLiteral("appDropdownList"));
    setViewportMargins(DesignTokens::kFocusRingRoom, DesignTokens::kFocusRingRoom,
                       DesignTokens::kFocusRingRoom, DesignTokens::kFocusRingRoom);
}

void AppDropdownList::initViewItemOption(QStyleOptionViewItem* option) const {
    QListView::initViewItemOption(option);
    option->showDecorationSelected = true;
    option->font = combo_->font();
}

void AppDropdownList::resizeEvent(QResizeEvent* event) {
    resizeContents(viewport()->width(), contentsSize().height());
    QListView::resizeEvent(event);
}

void AppDropdownList::paintEvent(QPaintEvent* event) {
    QStyleOptionComboBox combo;
    combo.initFrom(combo_);
    if (combo_->style()->styleHint(QStyle::SH_ComboBox_Popup, &combo, combo_)) {
        // The rows leave no blank strip while the list scrolls.
        QStyleOptionMenuItem empty;
        empty.initFrom(this);
        empty.palette = palette();
        empty.state = QStyle::State_None;
        empty.checkType = QStyleOptionMenuItem::NotCheckable;
        empty.menuRect = event->rect();
        empty.maxIconWidth = 0;
        empty.reservedShortcutWidth = 0;
        empty.menuItemType = QStyleOptionMenuItem::EmptyArea;
        QPainter p(viewport());
        combo_->style()->drawControl(QStyle::CE_MenuEmptyArea, &empty, &p, this);
    }
    QListView::paintEvent(event);
}

// The list's own paint (the viewport's goes through paintEvent): the margin
// in the surface's colour, and the ring in it while the list has the keyboard.
bool AppDropdownList::event(QEvent* event) {
    if (event->type() != QEvent::Paint) {
        return QListView::event(event);
    }
    const bool done = QListView::event(event);
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    if (hasFocus()) {
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        AppStyle::paintFocusRing(&p, shape, AppColors::of(this));
    }
    return done;
}

void AppDropdownList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    update();
}

void AppDropdownList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    update();
}

AppDropdownField::AppDropdownField(const QString& label, QWidget* parent)
    : QWidget(parent), combo_(new FieldComboBox) {
    combo_->setObjectName(QStringLiteral("appDropdownEditor"));
    combo_->setFrame(false);
    combo_->setFont(AppTheme::lightTheme().text.bodyLarge.font());
    // As tall as a text field's line; long labels never widen the field.
    combo_->setMaximumHeight(QFontMetrics(combo_->font()).height() + 2);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(4);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_->setFocusPolicy(Qt::StrongFocus);
    QPalette p = combo_->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, Qt::transparent);
        p.setColor(g, QPalette::Button, Qt::transparent);
    }
    combo_->setPalette(p);
    combo_->setView(new AppDropdownList(combo_));
    ensureListRowAccessibility(combo_->view());
    combo_->view()->setAccessibleName(label);
    nameByLabel(combo_, label);

    decorator_ = new AppInputDecorator(combo_, appInputDecoration(this, label), this);
    // The label floats over a shown value and rests in the empty box otherwise.
    decorator_->setHasText(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(decorator_);
    setFocusProxy(combo_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    combo_->installEventFilter(this);
    // After the popup's own filter, so this one sees the keys first.
    combo_->view()->installEventFilter(this);
    connect(combo_, &QComboBox::currentIndexChanged, this,
            [this](int index) { decorator_->setHasText(index >= 0); });
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(entries_.size())) {
            return;
        }
        if (onChanged_) {
            onChanged_(entries_[static_cast<size_t>(index)].value);
        }
    });
}

bool AppDropdownField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == combo_->view() && event->type() == QEvent::ShortcutOverride) {
        // The keys that close the list are its own: no shortcut of the page
        // (an Escape that leaves it) takes them first.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
        }
        return false;
    }
    if (watched == combo_ && event->type() == QEvent::FocusIn) {
        // As a text field does: its whole outline shows, ring and all.
        scrollFieldIntoView(this);
    }
    return QWidget::eventFilter(watched, event);
}

void AppDropdownField::setLabel(const QString& label) {
    if (label != decorator_->decoration().label) {
        decorator_->setDecoration(appInputDecoration(this, label, {.error = error_}));
        combo_->view()->setAccessibleName(label);
        nameByLabel(combo_, label);
    }
}

void AppDropdownField::setError(std::optional<QString> error) {
    if (error != error_) {
        error_ = std::move(error);
        decorator_->setDecoration(
            appInputDecoration(this, decorator_->decoration().label, {.error = error_}));
    }
}

void AppDropdownField::setEntries(std::vector<AppDropdownEntry> entries, const QString& current) {
    // A value the owner does not hold is never shown: no entry stands for it.
    int shown = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == current) {
            shown = static_cast<int>(i);
            break;
        }
    }
    {
        const QSignalBlocker quiet(combo_);
        if (entries != entries_) {
            // Same count: labels change in place, so an open list stays open.
            if (entries.size() == entries_.size()) {
                for (size_t i = 0; i < entries.size(); ++i) {
                    combo_->setItemText(static_cast<int>(i), entries[i].label);
                }
            } else {
                combo_->clear();
                for (const AppDropdownEntry& e : entries) {
                    combo_->addItem(e.label);
                }
            }
            entries_ = std::move(entries);
        }
        combo_->setCurrentIndex(shown);
    }
    decorator_->setHasText(shown >= 0);
}

QString AppDropdownField::currentValue() const {
    const int index = combo_->currentIndex();
    return index >= 0 && index < static_cast<int>(entries_.size())
               ? entries_[static_cast<size_t>(index)].value
               : QString();
}

} // namespace velquin
