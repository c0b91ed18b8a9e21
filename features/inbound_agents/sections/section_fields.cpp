/*
 * Holds the shared parts of the editor's sections: text fields that survive a refresh while
 * typing, small row and button builders, a list of entry rows, and the section base class. A
 * section builds its widgets on its first update and afterwards only refreshes them. The entry
 * list makes its first rows at once and the rest in queued batches, gathered off the page and
 * added together. Rows and buttons can be removed from within their own click handlers, so widgets
 * are taken out first and deleted later.
 */
#include "features/inbound_agents/sections/section_fields.h"

#include <QApplication>

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "features/inbound_agents/inbound_agent_sections.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velquin {

namespace {
// Wraps the caller's onChanged so that the canonical form of the new text is noted before the
// caller hears of it. A refresh triggered by that edit then finds shown equal to the record and
// leaves the text alone.
AppTextFieldOptions withCanonicalEdit(AppTextFieldOptions options, QString* shown,
                                      std::function<QString(const QString&)>* canonical) {
    std::function<void(const QString&)> user = std::move(options.onChanged);
    options.onChanged = [shown, canonical, user](const QString& text) {
        // What the record will hold is what the field already shows.
        *shown = *canonical ? (*canonical)(text) : text;
        if (user) {
            user(text);
        }
    };
    return options;
}
} // namespace

// The base class is constructed before shown_ and canonical_, so only their addresses are passed
// here. They are read when an edit arrives, which must not happen before the constructor is done.
SectionTextField::SectionTextField(AppTextFieldOptions options,
                                   std::function<QString(const QString&)> canonical, QWidget* parent)
    : AppTextField(withCanonicalEdit(std::move(options), &shown_, &canonical_), parent),
      canonical_(std::move(canonical)) {}

// Leaves the field alone if the value is the one last shown and the present text still means the
// same. With a canonical function that turns "" into "20", show("20") keeps an emptied field
// empty. Otherwise the text is replaced, but only if it really differs, which spares the cursor.
void SectionTextField::show(const QString& value) {
    if (value == shown_ && value == (canonical_ ? canonical_(text()) : text())) {
        return;
    }
    shown_ = value;
    if (text() != value) {
        controller()->setText(value);
    }
}

SectionTextField* sectionNumberField(const QString& label, std::function<void(const QString&)> onChanged,
                                     std::function<QString(const QString&)> canonical) {
    AppTextFieldOptions o;
    o.label = label;
    o.keyboardType = AppKeyboardType::number;
    o.onChanged = std::move(onChanged);
    auto* field = new SectionTextField(o, std::move(canonical));
    // The pattern also accepts no digits at all, so the field can be emptied. The callbacks must
    // therefore cope with an empty string.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field);
    if (field->lineEdit()) {
        field->lineEdit()->setValidator(digits);
    }
    return field;
}

SectionTextField* sectionErrorField(InboundAgentEditorHost& host, const QString& fieldId,
                                    AppTextFieldOptions options,
                                    std::function<void(const QString&)> onChanged,
                                    std::function<QString(const QString&)> canonical) {
    // Replaces any onChanged already in the options. The error is cleared before the edit is
    // passed on, and the host is held by reference, so it must outlive the field. onChanged is
    // called unchecked and must be set.
    options.onChanged = [&host, fieldId, onChanged](const QString& text) {
        if (host.fieldError(fieldId)) {
            host.clearFieldError(fieldId);
        }
        onChanged(text);
    };
    auto* field = new SectionTextField(options, std::move(canonical));
    field->setObjectName(fieldId);
    return field;
}

void showFieldError(InboundAgentEditorHost& host, AppTextField* field, const QString& fieldId) {
    field->setError(host.fieldError(fieldId));
}

AppListTile* sectionSwitchRow(const QString& title, std::function<void(bool)> onChanged,
                              std::optional<QString> subtitle) {
    AppListTileParams p;
    p.title = title;
    p.subtitle = std::move(subtitle);
    p.switchValue = false;
    p.onSwitchChanged = std::move(onChanged);
    p.padding = QMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8);
    return new AppListTile(p);
}

void setSectionRowTitle(AppListTile* row, const QString& title) {
    if (row->params().title != title) {
        // The whole set of parameters is copied and only the title changed, so the switch, its
        // callback and the padding stay as they were.
        AppListTileParams p = row->params();
        p.title = title;
        row->setParams(std::move(p));
    }
}

ElidedLabel* sectionHelperText(const QString& text) {
    auto* label = new ElidedLabel(text, AppTheme::lightTheme().text.bodySmall, &AppColors::textSecondary);
    label->setMaxLines(0);
    return label;
}

QPushButton* sectionTextButton(char16_t glyph, const QString& label, std::function<void()> onPressed) {
    auto* button = new QPushButton(appIcon(glyph, &AppColors::tint), label);
    button->setIconSize(QSize(20, 20));
    button->setProperty("variant", QStringLiteral("text"));
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // A long label in a narrow window may be cut; it never widens the page.
    button->setMinimumWidth(DesignTokens::kMinTapTarget);
    QObject::connect(button, &QPushButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

QToolButton* sectionIconButton(char16_t glyph, const QString& tooltip, std::function<void()> onPressed) {
    auto* button = new QToolButton;
    button->setIcon(appIcon(glyph, &AppColors::textSecondary));
    button->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    // The button has no text of its own, so the tooltip also serves as its name for assistive
    // technology.
    button->setAccessibleName(tooltip);
    button->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    // A tool button takes focus only by Tab unless told otherwise; this adds focus by click.
    button->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(button, &QToolButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

QWidget* sectionEntryRow(QWidget* fields, const QString& removeTooltip, std::function<void()> onRemove) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(DesignTokens::kSpace4);
    h->addWidget(fields, 1);
    QToolButton* remove = sectionIconButton(icon_glyphs::deleteBin, removeTooltip, std::move(onRemove));
    // sectionEntryRemoveButton finds the button by this name among the row's direct children, so
    // name and nesting must stay as they are.
    remove->setObjectName(QStringLiteral("entry.remove"));
    h->addWidget(remove, 0, Qt::AlignTop);
    return row;
}

SectionDivider::SectionDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(24);
}

void SectionDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A line one pixel high in the middle: with the fixed height of 24 it lies at y = 12. The
    // colour is looked up on each paint, so it follows the current palette.
    p.fillRect(QRect(0, height() / 2, width(), 1), AppColors::of(this).border);
}

SectionEntryList::SectionEntryList(Make make, Update update, QWidget* parent)
    : QWidget(parent), make_(std::move(make)), update_(std::move(update)), column_(sectionColumn(this)) {
    // When focus enters a list that is still short of rows, the rest are made at once, so moving
    // on by Tab doesn't skip entries that are yet to come.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && !isComplete() && isAncestorOf(now)) {
            completeNow();
        }
    });
}

// Makes what is still missing in one go and puts the waiting rows on the page. A batch still
// queued then finds the count reached and later_ null, and does nothing.
void SectionEntryList::completeNow() {
    if (static_cast<int>(rows_.size()) < count_) {
        if (!later_) {
            later_ = new QWidget;
            sectionColumn(later_);
        }
        makeRows(static_cast<QVBoxLayout*>(later_->layout()), count_);
    }
    if (later_) {
        column_->addWidget(std::exchange(later_, nullptr));
        chainFocus();
    }
}

SectionEntryList::~SectionEntryList() {
    // The rows go after this, and the focus moves as they go.
    disconnect(focusWatch_);
    // later_ has no parent until it is added to the column, so nothing else would delete it.
    delete later_;
}

void SectionEntryList::clearRows() {
    clearSectionLayout(column_);
    if (later_) {
        later_->deleteLater();
        later_ = nullptr;
    }
    rows_.clear();
}

// Only the number of entries decides whether rows are made again. With the same count the existing
// rows are updated in place, and rows not made yet get their data from makeRows. A count of 0 just
// clears the list.
void SectionEntryList::setCount(int count) {
    if (count != count_) {
        // An entry came or went: the rows are made again, each for its index.
        clearRows();
        count_ = count;
        makeRows(column_, std::min(count, kFirstRows));
        if (!rows_.empty()) {
            chainFocus();
        }
        return;
    }
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        update_(rows_[i], i);
    }
}

void SectionEntryList::updateRow(int index) {
    // An index whose row isn't made yet is skipped; makeRows will update that row when it comes.
    if (index >= 0 && index < static_cast<int>(rows_.size())) {
        update_(rows_[index], index);
    }
}

// Goes on from the rows already made, whichever layout they went into. With 3 rows and upTo 5 it
// makes rows 3 and 4, each after a divider, so the join between the page and the off-page rows has
// its line too.
void SectionEntryList::makeRows(QVBoxLayout* into, int upTo) {
    for (int i = static_cast<int>(rows_.size()); i < upTo; ++i) {
        if (i > 0) {
            into->addWidget(new SectionDivider);
        }
        QWidget* row = make_(i);
        rows_.push_back(row);
        into->addWidget(row);
        update_(row, i);
    }
}

void SectionEntryList::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Further rows are asked for only once the list is painted, so a list that stays hidden goes
    // no further than its first rows.
    if (!isComplete()) {
        scheduleMore();
    }
}

void SectionEntryList::scheduleMore() {
    // At most one batch is queued at a time, however often the list is painted.
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    // Queued behind the paint the page was waiting for.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset first, so that the call further down can queue the next batch. If batches held
            // 3 rows, a list of 10 with 4 made would reach 7, queue again, reach 10 and then put
            // the gathered rows on the page in a single step.
            scheduled_ = false;
            if (static_cast<int>(rows_.size()) < count_) {
                if (!later_) {
                    // Off the page, so no row lays the page out on its own.
                    later_ = new QWidget;
                    sectionColumn(later_);
                }
                makeRows(static_cast<QVBoxLayout*>(later_->layout()),
                         std::min(count_, static_cast<int>(rows_.size()) + kRowsPerBatch));
            }
            if (static_cast<int>(rows_.size()) < count_) {
                scheduleMore();
            } else if (later_) {
                column_->addWidget(std::exchange(later_, nullptr));
                chainFocus();
            }
        },
        Qt::QueuedConnection);
}

void SectionEntryList::chainFocus() {
    // A widget added to a placed tree goes to the end of the window's focus
    // chain: the rows' fields are put back between what stands before the
    // list and what follows it, row by row.
    if (!follower_ || !window()->isAncestorOf(follower_)) {
        return;
    }
    std::map<QWidget*, int> rowIndex;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        rowIndex[rows_[i]] = i;
    }
    // In the chain's own order within each row, the rows by index.
    std::vector<std::pair<int, QWidget*>> inRows;
    // The focus chain is a ring, so this walk from the follower passes the window's other widgets
    // once. Of them, only those in the list that accept Tab are kept.
    for (QWidget* w = follower_->nextInFocusChain(); w && w != follower_; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !isAncestorOf(w)) {
            continue;
        }
        // Climbs from the field to the row that contains it. A widget in no row ends at the list
        // itself, which isn't in the map, and is left out.
        QWidget* row = w;
        while (row && row != this && !rowIndex.contains(row)) {
            row = row->parentWidget();
        }
        const auto it = rowIndex.find(row);
        if (it != rowIndex.end()) {
            inRows.emplace_back(it->second, w);
        }
    }
    // The stable sort keeps the order within a row. If the chain is A, F, b1, a0, c1 with F as
    // follower and the digit as row index, the result is A, a0, b1, c1, F.
    std::stable_sort(inRows.begin(), inRows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Goes back from the follower past the list's own widgets to the nearest one outside. If there
    // is none, there is no fixed point to attach the rows to and the chain stays as it is.
    QWidget* before = follower_->previousInFocusChain();
    while (before && before != follower_ && isAncestorOf(before)) {
        before = before->previousInFocusChain();
    }
    if (!before || before == follower_) {
        return;
    }
    for (const auto& entry : inRows) {
        QWidget::setTabOrder(before, entry.second);
        before = entry.second;
    }
}

ReceptionistSection::ReceptionistSection(InboundAgentEditorHost& host)
    : host_(host), pane_(new SectionPane), column_(sectionColumn(pane_, DesignTokens::kSpace12)) {
    pane_->onRetranslate = [this] { retranslate(); };
}

ReceptionistSection::~ReceptionistSection() {
    // Its widgets call back into the section, also from queued work: they go with it.
    delete pane_;
}

QWidget* ReceptionistSection::widget() {
    return pane_;
}

// The widgets are made on the first call and not in the constructor, which lets a closed section
// cost little. built_ is set before build(), so a call that comes back during the build doesn't
// start a second one.
void ReceptionistSection::update(const InboundAgent& agent) {
    if (!built_) {
        built_ = true;
        build();
    }
    refresh(agent);
}

QWidget* ReceptionistSection::field(const QString& fieldId) const {
    const auto it = fields_.find(fieldId);
    return it == fields_.end() ? nullptr : it->second.data();
}

// A section not built yet is built and filled from the new record. A built one is touched only if
// something it shows has changed.
void ReceptionistSection::edited(const InboundAgent& before, const InboundAgent& after) {
    if (!built_) {
        update(after);
    } else if (!showsSame(before, after)) {
        refreshEdited(before, after);
    }
}

void ReceptionistSection::retext(QObject* owner, std::function<void(const AppLocalizations&)> apply) {
    // The limit grows with the number of live entries, so cleaning up stays rare. It first runs at
    // 16 entries; if 10 of them are still live, the next time is at 2 * 10 + 16 = 36.
    if (retexts_.size() >= 2 * liveRetexts_ + 16) {
        // Rows made again leave their texts behind.
        std::erase_if(retexts_, [](const auto& r) { return !r.first; });
        liveRetexts_ = retexts_.size();
    }
    apply(t());
    retexts_.emplace_back(owner, std::move(apply));
}

void ReceptionistSection::retranslate() {
    // Nothing to redo before the build, since build() reads the language current at that time.
    if (!built_) {
        return;
    }
    const AppLocalizations l = t();
    std::erase_if(retexts_, [](const auto& r) { return !r.first; });
    liveRetexts_ = retexts_.size();
    // By index: a text may make a widget that sets texts of its own.
    for (size_t i = 0; i < retexts_.size(); ++i) {
        if (retexts_[i].first) {
            // Copied out before the call: a text that registers others may make the vector
            // reallocate, which would destroy the function while it runs.
            auto apply = retexts_[i].second;
            apply(l);
        }
    }
    // Texts set during refresh instead of through retext also need the new language.
    refresh(host_.agent());
}

QToolButton* sectionEntryRemoveButton(QWidget* row) {
    // Only direct children are searched, so a list nested in the row's fields doesn't supply its
    // own remove button. A null row gives null.
    return row ? row->findChild<QToolButton*>(QStringLiteral("entry.remove"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void clearSectionLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once; deleted once the event that removed it is done.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands over the layout item, which must be deleted here; this doesn't delete the
        // widget it held.
        delete item;
    }
}

QVBoxLayout* sectionColumn(QWidget* widget, int spacing) {
    // Installs the layout on the widget, which must not have one yet. SectionEntryList relies on
    // this when it casts later_->layout() to QVBoxLayout.
    auto* v = new QVBoxLayout(widget);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

} // namespace velquin
