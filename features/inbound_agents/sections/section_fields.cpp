#include "features/inbound_agents/sections/section_fields.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "features/inbound_agents/inbound_agent_sections.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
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

SectionTextField::SectionTextField(AppTextFieldOptions options,
                                   std::function<QString(const QString&)> canonical, QWidget* parent)
    : AppTextField(withCanonicalEdit(std::move(options), &shown_, &canonical_), parent),
      canonical_(std::move(canonical)) {}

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
    button->setAccessibleName(tooltip);
    button->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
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
    h->addWidget(sectionIconButton(icon_glyphs::deleteBin, removeTooltip, std::move(onRemove)), 0,
                 Qt::AlignTop);
    return row;
}

SectionDivider::SectionDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(24);
}

void SectionDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() / 2, width(), 1), AppColors::of(this).border);
}

SectionEntryList::SectionEntryList(Make make, Update update, QWidget* parent)
    : QWidget(parent), make_(std::move(make)), update_(std::move(update)), column_(sectionColumn(this)) {}

void SectionEntryList::setCount(int count) {
    if (count != static_cast<int>(rows_.size())) {
        // An entry came or went: the rows are made again, each for its index.
        clearSectionLayout(column_);
        rows_.clear();
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                column_->addWidget(new SectionDivider);
            }
            QWidget* row = make_(i);
            rows_.push_back(row);
            column_->addWidget(row);
        }
    }
    for (int i = 0; i < count; ++i) {
        update_(rows_[i], i);
    }
}

ReceptionistSection::ReceptionistSection(InboundAgentEditorHost& host)
    : host_(host), pane_(new ScreenBase), column_(sectionColumn(pane_, DesignTokens::kSpace12)) {}

ReceptionistSection::~ReceptionistSection() {
    // The pane belongs to the page once placed; a pane never placed goes with the section.
    if (pane_ && !pane_->parent()) {
        delete pane_;
    }
}

QWidget* ReceptionistSection::widget() {
    return pane_;
}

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

void clearSectionLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once; deleted once the event that removed it is done.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QVBoxLayout* sectionColumn(QWidget* widget, int spacing) {
    auto* v = new QVBoxLayout(widget);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

} // namespace velquin
