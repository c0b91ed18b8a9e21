/*
 * Supplies the parts that job forms share: the template icon table and picker, the label and
 * section header, and the persona field. The icon table maps keys to glyphs, while a second,
 * shorter list fixes which keys the picker offers and in what order. The picker and the persona
 * field report user input through a callback and take the accepted value back through setValue.
 * The picker depends on that return call to show a choice, whereas the persona field already shows
 * what was typed and must not have it overwritten.
 */
#include "features/jobs/job_form_pieces.h"

#include "core/constants/template_icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_glyph.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/variable_text_field.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace g = template_icon_glyphs;

namespace {

constexpr int kIconButton = 48;
constexpr int kIconGlyph = 24;

// A square button whose chosen state shows in the glyph, border and fill, and is also reported as
// selected in its semantics.
class IconButton : public InteractiveSurface {
public:
    IconButton(char16_t glyph, QWidget* parent = nullptr) : InteractiveSurface(parent) {
        setFixedSize(kIconButton, kIconButton);
        setShapeRadius(12);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        glyph_ = new KitGlyph(glyph, kIconGlyph, &AppColors::textSecondary);
        // Lets a press on the glyph reach the button beneath it; otherwise the middle of the
        // button could swallow the tap.
        glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(glyph_, 0, Qt::AlignCenter);
    }
    void setChosen(bool chosen) {
        chosen_ = chosen;
        glyph_->setColor(chosen ? ThemedColor(&AppColors::tint) : ThemedColor(&AppColors::textSecondary));
        // Starts from default semantics on each call, so any other field set on the button earlier
        // is replaced along with selected.
        SurfaceSemantics s;
        s.selected = chosen;
        setSemantics(s);
        // The border and fill are read from chosen_ while painting, so the change needs a repaint
        // to become visible.
        update();
    }

protected:
    void paintBackground(QPainter* p) override {
        const AppColors& c = AppColors::of(this);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(chosen_ ? c.tint : c.border, 1));
        p->setBrush(chosen_ ? c.tintSoft : QColor(Qt::transparent));
        // The half-pixel inset keeps the 1-wide outline inside the widget: at 48 wide it runs from
        // 0.5 to 47.5, and the pen covers 0 to 48. The radius has to match setShapeRadius above.
        p->drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    KitGlyph* glyph_;
    bool chosen_ = false;
};

} // namespace

// Built on first use and shared by reference. It holds 33 keys, three more than the picker offers:
// "passport", "x-circle" and "file-invoice" can be drawn for a template but not picked.
const QMap<QString, char16_t>& jobTemplateIcons() {
    static const QMap<QString, char16_t> icons{
        {QStringLiteral("utensils"), g::silverware},
        {QStringLiteral("passport"), g::accountCardDetails},
        {QStringLiteral("user-check"), g::accountCheck},
        {QStringLiteral("stethoscope"), g::stethoscope},
        {QStringLiteral("x-circle"), g::closeCircle},
        {QStringLiteral("package"), g::packageVariant},
        {QStringLiteral("file-invoice"), g::fileDocument},
        {QStringLiteral("pills"), g::pill},
        {QStringLiteral("calendar-check"), g::calendarCheck},
        {QStringLiteral("dollar-sign"), g::currencyUsd},
        {QStringLiteral("shield-check"), g::verified},
        {QStringLiteral("school"), g::school},
        {QStringLiteral("car"), g::car},
        {QStringLiteral("home"), g::home},
        {QStringLiteral("landmark"), g::bank},
        {QStringLiteral("calendar"), g::calendar},
        {QStringLiteral("phone"), g::phone},
        {QStringLiteral("users"), g::accountMultiple},
        {QStringLiteral("briefcase"), g::briefcase},
        {QStringLiteral("megaphone"), g::bullhorn},
        {QStringLiteral("envelope"), g::email},
        {QStringLiteral("clipboard"), g::clipboardText},
        {QStringLiteral("star"), g::star},
        {QStringLiteral("heart"), g::heart},
        {QStringLiteral("handshake"), g::thumbUp},
        {QStringLiteral("note"), g::note},
        {QStringLiteral("check"), g::check},
        {QStringLiteral("globe"), g::earth},
        {QStringLiteral("gift"), g::gift},
        {QStringLiteral("wrench"), g::wrench},
        {QStringLiteral("lightbulb"), g::lightbulb},
        {QStringLiteral("bell"), g::bell},
        {QStringLiteral("tag"), g::tag},
    };
    return icons;
}

// Each key needs an entry in jobTemplateIcons, or its button would show the fallback document
// glyph. The order here is the order of the buttons, and setValue relies on it to match keys with
// buttons by index.
const QStringList& templateIconPickerKeys() {
    static const QStringList keys{
        QStringLiteral("briefcase"),   QStringLiteral("phone"),
        QStringLiteral("calendar"),    QStringLiteral("calendar-check"),
        QStringLiteral("utensils"),    QStringLiteral("stethoscope"),
        QStringLiteral("pills"),       QStringLiteral("shield-check"),
        QStringLiteral("school"),      QStringLiteral("car"),
        QStringLiteral("home"),        QStringLiteral("landmark"),
        QStringLiteral("dollar-sign"), QStringLiteral("users"),
        QStringLiteral("user-check"),  QStringLiteral("megaphone"),
        QStringLiteral("envelope"),    QStringLiteral("clipboard"),
        QStringLiteral("package"),     QStringLiteral("star"),
        QStringLiteral("heart"),       QStringLiteral("handshake"),
        QStringLiteral("gift"),        QStringLiteral("globe"),
        QStringLiteral("lightbulb"),   QStringLiteral("wrench"),
        QStringLiteral("note"),        QStringLiteral("tag"),
        QStringLiteral("bell"),        QStringLiteral("check"),
    };
    return keys;
}

char16_t iconForTemplate(const std::optional<QString>& key) {
    if (key && !key->isEmpty()) {
        // Looks the key up without inserting it, so an unknown key leaves the shared table as it
        // is and falls through to the document glyph. "file-invoice" gives that same glyph, so the
        // result does not tell whether a key was known.
        if (auto it = jobTemplateIcons().constFind(*key); it != jobTemplateIcons().cend())
            return *it;
    }
    return g::fileDocument;
}

JobFormLabel::JobFormLabel(const QString& text, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    label_ = new ElidedLabel(text, settingsTextTheme(this).labelLarge, &AppColors::textSecondary);
    label_->setMaxLines(0);
    auto* l = new QHBoxLayout(this);
    // The 8 below the text is dropped when there is a trailing widget. The label takes all the
    // stretch, which pushes that widget to the end of the line.
    l->setContentsMargins(0, 0, 0, trailing ? 0 : 8);
    l->setSpacing(8);
    l->addWidget(label_, 1, Qt::AlignVCenter);
    if (trailing)
        l->addWidget(trailing, 0, Qt::AlignVCenter);
}

void JobFormLabel::setText(const QString& text) {
    label_->setText(text);
}

QString JobFormLabel::text() const {
    return label_->text();
}

JobFormSectionHeader::JobFormSectionHeader(const QString& title, QWidget* parent) : QWidget(parent) {
    label_ = new ElidedLabel(title, settingsTextTheme(this).titleMedium, &AppColors::textPrimary);
    label_->setMaxLines(0);
    label_->setHeading(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 32, 0, 8);
    l->addWidget(label_);
}

QString JobFormSectionHeader::title() const {
    return label_->text();
}

// A tap only reports its key and marks nothing. The button looks chosen once the host answers with
// setValue, so a host that ignores the report leaves the old choice showing.
TemplateIconPicker::TemplateIconPicker(std::optional<QString> value,
                                       std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onChanged_(std::move(onChanged)) {
    const AppLocalizations t = localizationsOrEnglish(this);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    for (const QString& key : templateIconPickerKeys()) {
        auto* b = new IconButton(iconForTemplate(key));
        b->setObjectName(QStringLiteral("jobs.icon.") + key);
        b->setToolTip(jobTemplateIconLabel(t, key));
        b->setAccessibleName(jobTemplateIconLabel(t, key));
        // The key is captured by value, so each button keeps its own copy after the loop. The raw
        // this pointer holds because the buttons end up as children of the picker and go away with
        // it.
        b->setOnTap([this, key] {
            if (onChanged_)
                onChanged_(key);
        });
        h->addWidget(b);
        buttons_.push_back(b);
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The row keeps its own width instead of being squeezed into the viewport. With 30 buttons of
    // 48 and 29 gaps of 8 it needs 1672, so it scrolls sideways in most forms.
    scroll->setWidgetResizable(false);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Given to the scroll area only after its layout is filled, because the row is not resizable
    // and takes its size from its contents at this point.
    scroll->setWidget(row);
    // 48 for the buttons plus 12 makes 60, which leaves some height for the horizontal scroll bar.
    scroll->setFixedHeight(kIconButton + 12);
    scroll->viewport()->setAutoFillBackground(false);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new JobFormLabel(t.jobsTemplateLabelIcon()));
    l->addWidget(scroll);
    // Has to come after the loop, as it walks buttons_ to mark the initial choice.
    setValue(value_);
}

void TemplateIconPicker::setValue(std::optional<QString> value) {
    value_ = std::move(value);
    const QStringList& keys = templateIconPickerKeys();
    // Button i belongs to key i, since the constructor added them in list order. The cast holds
    // because only IconButtons are put into buttons_. With no value, or a key that is not offered,
    // all buttons end up unchosen.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        static_cast<IconButton*>(buttons_[i])->setChosen(value_ && *value_ == keys[qsizetype(i)]);
}

std::optional<QString> TemplateIconPicker::selectedKey() const {
    // value() may hold a key without a button. For "passport" value() returns it, while this
    // returns none because no button is selected.
    if (value_ && templateIconPickerKeys().contains(*value_))
        return value_;
    return std::nullopt;
}

PersonaEditor::PersonaEditor(const QString& value, std::function<void(const QString&)> onChanged,
                             QStringList variables, QMap<QString, QString> previewValues, QWidget* parent)
    : QWidget(parent), value_(value) {
    const AppLocalizations t = localizationsOrEnglish(this);
    // Created before the field, which takes the pointer, and parented to this editor so that it is
    // deleted with it.
    ctrl_ = new AppTextController(value, this);
    field_ = new VariableTextField({.controller = ctrl_,
                                    .variables = std::move(variables),
                                    .previewValues = std::move(previewValues),
                                    .label = t.jobsTemplateEditorPersonaLabel(),
                                    .hint = t.jobsTemplateEditorPersonaHint(),
                                    .onChanged = std::move(onChanged)});
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(field_);
}

void PersonaEditor::setValue(const QString& value) {
    // Typing reports the same text back: only an outside change replaces it.
    if (value != value_ && value != ctrl_->text())
        ctrl_->setText(value);
    // Remembered even when the text was left alone, so the next call compares with the host's
    // latest value. Example: the host's value is "A" and the user has typed "AB". Setting "A"
    // again or setting "AB" keeps the typed text, while setting "C" replaces it.
    value_ = value;
}

// Replaces the names and their previews together, so that both describe the same set of variables.
void PersonaEditor::setVariables(QStringList variables, QMap<QString, QString> previewValues) {
    field_->setVariables(std::move(variables));
    field_->setPreviewValues(std::move(previewValues));
}

} // namespace velquin::jobs
