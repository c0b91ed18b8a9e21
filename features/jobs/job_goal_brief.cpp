/*
 * Splits an objective into runs of plain text and tokens, lays them out in one QTextDocument, and
 * puts a child widget over each token. Data flows one way: setParams stores the params,
 * refreshTexts turns them into runs, setRuns fits the chips to the runs, rebuild writes the
 * document, and place moves each chip onto its reserved box. Order ties the parts together: the
 * n-th run with a key, the n-th chip, the n-th stored position and the kChipIndex property must
 * agree. A press travels back from the chip through GoalBriefText::pressed to the host's
 * onEditToken.
 */
#include "features/jobs/job_goal_brief.h"

#include "core/jobs/template_variables.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_view_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace velquin::jobs {

namespace {

// Object type under which rebuild registers the size handler. The User ranges keep it and the
// property below clear of Qt's own ids.
constexpr int kChipObject = QTextFormat::UserObject + 1;
constexpr int kChipIndex = QTextFormat::UserProperty + 1;

// A flat chip inside the text: the value on the muted fill, or the key's
// label on the soft tint while the value is missing.
class GoalChip : public InteractiveSurface {
public:
    // pressed is set once: a press may rebuild the brief, which only changes the chip's key.
    GoalChip(QWidget* parent, std::function<void(const QString&)> pressed) : InteractiveSurface(parent) {
        setOnTap([this, pressed = std::move(pressed)] {
            // A copy, because pressed takes a reference and the call may reach setRun on this same
            // chip, which overwrites key_.
            const QString key = key_;
            pressed(key);
        });
        setShapeRadius(DesignTokens::kSpace8);
        label_ = new ElidedLabel(QString(), textTheme(this).labelLarge, &AppColors::textPrimary, this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 2, 8, 2);
        row->addWidget(label_);
    }
    void setRun(const GoalBriefRun& run) {
        key_ = run.key.value_or(QString());
        missing_ = run.missing;
        label_->setText(run.text);
        setToolTip(run.tooltip);
        setAccessibleName(run.text);
        setAccessibleDescription(run.tooltip);
        // The label repaints itself, but the fill depends on missing_, so the chip needs its own
        // repaint.
        update();
    }

protected:
    void paintBackground(QPainter* p) override {
        const AppColors& c = AppColors::of(this);
        p->fillPath(shapePath(), missing_ ? c.tintSoft : c.surfaceSunken);
    }

private:
    ElidedLabel* label_;
    QString key_;
    bool missing_ = false;
};

} // namespace

// Walks the token matches from left to right, with at holding the end of the last one. For "Call
// {{first_name}} today" the match starts at 5, so "Call " is pushed, the chip follows, at becomes
// 19, and " today" is left as the tail.
std::vector<GoalBriefRun> goalBriefRuns(const AppLocalizations& l10n, const QString& objective,
                                        const QMap<QString, QString>& values,
                                        const std::function<QString(const QString&)>& labelFor) {
    std::vector<GoalBriefRun> runs;
    qsizetype at = 0;
    auto it = variableTokenPattern().globalMatch(objective);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Two tokens side by side leave no gap, so no empty text run goes between them.
        if (m.capturedStart() > at)
            runs.push_back({objective.mid(at, m.capturedStart() - at)});
        const QString key = m.captured(1);
        const QString label = labelFor ? labelFor(key) : key;
        // An absent key also yields an empty string, so absent and empty values take the same
        // branch.
        const QString value = values.value(key);
        if (value.isEmpty())
            runs.push_back({label, key, true, l10n.jobsCreateJobFillDynamicInfo(label)});
        else
            runs.push_back({value, key, false, label});
        at = m.capturedEnd();
    }
    // Adds the text after the last token, or the whole objective when it has no token. An empty
    // objective gives no runs.
    if (at < objective.size())
        runs.push_back({objective.mid(at)});
    return runs;
}

// The index that rebuild stored in the format leads back to the chip's size hint. A chip 400 wide
// on a 300 line is given 300 and keeps its height; without a set text width there is no cap.
QSizeF GoalBriefChipSpace::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) {
    QSizeF size = sizeOf_ ? sizeOf_(format.property(kChipIndex).toInt()) : QSizeF();
    // A long value is cut to the line rather than overflowing it.
    if (doc->textWidth() > 0)
        size.setWidth(std::min(size.width(), doc->textWidth()));
    return size;
}

// The objective laid out as one rich text; the chips are child widgets
// placed on the boxes the layout keeps for them, so they take focus,
// tooltips and clicks like any control and wrap and mirror with the text.
class GoalBriefText : public QWidget {
public:
    explicit GoalBriefText(QWidget* parent) : QWidget(parent), doc_(new QTextDocument(this)) {
        space_ = new GoalBriefChipSpace(
            [this](int i) {
                // The document still holds the previous runs while setRuns changes chips_, so an
                // index can briefly lie outside the vector.
                return i >= 0 && size_t(i) < chips_.size() ? QSizeF(chips_[size_t(i)]->sizeHint()) : QSizeF();
            },
            this);
        setAccessibleRole(this, QAccessible::StaticText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Last: the new font rebuilds the text, which needs the members above.
        followTextScale(this, textTheme(this).titleMedium);
    }

    // Reuses chips by position instead of recreating them, so a chip may get a different key but
    // stays the same widget. Only runs with a key count towards the number needed.
    void setRuns(std::vector<GoalBriefRun> runs, std::function<void(const QString&)> onTap) {
        runs_ = std::move(runs);
        onTap_ = std::move(onTap);
        size_t n = 0;
        for (const GoalBriefRun& r : runs_)
            n += r.key ? 1 : 0;
        while (chips_.size() > n) {
            // Hidden at once, since deleteLater leaves the widget alive for a while. Direct
            // deletion would break a chip whose own press led here.
            chips_.back()->hide();
            chips_.back()->deleteLater();
            chips_.pop_back();
        }
        while (chips_.size() < n) {
            auto* chip = new GoalChip(this, [this](const QString& key) { pressed(key); });
            // A child added to a parent that is already visible stays hidden until it is shown.
            chip->show();
            chips_.push_back(chip);
        }
        size_t i = 0;
        for (const GoalBriefRun& r : runs_) {
            if (!r.key)
                continue;
            chips_[i++]->setRun(r);
        }
        // Comes after every setRun, because the boxes are measured from the chips' new size hints.
        rebuild();
    }

    // Chips call this instead of holding onTap_ themselves, so a reused chip reaches the callback
    // of the latest setRuns.
    void pressed(const QString& key) {
        // A copy: the call may set new runs, and with them a new callback.
        const std::function<void(const QString&)> tap = onTap_;
        if (tap)
            tap(key);
    }

    QList<InteractiveSurface*> chips() const {
        QList<InteractiveSurface*> out;
        for (GoalChip* c : chips_)
            out << c;
        return out;
    }

    // Joins the runs as displayed, so a missing value appears as its label. rebuild also uses this
    // as the accessible name.
    QString plainText() const {
        QString out;
        for (const GoalBriefRun& r : runs_)
            out += r.text;
        return out;
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures by wrapping the shared document at w, then restores the real width so that painting
    // still matches the placed chips. Rounding up, 40.2 to 41 for example, keeps the last line
    // from being cut.
    int heightForWidth(int w) const override {
        doc_->setTextWidth(w);
        const int h = int(std::ceil(doc_->size().height()));
        doc_->setTextWidth(width());
        return h;
    }
    QSize sizeHint() const override {
        const int w = width() > 0 ? width() : 320;
        return {w, heightForWidth(w)};
    }
    // The width may shrink to zero, but the height still asks for all the wrapped lines.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 320)}; }

protected:
    // Draws only the text; drawObject is empty and the chips paint themselves as child widgets.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = palette();
        ctx.palette.setColor(QPalette::Text, AppColors::of(this).textPrimary);
        doc_->documentLayout()->draw(&p, ctx);
    }
    // A new width changes only the wrapping, so the document is kept and just laid out again.
    void resizeEvent(QResizeEvent*) override { place(); }
    void changeEvent(QEvent* e) override {
        // Font and direction are written into the document, so a change of either needs a full
        // rebuild.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange)
            rebuild();
        QWidget::changeEvent(e);
    }

private:
    void rebuild() {
        // Without the handler no box can be reserved, so there is nothing to build until the
        // constructor has set it.
        if (!space_)
            return;
        doc_->clear();
        doc_->setDocumentMargin(0);
        doc_->setDefaultFont(font());
        doc_->documentLayout()->registerHandler(kChipObject, space_);
        QTextOption option;
        // The widget's direction sets the paragraph's, so in a right-to-left layout the first run
        // starts at the right edge even if its letters are Latin.
        option.setTextDirection(layoutDirection());
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc_->setDefaultTextOption(option);
        QTextCursor cursor(doc_);
        QTextBlockFormat block;
        // Qt expects a percentage here: a theme height of 1.5 becomes 150.
        block.setLineHeight(textTheme(this).titleMedium.height * 100, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(block);
        positions_.clear();
        int chip = 0;
        for (const GoalBriefRun& r : runs_) {
            if (!r.key) {
                // The explicit empty format stops text after a chip from inheriting the chip's
                // object format.
                cursor.insertText(r.text, QTextCharFormat());
                continue;
            }
            QTextCharFormat object;
            object.setObjectType(kChipObject);
            object.setProperty(kChipIndex, chip++);
            object.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            // Taken before the insert, so it is the position of the object character itself. After
            // "Call " it is 5, and the next text starts at 6.
            positions_.push_back(cursor.position());
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
        }
        setAccessibleName(plainText());
        // The wrapped height may have changed, so the parent layout has to ask again. place is
        // called directly because an unchanged size brings no resize event.
        updateGeometry();
        place();
        update();
    }

    void place() {
        doc_->setTextWidth(width());
        doc_->size(); // lays the document out
        // Both limits matter: until rebuild runs, positions_ may still describe an older number of
        // chips.
        for (size_t i = 0; i < chips_.size() && i < positions_.size(); ++i) {
            const int pos = positions_[i];
            const QTextBlock block = doc_->findBlock(pos);
            QTextLayout* layout = block.layout();
            if (!layout)
                continue;
            const int rel = pos - block.position();
            const QTextLine line = layout->lineForTextPosition(rel);
            if (!line.isValid())
                continue;
            // The x before and after the object character gives the two edges of the box. Right to
            // left they come swapped: a = 300 and b = 240 still give x 240 and width 60.
            const qreal a = line.cursorToX(rel), b = line.cursorToX(rel + 1);
            const QSize hint = chips_[i]->sizeHint();
            const int w = std::max(1, std::min(hint.width(), int(std::round(std::abs(b - a)))));
            const QPointF origin = layout->position();
            const qreal top = origin.y() + line.y() + (line.height() - hint.height()) / 2;
            chips_[i]->setGeometry(int(std::round(origin.x() + std::min(a, b))), int(std::round(top)), w,
                                   hint.height());
        }
    }

    QTextDocument* doc_;
    GoalBriefChipSpace* space_ = nullptr;
    std::vector<GoalBriefRun> runs_;
    std::vector<GoalChip*> chips_;
    // Document positions of the object characters, in the same order as chips_.
    std::vector<int> positions_;
    std::function<void(const QString&)> onTap_;
};

JobGoalBrief::JobGoalBrief(JobGoalBriefParams params, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jobs.goalBrief"));
    QVBoxLayout* column = plain(this, DesignTokens::kSpace8);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(DesignTokens::kSpace16);
    caption_ = new ElidedLabel(QString(), textTheme(this).labelLarge, &AppColors::textSecondary);
    head->addWidget(caption_, 1);
    edit_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.goalBrief.edit"));
    connect(edit_, &QPushButton::clicked, this, [this] {
        // A copy, so that the handler may call setParams, which replaces params_, while it is
        // still running.
        const std::function<void()> edit = params_.onEdit;
        if (edit)
            edit();
    });
    head->addWidget(edit_);
    column->addLayout(head);
    body_ = new GoalBriefText(this);
    body_->setObjectName(QStringLiteral("jobs.goalBrief.text"));
    column->addWidget(body_);
    // Last, because refreshTexts writes to the caption, the button and the body.
    setParams(std::move(params));
}

// Replaces the whole set: a callback left out of the new params is gone, not kept from the old
// ones.
void JobGoalBrief::setParams(JobGoalBriefParams params) {
    params_ = std::move(params);
    refreshTexts();
}

QList<InteractiveSurface*> JobGoalBrief::chips() const {
    return body_->chips();
}

QString JobGoalBrief::plainText() const {
    return body_->plainText();
}

void JobGoalBrief::refreshTexts() {
    const AppLocalizations t = localizationsOrEnglish(this);
    caption_->setText(t.jobsCreateJobObjective());
    edit_->setLabel(t.mcpServerActionEdit());
    // Becomes null once the brief is destroyed, so a late press finds no handler instead of a
    // dangling pointer.
    QPointer<JobGoalBrief> self(this);
    body_->setRuns(
        goalBriefRuns(t, params_.objective, params_.values, params_.labelFor), [self](const QString& key) {
            // A copy: the host sets new params from inside the call.
            const std::function<void(const QString&)> open = self ? self->params_.onEditToken : nullptr;
            if (open)
                open(key);
        });
}

void JobGoalBrief::changeEvent(QEvent* event) {
    // The tooltips of missing values are localized too, so the runs are made again from the stored
    // params.
    if (event->type() == QEvent::LanguageChange)
        refreshTexts();
    QWidget::changeEvent(event);
}

} // namespace velquin::jobs
